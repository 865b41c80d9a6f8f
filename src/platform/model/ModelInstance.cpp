#include "platform/model/ModelInstance.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <algorithm>

namespace sc::model {

Transform* ModelInstance::node(int index) const {
    return index >= 0 && size_t(index) < nodes_.size() ? nodes_[size_t(index)].get() : nullptr;
}

Transform* ModelInstance::findNode(std::string_view name) const {
    return model ? node(model->findNode(name)) : nullptr;
}

void ModelInstance::Awake() { build(); }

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
    built_ = true;
    if (!shader.empty()) {
        for (const ModelMesh& mesh : model->meshes())
            for (const render::MaterialRef& m : mesh.materials) {
                if (!m || m->shader() == shader) continue;
                try {
                    m->setShader(shader);
                } catch (const DataError& e) {
                    world().log().error("ModelInstance on '" + gameObject().path() + "': " + e.what());
                    break;
                }
            }
    }
    const std::vector<ModelNode>& nodes = model->nodes();
    nodes_.assign(nodes.size(), nullptr);
    // Parents before children: the roots, then each built node's children.
    std::vector<int> order(model->roots());
    for (size_t i = 0; i < order.size(); ++i)
        for (int c : nodes[size_t(order[i])].children) order.push_back(c);
    for (int index : order) {
        const ModelNode& n = nodes[size_t(index)];
        Transform* parent = n.parent >= 0 ? nodes_[size_t(n.parent)].get() : &transform();
        if (!parent) continue;
        Transform* existing = existingChild(*parent, n.name);
        GameObject& o = existing ? existing->gameObject() : world().createObject(n.name, parent);
        Transform& t = o.transform();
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
    for (size_t i = 0; i < attach.size(); ++i) {
        Transform* t = attach[i].get();
        if (!t) continue;
        Transform* bone = i < attachBones.size() ? findNode(attachBones[i]) : nullptr;
        if (!bone) {
            world().log().warning("ModelInstance on '" + gameObject().path() + "': the model '" + model->name() +
                                  "' has no bone '" + (i < attachBones.size() ? attachBones[i] : std::string()) + "' for '" +
                                  t->gameObject().path() + "'");
            continue;
        }
        t->setParent(bone, false);
    }
}

void ModelInstance::bind(TypeBinder<ModelInstance>& b) {
    b.field("model", &ModelInstance::model)
        .field("castShadows", &ModelInstance::castShadows)
        .field("receiveShadows", &ModelInstance::receiveShadows)
        .field("shader", &ModelInstance::shader)
        .field("attach", &ModelInstance::attach)
        .field("attachBones", &ModelInstance::attachBones);
}

}  // namespace sc::model
