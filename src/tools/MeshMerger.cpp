#include "tools/MeshMerger.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <limits>
#include <unordered_set>

using sc::GameObject;
using sc::Quat;
using sc::Transform;
using sc::Vec2;
using sc::Vec3;
using sc::Vec4;
using sc::render::MaterialRef;
using sc::render::Mesh;
using sc::render::MeshFilter;
using sc::render::MeshRenderer;
using sc::render::SubMesh;

namespace {

std::string quoted(const Transform& t) { return "'" + t.gameObject().path() + "'"; }

// Why `target` cannot be merged, or "".
std::string unusable(const Transform& target) {
    const MeshFilter* filter = target.gameObject().getComponent<MeshFilter>();
    if (!filter || !filter->mesh) return quoted(target) + " has a mesh filter without a mesh";
    const MeshRenderer* renderer = target.gameObject().getComponent<MeshRenderer>();
    if (!renderer) return quoted(target) + " has no mesh renderer";
    const Mesh& mesh = *filter->mesh;
    const std::string meshName = "mesh '" + mesh.name() + "'";
    if (renderer->materials.size() > mesh.subMeshCount())
        return quoted(target) + " has " + std::to_string(renderer->materials.size()) + " materials for the " +
               std::to_string(mesh.subMeshCount()) + " sub-meshes of its " + meshName;
    for (size_t i = 0; i < renderer->materials.size(); ++i) {
        const SubMesh& d = mesh.subMesh(i);
        const uint64_t end = uint64_t(d.firstVertex) + d.vertexCount;
        const std::string where = quoted(target) + ": sub-mesh " + std::to_string(i) + " of its " + meshName;
        const std::string last = std::to_string(int64_t(end) - 1);  // inclusive
        const std::string range = " for vertices " + std::to_string(d.firstVertex) + " to " + last + " (it has ";
        if (mesh.vertices().size() < end)
            return where + " covers vertices up to " + last + " of the " + std::to_string(mesh.vertices().size()) + " it has";
        if (mesh.uv().size() < end) return where + " has no texture coordinates" + range + std::to_string(mesh.uv().size()) + ")";
        if (mesh.tangents().size() < end) return where + " has no tangents" + range + std::to_string(mesh.tangents().size()) + ")";
        if (mesh.normals().size() < end) return where + " has no normals" + range + std::to_string(mesh.normals().size()) + ")";
        if (uint64_t(d.indexStart) + d.indexCount > mesh.indices().size()) return where + " reaches past the index array";
        for (uint32_t k = d.indexStart; k < d.indexStart + d.indexCount; ++k) {
            const uint32_t v = mesh.indices()[k];
            if (v < d.firstVertex || v >= end)
                return where + " uses vertex " + std::to_string(v) + ", outside its vertices " +
                       std::to_string(d.firstVertex) + " to " + last;
        }
    }
    return "";
}

}  // namespace

std::vector<Transform*> MeshMerger::GetTargetTranforms(const std::vector<Transform*>& transforms) const {
    std::vector<Transform*> result;
    // Depth first, pre-order, without recursion: a deep hierarchy cannot exhaust the stack.
    std::vector<Transform*> stack(transforms.rbegin(), transforms.rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().getComponent<MeshFilter>()) result.push_back(t);
        for (size_t i = t->childCount(); i-- > 0;) stack.push_back(&t->child(i));
    }
    return result;
}

Vec3 MeshMerger::GetGlobalScale(const Transform& transform) {
    Vec3 scale = transform.localScale();
    for (const Transform* p = transform.parent(); p; p = p->parent()) scale *= p->localScale();
    return scale;
}

Vec3 MeshMerger::RotateAndScaleVerticle(const Vec3& verticle, const Quat& rotation, const Vec3& scale, const Vec3& pivot) {
    return pivot + rotation * (verticle * scale - pivot);
}

void MeshMerger::Merge() {
    std::string error;
    if (!merge(&error)) world().log().error(error);
}

