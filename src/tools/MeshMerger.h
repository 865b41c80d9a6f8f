#pragma once
// Merges the meshes of chosen objects, and of all their descendants that carry a mesh, into one
// new object at the world origin with one mesh: vertices carried into the space of a pivot
// object (positions relative to it, metres), and one sub-mesh per distinct material. The
// sources are left untouched. Used by content tools (baking a city block's buildings) and from
// the inspector; nothing in the game calls it while playing.
//
// Inputs that could not make a drawable mesh are refused before anything is created, with one
// error line naming the object: no mesh in a mesh filter, no mesh renderer beside it, more
// materials than sub-meshes, texture coordinates, tangents or normals missing for vertices a
// used sub-mesh covers, indices outside their sub-mesh, no pivot. The renderer draws every mesh
// with 32-bit indices, so a result of more than 65,535 vertices needs no other index format.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class MeshMerger : public sc::Component {
public:
    // The geometry of one material: Vertices, UV, Tangents and Normals have equal length; every
    // entry of TriangleIndexes is an index into them. Merge() plans one record per material and
    // writes the geometry straight into the merged mesh, where the records' lists lie one after
    // another; it fills only VerticesMaterial.
    struct SubMeshInfo {
        std::vector<sc::Vec3> Vertices;  // pivot space, metres
        std::vector<sc::Vec2> UV;        // first texture channel
        std::vector<sc::Vec4> Tangents;  // rotated, w kept
        std::vector<sc::Vec3> Normals;   // rotated, not renormalised
        std::vector<int32_t> TriangleIndexes;
        sc::render::MaterialRef VerticesMaterial;
    };

    // Builds the merged object; logs an error naming the object at fault (and builds nothing)
    // when an input is unusable.
    void Merge();

    // Merge() for tools: the new object, or null with the reason in `error`. `sources` gets the
    // objects whose meshes went in, in the order they were merged.
    sc::GameObject* merge(std::string* error = nullptr, std::vector<sc::Transform*>* sources = nullptr);

    // Scene data, for code that builds a merger itself (tools, tests).
    void setMergeObjects(std::vector<sc::Ref<sc::Transform>> roots) { _mergeObjects = std::move(roots); }
    void setMeshPivot(sc::Transform* pivot) { _meshPivot = pivot; }
    void setObjectName(std::string name) { _objectName = std::move(name); }
    const std::string& objectName() const { return _objectName; }

    static void bind(sc::TypeBinder<MeshMerger>& b);

private:
    std::vector<sc::Transform*> GetTargetTranforms(const std::vector<sc::Transform*>& transforms) const;
    static sc::Vec3 GetGlobalScale(const sc::Transform& transform);
    static sc::Vec3 RotateAndScaleVerticle(const sc::Vec3& verticle, const sc::Quat& rotation, const sc::Vec3& scale,
                                           const sc::Vec3& pivot);
    std::shared_ptr<sc::render::Mesh> CreateMesh(std::vector<sc::Vec3> vertices, std::vector<uint32_t> triangles,
                                                 std::vector<sc::Vec2> uv, std::vector<sc::Vec4> tangents,
                                                 std::vector<sc::Vec3> normals,
                                                 const std::vector<sc::render::SubMesh>& subMeshDescriptors) const;
    sc::GameObject* CreateGameObject(std::shared_ptr<sc::render::Mesh> mesh,
                                     std::vector<sc::render::MaterialRef> materials) const;

    std::vector<sc::Ref<sc::Transform>> _mergeObjects;  // roots whose meshes (and their descendants') merge
    sc::Ref<sc::Transform> _meshPivot;                  // its world position becomes the merged vertices' origin
    std::string _objectName = "MergedObject";
};
