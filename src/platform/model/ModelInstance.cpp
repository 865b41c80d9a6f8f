/*
 * Builds a model's node tree as game objects under this one, gives the nodes their renderers, then
 * splits off parts by material and hangs other objects on bones. Awake runs build, which fills
 * nodes_ with one entry per model node, in the model's order; the lookups, the skin bones and
 * buildParts all rely on that order. Until build has run with a model set, nodes_ is empty and
 * lookups give null.
 */
#include "platform/model/ModelInstance.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace sc::model {

// Out-of-range indices give null, including the -1 that Model::findNode returns for an unknown
// name.
Transform* ModelInstance::node(int index) const {
    return index >= 0 && size_t(index) < nodes_.size() ? nodes_[size_t(index)].get() : nullptr;
}

Transform* ModelInstance::findNode(std::string_view name) const {
    return model ? node(model->findNode(name)) : nullptr;
}

void ModelInstance::Awake() { build(); }

// Lets a child that is already in place stand in for a model node of the same name. With one child
// "wheel" and two sibling nodes "wheel", the first node takes the child and the second gets a new
// object.
Transform* ModelInstance::existingChild(const Transform& parent, std::string_view name) const {
    for (size_t i = 0; i < parent.childCount(); ++i) {
        Transform& c = parent.child(i);
        // A node already built on it (two sibling nodes of one name) leaves it to the first.
        if (c.gameObject().name() == name && std::find(nodes_.begin(), nodes_.end(), &c) == nodes_.end()) return &c;
    }
    return nullptr;
}

void ModelInstance::build() {
    if (built_ || !model) return;
    // Set only once there is a model, so a call without one leaves a later build possible, while a
    // second build does nothing.
    built_ = true;
    if (!shader.empty()) {
        for (const ModelMesh& mesh : model->meshes())
            for (const render::MaterialRef& m : mesh.materials) {
                // Materials are shared by every instance of the model, so one already switched is
                // skipped here.
                if (!m || m->shader() == shader) continue;
                try {
                    m->setShader(shader);
                } catch (const DataError& e) {
                    world().log().error("ModelInstance on '" + gameObject().path() + "': " + e.what());
                    // Leaves only this mesh's list; the next mesh is still tried.
                    break;
                }
            }
    }
    const std::vector<ModelNode>& nodes = model->nodes();
    // Every slot starts null because existingChild searches this list while it is being filled,
    // and a null slot marks a node not built.
    nodes_.assign(nodes.size(), nullptr);
    // Parents before children: the roots, then each built node's children.
    std::vector<int> order(model->roots());
    // Goes by index because push_back may move the vector's storage, which would break iterators.
    // Each node's children land behind it, so a parent's slot is filled before its children look
    // it up.
    for (size_t i = 0; i < order.size(); ++i)
        for (int c : nodes[size_t(order[i])].children) order.push_back(c);
    for (int index : order) {
        const ModelNode& n = nodes[size_t(index)];
        Transform* parent = n.parent >= 0 ? nodes_[size_t(n.parent)].get() : &transform();
        if (!parent) continue;
        Transform* existing = existingChild(*parent, n.name);
        GameObject& o = existing ? existing->gameObject() : world().createObject(n.name, parent);
        Transform& t = o.transform();
        // An adopted child is moved to the rest pose too, so its own local transform is lost.
        t.setLocalPosition(n.rest.translation);
        t.setLocalRotation(n.rest.rotation);
        t.setLocalScale(n.rest.scale);
        nodes_[size_t(index)] = &t;
    }
    // Renderers once every node exists: a skin's bones may sit anywhere in the tree.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ModelNode& n = nodes[i];
        Transform* t = nodes_[i].get();
        if (!t || n.mesh < 0) continue;
        const ModelMesh& mesh = model->meshes()[size_t(n.mesh)];
        t->gameObject().addComponent<render::MeshFilter>().mesh = mesh.mesh;
        render::MeshRenderer* r = nullptr;
        if (n.skin >= 0 && mesh.skinned) {
            auto& s = t->gameObject().addComponent<render::SkinnedMeshRenderer>();
            const Skin& skin = model->skins()[size_t(n.skin)];
            // Bones keep the order of skin.joints, since vertices refer to joints by position in
            // that list and bindPoses runs parallel to it.
            for (int j : skin.joints) s.bones.push_back(nodes_[size_t(j)]);
            s.bindPoses = skin.inverseBind;
            r = &s;
        } else {
            r = &t->gameObject().addComponent<render::MeshRenderer>();
        }
        r->materials = mesh.materials;
        r->castShadows = castShadows;
        r->receiveShadows = receiveShadows;
    }
    // Needs the renderers made above, as it splits their meshes. It also runs before the attaching
    // below, so part bounds are measured with the parts under their earlier parents.
    buildParts();
    for (size_t i = 0; i < attach.size(); ++i) {
        Transform* t = attach[i].get();
        if (!t) continue;
        Transform* bone = i < attachBones.size() ? findNode(attachBones[i]) : nullptr;
        if (!bone) {
            world().log().warning("ModelInstance on '" + gameObject().path() + "': the model '" + model->name() +
                                  "' has no bone '" + (i < attachBones.size() ? attachBones[i] : std::string()) + "' for '" +
                                  t->gameObject().path() + "'");
            // Without a bone the object stays under its present parent.
            continue;
        }
        t->setParent(bone, false);
    }
}