GameObject* MeshMerger::merge(std::string* error, std::vector<Transform*>* sources) {
    auto fail = [&](const std::string& why) -> GameObject* {
        if (error) *error = "MeshMerger on '" + gameObject().path() + "': " + why + "; nothing merged";
        return nullptr;
    };
    if (!_meshPivot) return fail("no pivot (_meshPivot) is set");
    std::vector<Transform*> roots;
    for (size_t i = 0; i < _mergeObjects.size(); ++i) {
        if (!_mergeObjects[i]) return fail("entry " + std::to_string(i) + " of _mergeObjects is empty");
        roots.push_back(_mergeObjects[i].get());
    }

    // 1. Targets, repeats removed (the first occurrence kept, in order).
    std::vector<Transform*> targets;
    {
        std::unordered_set<const Transform*> seen;
        for (Transform* t : GetTargetTranforms(roots))
            if (seen.insert(t).second) targets.push_back(t);
    }
    if (targets.empty()) return fail("no object under _mergeObjects has a mesh filter");
    uint64_t vertexTotal = 0;
    for (const Transform* t : targets) {
        if (std::string why = unusable(*t); !why.empty()) return fail(why);
        const Mesh& mesh = *t->gameObject().getComponent<MeshFilter>()->mesh;
        for (size_t i = 0; i < t->gameObject().getComponent<MeshRenderer>()->materials.size(); ++i)
            vertexTotal += mesh.subMesh(i).vertexCount;
    }
    if (vertexTotal > std::numeric_limits<uint32_t>::max())
        return fail(std::to_string(vertexTotal) + " vertices are more than 32-bit indices reach");

    // 2-3. The geometry of each sub-mesh, gathered by material (first seen first).
    std::vector<SubMeshInfo> records;
    const Vec3 pivot = _meshPivot->position();
    for (const Transform* target : targets) {
        const Mesh& mesh = *target->gameObject().getComponent<MeshFilter>()->mesh;
        const std::vector<MaterialRef>& materials = target->gameObject().getComponent<MeshRenderer>()->materials;
        const Quat rotation = target->rotation();
        const Vec3 scale = GetGlobalScale(*target);
        const Vec3 offset = target->position() - pivot;
        // The same rotation as a matrix: a third of the multiplications per vertex.
        const glm::mat3 turn = glm::mat3_cast(rotation);
        for (size_t i = 0; i < materials.size(); ++i) {
            const SubMesh& d = mesh.subMesh(i);
            SubMeshInfo* record = nullptr;
            for (SubMeshInfo& r : records)
                if (r.VerticesMaterial == materials[i]) {
                    record = &r;
                    break;
                }
            if (!record) {
                records.push_back(SubMeshInfo{});
                record = &records.back();
                record->VerticesMaterial = materials[i];
            }
            const size_t base = record->Vertices.size();
            const int32_t shift = int32_t(int64_t(base) - int64_t(d.firstVertex));
            record->TriangleIndexes.reserve(record->TriangleIndexes.size() + d.indexCount);
            for (uint32_t k = d.indexStart; k < d.indexStart + d.indexCount; ++k)
                record->TriangleIndexes.push_back(int32_t(mesh.indices()[k]) + shift);

            const size_t n = d.vertexCount;
            record->Vertices.resize(base + n);
            record->Normals.resize(base + n);
            record->Tangents.resize(base + n);
            const Vec3* v = mesh.vertices().data() + d.firstVertex;
            const Vec3* nm = mesh.normals().data() + d.firstVertex;
            const Vec4* tg = mesh.tangents().data() + d.firstVertex;
            Vec3* outV = record->Vertices.data() + base;
            Vec3* outN = record->Normals.data() + base;
            Vec4* outT = record->Tangents.data() + base;
            for (size_t j = 0; j < n; ++j) {
                outV[j] = turn * (v[j] * scale) + offset;
                outN[j] = turn * nm[j];
                outT[j] = Vec4(turn * Vec3(tg[j]), tg[j].w);
            }
            const Vec2* uv = mesh.uv().data() + d.firstVertex;
            record->UV.insert(record->UV.end(), uv, uv + n);
        }
    }

    // 4. One sub-mesh per record, in record order.
    size_t vertexCount = 0, indexCount = 0;
    for (const SubMeshInfo& r : records) {
        vertexCount += r.Vertices.size();
        indexCount += r.TriangleIndexes.size();
    }
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    std::vector<Vec4> tangents;
    std::vector<uint32_t> triangles;
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    uv.reserve(vertexCount);
    tangents.reserve(vertexCount);
    triangles.reserve(indexCount);
    std::vector<SubMesh> descriptors;
    std::vector<MaterialRef> resultMaterials;
    for (const SubMeshInfo& r : records) {
        resultMaterials.push_back(r.VerticesMaterial);
        const auto first = uint32_t(vertices.size());
        descriptors.push_back(SubMesh{uint32_t(triangles.size()), uint32_t(r.TriangleIndexes.size()), first,
                                      uint32_t(r.Vertices.size()), 0});
        for (const int32_t corner : r.TriangleIndexes) triangles.push_back(uint32_t(corner) + first);
        vertices.insert(vertices.end(), r.Vertices.begin(), r.Vertices.end());
        uv.insert(uv.end(), r.UV.begin(), r.UV.end());
        tangents.insert(tangents.end(), r.Tangents.begin(), r.Tangents.end());
        normals.insert(normals.end(), r.Normals.begin(), r.Normals.end());
    }
    records.clear();

    // 5.
    if (sources) *sources = targets;
    auto mesh = CreateMesh(std::move(vertices), std::move(triangles), std::move(uv), std::move(tangents),
                           std::move(normals), descriptors);
    return CreateGameObject(std::move(mesh), std::move(resultMaterials));
}

std::shared_ptr<Mesh> MeshMerger::CreateMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles,
                                             std::vector<Vec2> uv, std::vector<Vec4> tangents, std::vector<Vec3> normals,
                                             const std::vector<SubMesh>& subMeshDescriptors) const {
    auto mesh = std::make_shared<Mesh>();
    mesh->setVertices(std::move(vertices));
    mesh->setTriangles(std::move(triangles));
    mesh->setUv(std::move(uv));
    mesh->setTangents(std::move(tangents));
    mesh->setNormals(std::move(normals));
    mesh->setName(_objectName + "Mesh");
    mesh->setSubMeshCount(subMeshDescriptors.size());
    for (size_t i = 0; i < subMeshDescriptors.size(); ++i) mesh->setSubMesh(i, subMeshDescriptors[i]);
    mesh->recalculateBounds();
    return mesh;
}

GameObject* MeshMerger::CreateGameObject(std::shared_ptr<Mesh> mesh, std::vector<MaterialRef> materials) const {
    GameObject& object = world().createObject(_objectName);
    object.addComponent<MeshFilter>().mesh = std::move(mesh);
    object.addComponent<MeshRenderer>().materials = std::move(materials);
    return &object;
}

void MeshMerger::bind(sc::TypeBinder<MeshMerger>& b) {
    b.field("_mergeObjects", &MeshMerger::_mergeObjects)
        .field("_meshPivot", &MeshMerger::_meshPivot)
        .field("_objectName", &MeshMerger::_objectName)
        .op("Merge", &MeshMerger::Merge);
}
