#include "tools/MeshMerger.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/memory/LargePages.h"
#include "platform/render/Components.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <type_traits>
#include <unordered_map>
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

// f(0), f(1), ... as a random-access range, so that a vector can grow by computed values in one
// sized insert: it allocates nothing more when the capacity is reserved, and constructs every
// value in place in one counted loop, with no zero-fill first (as resize would) and no capacity
// test per value (as push_back makes).
template <class F>
class Computed {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::invoke_result_t<const F&, size_t>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = value_type;  // made on reading, as an input iterator's may be

    Computed(const F& f, size_t i) : f_(f), i_(i) {}
    value_type operator*() const { return f_(i_); }
    Computed& operator++() {
        ++i_;
        return *this;
    }
    Computed operator++(int) { return Computed(f_, i_++); }
    Computed& operator--() {
        --i_;
        return *this;
    }
    Computed operator--(int) { return Computed(f_, i_--); }
    Computed& operator+=(difference_type n) {
        i_ = size_t(difference_type(i_) + n);
        return *this;
    }
    Computed& operator-=(difference_type n) { return *this += -n; }
    Computed operator+(difference_type n) const { return Computed(*this) += n; }
    Computed operator-(difference_type n) const { return Computed(*this) -= n; }
    value_type operator[](difference_type n) const { return *(*this + n); }
    auto operator<=>(const Computed& o) const { return i_ <=> o.i_; }
    difference_type operator-(const Computed& o) const { return difference_type(i_) - difference_type(o.i_); }
    bool operator==(const Computed& o) const { return i_ == o.i_; }

private:
    // Held by value: a copy that lives in the loop can stay in registers, where values reached
    // through a pointer would be read again after every store into the output.
    F f_;
    size_t i_;
};

template <class T, class F>
void appendComputed(std::vector<T>& out, size_t count, const F& f) {
    out.insert(out.end(), Computed<F>(f, 0), Computed<F>(f, count));
}

// Adds `shift` to each of the n corners (unsigned sums wrap, so the shift may be "negative");
// true when one of them lay outside the `count` vertices from `first` on (a corner below
// `first` wraps to a large offset, so one comparison finds both kinds). In blocks of eight
// independent lanes, which the compiler turns into vector code: a loop of unknown length with
// one running flag stays one corner at a time.
bool checkAndShift(uint32_t* corners, size_t n, uint32_t first, uint32_t count, uint32_t shift) {
    uint32_t lane[8] = {};
    size_t c = 0;
    for (; c + 8 <= n; c += 8)
        for (size_t k = 0; k < 8; ++k) {
            lane[k] |= uint32_t(corners[c + k] - first >= count);
            corners[c + k] += shift;
        }
    for (; c < n; ++c) {
        lane[0] |= uint32_t(corners[c] - first >= count);
        corners[c] += shift;
    }
    uint32_t any = 0;
    for (uint32_t l : lane) any |= l;
    return any != 0;
}

// Asks for the source arrays of a share to be brought into the cache while the share before it
// is copied: each share's arrays are separate and short (a few kilobytes), too short for the
// processor to see them coming, and the copy waits on memory otherwise.
void prefetchRange(const void* begin, size_t bytes) {
    const char* p = static_cast<const char*>(begin);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}
void prefetchShare(const Mesh& mesh, size_t slot) {
    const SubMesh& d = mesh.subMesh(slot);
    prefetchRange(mesh.indices().data() + d.indexStart, d.indexCount * sizeof(uint32_t));
    prefetchRange(mesh.vertices().data() + d.firstVertex, d.vertexCount * sizeof(Vec3));
    prefetchRange(mesh.normals().data() + d.firstVertex, d.vertexCount * sizeof(Vec3));
    prefetchRange(mesh.tangents().data() + d.firstVertex, d.vertexCount * sizeof(Vec4));
    prefetchRange(mesh.uv().data() + d.firstVertex, d.vertexCount * sizeof(Vec2));
}

std::string quoted(const Transform& t) { return "'" + t.gameObject().path() + "'"; }

