#pragma once
// Triangle meshes: vertex arrays, 32-bit triangle indices cut into sub-meshes (one material
// each), bounds and a version the renderer compares to know when to upload again.
//
// Winding: a triangle's front face is the one that sees its corners go clockwise, as usual in
// our left-handed world (+X right, +Y up, +Z forward). Plain data, no GPU: the renderer keeps
// its own copy on the GPU and headless runs never touch one.

#include "platform/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc::render {

// An axis-aligned box, in the mesh's own space (metres).
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half the size along each axis

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    static Bounds fromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

// Which part of the index array one material draws.
struct SubMesh {
    uint32_t indexStart = 0;   // first entry of the mesh's index array
    uint32_t indexCount = 0;   // entries, a multiple of 3
    uint32_t firstVertex = 0;  // lowest vertex the sub-mesh uses (descriptive; indices are not shifted by it)
    uint32_t vertexCount = 0;  // vertices from firstVertex on that the sub-mesh covers
    int32_t baseVertex = 0;    // added to every index of the sub-mesh when drawing
    friend bool operator==(const SubMesh&, const SubMesh&) = default;
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // ---- Vertex data: positions (metres), unit normals, first texture channel, tangents (xyz unit,
    // w = ±1 the bitangent's sign). Arrays other than positions are either empty or as long.
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<Vec4>& tangents() const { return tangents_; }
    void setVertices(std::vector<Vec3> v);
    void setNormals(std::vector<Vec3> n);
    void setUv(std::vector<Vec2> uv);
    void setTangents(std::vector<Vec4> t);
    // Skinning: per vertex up to four joints (indices into the skin's joint list, held as whole
    // numbers in floats) and their weights (summing to 1). Both empty, or both as long as the
    // positions.
    const std::vector<Vec4>& joints() const { return joints_; }
    const std::vector<Vec4>& weights() const { return weights_; }
    void setSkinWeights(std::vector<Vec4> joints, std::vector<Vec4> weights);
    bool skinned() const { return !joints_.empty(); }

    // ---- Indices and sub-meshes -------------------------------------------------------------------
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    size_t subMeshCount() const { return subMeshes_.size(); }
    const SubMesh& subMesh(size_t i) const { return subMeshes_.at(i); }
    // The whole index array as one sub-mesh covering every vertex.
    void setTriangles(std::vector<uint32_t> indices);
    // Indices and their cut into sub-meshes together.
    void setIndices(std::vector<uint32_t> indices, std::vector<SubMesh> subMeshes);
    void setSubMeshCount(size_t count);  // new sub-meshes are empty
    void setSubMesh(size_t i, const SubMesh& descriptor);

    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& b);
    void recalculateBounds();  // from the vertices (zero box when there are none)

    // Bumped by every change; the renderer uploads again when it differs from what it has.
    uint64_t version() const { return version_; }

    // A version with fewer triangles of the same shape, drawn instead when the mesh is small on
    // the screen and into the shadow map; null when there is none or the mesh has changed since
    // it was given (it would no longer be the same shape). The curved built-in shapes have one.
    // The coarse version may have a coarse version of its own, coarser still, for when the mesh
    // is only a few pixels across (the renderer's levels of detail).
    const std::shared_ptr<const Mesh>& coarse() const {
        static const std::shared_ptr<const Mesh> none;
        return coarseVersion_ == version_ ? coarse_ : none;
    }
    void setCoarse(std::shared_ptr<const Mesh> coarse) {
        coarse_ = std::move(coarse);
        coarseVersion_ = version_;
    }

    // A coarser copy for far away: vertices that fall in one cube of `cell` metres and face
    // about the same way (the same main axis of their normal; any way when not `keepFacing`)
    // become one, at their mean place with the first one's other values; triangles left with two
    // corners in one cube are dropped. Without `keepFacing` a small round part (a wheel) folds
    // to a few facets too, but its edges lose their shading: for shapes a few pixels across.
    // The sub-meshes stay (some may end up empty), so the copy draws with the same materials.
    // Not for skinned meshes (the copy has no weights). A valid mesh gives a valid copy.
    std::shared_ptr<Mesh> clustered(float cell, bool keepFacing = true) const;

    // Why the mesh cannot be drawn (arrays of different lengths, an index outside the vertices,
    // a sub-mesh outside the indices), or "" when it can.
    std::string validate() const;

    // ---- Built-in shapes, by name; null for another name. Sizes in metres, centred on the origin:
    //   "Box"      1 × 1 × 1
    //   "Sphere"   diameter 1
    //   "Capsule"  diameter 1, height 2, along Y
    //   "Cylinder" diameter 1, height 2, along Y, capped
    //   "Plane"    1 × 1 in XZ, facing +Y
    //   "Quad"     1 × 1 in XY, facing −Z (seen by a camera looking along +Z)
    static std::shared_ptr<Mesh> builtIn(std::string_view name);
    static const std::vector<std::string_view>& builtInNames();

private:
    void changed() { ++version_; }

    std::string name_;
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uv_;
    std::vector<Vec4> tangents_;
    std::vector<Vec4> joints_;
    std::vector<Vec4> weights_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = 1;
    std::shared_ptr<const Mesh> coarse_;
    uint64_t coarseVersion_ = 0;  // the version coarse_ was given at
};

using MeshRef = std::shared_ptr<const Mesh>;

}  // namespace sc::render