namespace {

// The box holding `b` (in the space of `m`'s source) seen in the target space of `m`.
render::Bounds transformedBounds(const render::Bounds& b, const Mat4& m) {
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 sign((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1);
        const Vec3 p(m * Vec4(b.center + sign * b.extents, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return render::Bounds::fromMinMax(lo, hi);
}

}  // namespace

// For each part, goes through the built nodes and moves the sub-meshes drawn with its material
// onto the part's object. The node keeps the rest, so a later part works on what earlier ones
// left.
void ModelInstance::buildParts() {
    for (size_t i = 0; i < parts.size(); ++i) {
        Transform* part = parts[i].get();
        if (!part) continue;
        const std::string material = i < partMaterials.size() ? partMaterials[i] : std::string();
        bool found = false;
        for (Ref<Transform>& ref : nodes_) {
            Transform* t = ref.get();
            render::MeshFilter* filter = t ? t->gameObject().getComponent<render::MeshFilter>() : nullptr;
            render::MeshRenderer* from = t ? t->gameObject().getComponent<render::MeshRenderer>() : nullptr;
            if (!filter || !from || !filter->mesh) continue;
            // A reference into the mesh the filter holds, so everything needed from it must be
            // read before filter->mesh is replaced below.
            const render::Mesh& source = *filter->mesh;
            // The node's sub-meshes split in two, each with its materials: the rest and the part.
            std::vector<render::SubMesh> keptSubs, partSubs;
            std::vector<render::MaterialRef> keptMats, partMats;
            for (size_t s = 0; s < source.subMeshCount(); ++s) {
                const render::MaterialRef m = s < from->materials.size() ? from->materials[s] : nullptr;
                // A sub-mesh without a material stays with the node, and its null entry is kept so
                // that materials and sub-meshes still match by index.
                const bool inPart = m && m->name() == material;
                (inPart ? partSubs : keptSubs).push_back(source.subMesh(s));
                (inPart ? partMats : keptMats).push_back(m);
            }
            if (partSubs.empty()) continue;
            found = true;
            // Both halves share the vertices; each draws only its own index ranges.
            auto kept = std::make_shared<render::Mesh>(source);
            kept->setIndices(source.indices(), std::move(keptSubs));
            kept->setBounds(source.bounds());
            auto cut = std::make_shared<render::Mesh>(source);
            cut->setIndices(source.indices(), std::move(partSubs));
            // Carries the box from the node's space through the world into the part's space, as
            // the two objects may stand in different places.
            cut->setBounds(transformedBounds(source.bounds(), part->worldToLocal() * t->localToWorld()));
            filter->mesh = kept;
            from->materials = std::move(keptMats);
            GameObject& o = part->gameObject();
            auto& f = o.getComponent<render::MeshFilter>() ? *o.getComponent<render::MeshFilter>()
                                                           : o.addComponent<render::MeshFilter>();
            f.mesh = cut;
            render::MeshRenderer* r = nullptr;
            if (const render::SkinnedMeshRenderer* skin = from->skinned()) {
                auto& s = o.addComponent<render::SkinnedMeshRenderer>();
                // The part follows the same bones as the node it came from, so both halves bend
                // together.
                s.bones = skin->bones;
                s.bindPoses = skin->bindPoses;
                r = &s;
            } else {
                r = &o.addComponent<render::MeshRenderer>();
            }
            r->materials = std::move(partMats);
            r->castShadows = from->castShadows;
            r->receiveShadows = from->receiveShadows;
        }
        if (!found)
            world().log().warning("ModelInstance on '" + gameObject().path() + "': the model '" + model->name() +
                                  "' draws nothing with a material '" + material + "' for '" +
                                  part->gameObject().path() + "'");
    }
}

// attach goes with attachBones and parts with partMaterials, matched by index; where the second
// list is shorter, the missing name counts as empty.
void ModelInstance::bind(TypeBinder<ModelInstance>& b) {
    b.field("model", &ModelInstance::model)
        .field("castShadows", &ModelInstance::castShadows)
        .field("receiveShadows", &ModelInstance::receiveShadows)
        .field("shader", &ModelInstance::shader)
        .field("attach", &ModelInstance::attach)
        .field("attachBones", &ModelInstance::attachBones)
        .field("parts", &ModelInstance::parts)
        .field("partMaterials", &ModelInstance::partMaterials);
}

}  // namespace sc::model