// Why `target` cannot be merged, or "".
std::string unusable(const Transform& target) {
    const MeshFilter* filter = target.gameObject().getComponent<MeshFilter>();
    if (!filter || !filter->mesh) return quoted(target) + " has a mesh filter without a mesh";
    const MeshRenderer* renderer = target.gameObject().getComponent<MeshRenderer>();
    if (!renderer) return quoted(target) + " has no mesh renderer";
    const Mesh& mesh = *filter->mesh;
    // The words of a refusal are made only for a refusal: a merge of thousands of objects
    // would otherwise build them for every sub-mesh.
    auto meshName = [&] { return "mesh '" + mesh.name() + "'"; };
    if (renderer->materials.size() > mesh.subMeshCount())
        return quoted(target) + " has " + std::to_string(renderer->materials.size()) + " materials for the " +
               std::to_string(mesh.subMeshCount()) + " sub-meshes of its " + meshName();
    for (size_t i = 0; i < renderer->materials.size(); ++i) {
        const SubMesh& d = mesh.subMesh(i);
        const uint64_t end = uint64_t(d.firstVertex) + d.vertexCount;
        auto where = [&] { return quoted(target) + ": sub-mesh " + std::to_string(i) + " of its " + meshName(); };
        auto last = [&] { return std::to_string(int64_t(end) - 1); };  // inclusive
        auto missing = [&](const char* what, size_t has) {
            return where() + " has no " + what + " for vertices " + std::to_string(d.firstVertex) + " to " + last() +
                   " (it has " + std::to_string(has) + ")";
        };
        if (mesh.vertices().size() < end)
            return where() + " covers vertices up to " + last() + " of the " + std::to_string(mesh.vertices().size()) + " it has";
        if (mesh.uv().size() < end) return missing("texture coordinates", mesh.uv().size());
        if (mesh.tangents().size() < end) return missing("tangents", mesh.tangents().size());
        if (mesh.normals().size() < end) return missing("normals", mesh.normals().size());
        if (uint64_t(d.indexStart) + d.indexCount > mesh.indices().size()) return where() + " reaches past the index array";
        // Whether each index lies within the sub-mesh's vertices is checked as they are copied.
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

    // 2-3. Each used sub-mesh goes to the record of its material (first seen first). The records
    // are planned first and the geometry then written once, straight to its place in the merged
    // arrays (record after record, as step 4 lays them out): gathering it into per-record lists
    // and copying those over would write every byte twice and grow each list many times.
    struct Placed {  // one target, as its vertices are carried into pivot space
        const Mesh* mesh;
        glm::mat3 turn;  // the world rotation as a matrix: a third of a quaternion's multiplications
        Vec3 scale;      // GetGlobalScale
        Vec3 offset;     // world position - the pivot's, metres
    };
    struct Share {
        uint32_t placed;  // into `placed`
        uint32_t slot;    // material slot and sub-mesh of the target
    };
    std::vector<Placed> placed;
    placed.reserve(targets.size());
    std::vector<SubMeshInfo> records;
    std::unordered_map<const sc::render::Material*, size_t> recordOf;  // the same material object, the same record
    std::vector<size_t> recordVertices, recordIndices, recordShares;  // per record
    std::vector<std::pair<Share, size_t>> visits;                      // each share and its record, in visit order
    const Vec3 pivot = _meshPivot->position();
    for (const Transform* target : targets) {
        const Mesh& mesh = *target->gameObject().getComponent<MeshFilter>()->mesh;
        const std::vector<MaterialRef>& materials = target->gameObject().getComponent<MeshRenderer>()->materials;
        placed.push_back(Placed{&mesh, glm::mat3_cast(target->rotation()), GetGlobalScale(*target), target->position() - pivot});
        for (size_t i = 0; i < materials.size(); ++i) {
            const auto [at, added] = recordOf.try_emplace(materials[i].get(), records.size());
            const size_t k = at->second;
            if (added) {
                records.push_back(SubMeshInfo{});
                records.back().VerticesMaterial = materials[i];
                recordVertices.push_back(0);
                recordIndices.push_back(0);
                recordShares.push_back(0);
            }
            visits.push_back({Share{uint32_t(placed.size() - 1), uint32_t(i)}, k});
            recordVertices[k] += mesh.subMesh(i).vertexCount;
            recordIndices[k] += mesh.subMesh(i).indexCount;
            ++recordShares[k];
        }
    }
    // The shares grouped by record, each group in visit order (a counting sort).
    std::vector<Share> shares(visits.size());
    {
        std::vector<size_t> next(records.size(), 0);
        for (size_t k = 1; k < records.size(); ++k) next[k] = next[k - 1] + recordShares[k - 1];
        for (const auto& [share, k] : visits) shares[next[k]++] = share;
    }

    // 4. One sub-mesh per record, in record order.
    std::vector<SubMesh> descriptors;
    std::vector<MaterialRef> resultMaterials;
    size_t vertexCount = 0, indexCount = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        resultMaterials.push_back(records[k].VerticesMaterial);
        descriptors.push_back(SubMesh{uint32_t(indexCount), uint32_t(recordIndices[k]), uint32_t(vertexCount),
                                      uint32_t(recordVertices[k]), 0});
        vertexCount += recordVertices[k];
        indexCount += recordIndices[k];
    }
    // Every array is allocated once at its final size and written front to back, once: each
    // share appends its computed values in one sized insert (no zero-fill first, no capacity
    // test per value).
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    std::vector<Vec4> tangents;
    std::vector<uint32_t> triangles;
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    uv.reserve(vertexCount);
    tangents.reserve(vertexCount);
    triangles.reserve(indexCount);
    // Large arrays (a whole city's worth) are faulted in by large pages: the kernel's work for
    // 4 KiB pages would cost as much as the merge itself.
    sc::memory::preferLargePages(vertices.data(), vertexCount * sizeof(Vec3));
    sc::memory::preferLargePages(normals.data(), vertexCount * sizeof(Vec3));
    sc::memory::preferLargePages(uv.data(), vertexCount * sizeof(Vec2));
    sc::memory::preferLargePages(tangents.data(), vertexCount * sizeof(Vec4));
    sc::memory::preferLargePages(triangles.data(), indexCount * sizeof(uint32_t));
    for (size_t si = 0; si < shares.size(); ++si) {
        const Share& s = shares[si];
        if (si + 1 < shares.size()) prefetchShare(*placed[shares[si + 1].placed].mesh, shares[si + 1].slot);
        const Placed& p = placed[s.placed];
        const Mesh& mesh = *p.mesh;
        const SubMesh& d = mesh.subMesh(s.slot);
        // Corners relative to the sub-mesh's first vertex, moved to where its vertices land:
        // copied as they are (at memcpy's speed), then checked and moved while in the cache.
        const uint32_t first = d.firstVertex, count = d.vertexCount;
        const uint32_t* corners = mesh.indices().data() + d.indexStart;
        triangles.insert(triangles.end(), corners, corners + d.indexCount);
        if (checkAndShift(triangles.data() + triangles.size() - d.indexCount, d.indexCount, first, count,
                          uint32_t(vertices.size() - first))) {
            const uint32_t* bad = std::find_if(corners, corners + d.indexCount, [&](uint32_t c) { return c - first >= count; });
            return fail(quoted(*targets[s.placed]) + ": sub-mesh " + std::to_string(s.slot) + " of its mesh '" + mesh.name() +
                        "' uses vertex " + std::to_string(*bad) + ", outside its vertices " + std::to_string(first) + " to " +
                        std::to_string(int64_t(first) + count - 1));
        }

        const Vec3* v = mesh.vertices().data() + first;
        const Vec3* nm = mesh.normals().data() + first;
        const Vec4* tg = mesh.tangents().data() + first;
        const Vec2* tex = mesh.uv().data() + first;
        // The rotation by columns, four floats wide: column 0 × x + column 1 × y + column 2 × z
        // is the matrix product term for term, in the same order (so the same floats), in a
        // form the compiler keeps in vector registers.
        const Vec4 c0(p.turn[0], 0), c1(p.turn[1], 0), c2(p.turn[2], 0), offset(p.offset, 0);
        const Vec3 scale = p.scale;
        // RotateAndScaleVerticle with the zero pivot, then moved by the offset.
        appendComputed(vertices, count, [=](size_t j) {
            const Vec3 s = v[j] * scale;
            return Vec3(c0 * s.x + c1 * s.y + c2 * s.z + offset);
        });
        appendComputed(normals, count, [=](size_t j) { return Vec3(c0 * nm[j].x + c1 * nm[j].y + c2 * nm[j].z); });
        appendComputed(tangents, count, [=](size_t j) {
            const Vec4 t = tg[j];
            return Vec4(Vec3(c0 * t.x + c1 * t.y + c2 * t.z), t.w);
        });
        uv.insert(uv.end(), tex, tex + count);
    }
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
