#pragma once
// Models from glTF 2.0 files (assets/models/<name>.glb or .gltf): meshes with their materials and
// textures, the node hierarchy, skins and animation clips. Read once per name and shared; a scene
// puts one into the world with a ModelInstance (ModelInstance.h) and plays its clips with a
// ClipPose next to an Animator.
//
// Axes: glTF is right-handed (+X left when facing +Z); our world is left-handed (+X right). The
// importer mirrors X on everything it reads (positions, normals, rotations, inverse bind matrices,
// clip keys), so a model made facing +Z with Y up still faces +Z with Y up here; each triangle's
// corners are reordered so that it stays clockwise seen from the front, as our meshes expect.
// Texture coordinates are flipped too (glTF's v runs down the image, ours up).
//
// A mesh of 48 triangles or more without a skin gets a coarse version (Mesh::clustered, cubes
// of 1/24 of its size), which the renderer draws when it is small on the screen and into the
// shadow map, and that one a coarser one (cubes of 1/8) for when it is a few pixels across: a
// street of modelled vehicles costs a fraction of their vertices beyond a few dozen metres.
//
// Limits checked on import (each a DataError naming the file): 64 joints a skin (the GPU skinning
// keeps every joint's matrix in uniforms, within what OpenGL ES 3.0 guarantees), triangle lists
// only, accessors inside their buffers, indices inside the vertices, node graphs that are trees.

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {
class AssetLibrary;
}

namespace sc::model {

// A joint pose: local translation (m), rotation, scale.
struct NodePose {
    Vec3 translation{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
};

struct ModelNode {
    std::string name;
    int parent = -1;  // index in Model::nodes(), -1 for a root
    std::vector<int> children;
    NodePose rest;  // the node's transform in the file
    int mesh = -1;  // index in Model::meshes(), or -1
    int skin = -1;  // index in Model::skins(), or -1 (only with a mesh)
};

// One glTF mesh: its primitives are the sub-meshes, each with its material.
struct ModelMesh {
    render::MeshRef mesh;
    std::vector<render::MaterialRef> materials;  // one per sub-mesh; shared by every instance
    bool skinned = false;                        // has joints and weights
};

struct Skin {
    std::vector<int> joints;        // node indices; a vertex's joint i is joints[i]
    std::vector<Mat4> inverseBind;  // one per joint: model space to the joint's space at bind time
};

enum class ChannelPath { Translation,
                         Rotation,
                         Scale };

// One animated property of one node. Keys hold xyz (translation, scale) or a quaternion as
// (x, y, z, w); cubic-spline keys are read as their values (tangents dropped).
struct Channel {
    int node = 0;
    ChannelPath path = ChannelPath::Translation;
    bool step = false;         // hold each key until the next (else linear / spherical)
    std::vector<float> times;  // s, increasing
    std::vector<Vec4> values;
};

struct Clip {
    std::string name;
    float duration = 0;  // s, the last key of any channel
    std::vector<Channel> channels;
    // Root motion: the root joint's horizontal travel (m) from the first key to the last, which
    // the pose takes out of the clip and gives to the object instead. Zero without a root channel.
    int rootNode = -1;
    Vec3 rootTravel{0, 0, 0};

    // Writes the clip's values at `time` s into `poses` (one per node of the model); nodes the clip
    // does not animate keep what they hold.
    void sample(float time, std::vector<NodePose>& poses) const;
    // The root's translation key at `time` (its rest when it has no channel).
    Vec3 rootTranslation(float time, const Vec3& rest) const;
};

class Model {
public:
    // Reads a .glb or .gltf file. Throws sc::DataError naming the file and what is wrong.
    static std::shared_ptr<const Model> load(std::string name, const std::filesystem::path& file);
    // assets/models/<name>.glb (or .gltf) of `library`; the name may hold one folder
    // ("vehicles/car"). Throws sc::DataError.
    static std::shared_ptr<const Model> load(const AssetLibrary& library, std::string_view name);

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    const std::vector<ModelNode>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }
    const std::vector<ModelMesh>& meshes() const { return meshes_; }
    const std::vector<Skin>& skins() const { return skins_; }
    const std::vector<Clip>& clips() const { return clips_; }

    int findNode(std::string_view name) const;  // -1 when absent
    const Clip* findClip(std::string_view name) const;

    static constexpr int kMaxJoints = 64;

private:
    friend class GltfReader;
    std::string name_;
    std::filesystem::path file_;
    std::vector<ModelNode> nodes_;
    std::vector<int> roots_;
    std::vector<ModelMesh> meshes_;
    std::vector<Skin> skins_;
    std::vector<Clip> clips_;
};

using ModelRef = std::shared_ptr<const Model>;

}  // namespace sc::model
