#pragma once
// Puts a model file into the scene: when it wakes it builds the model's node tree as children of
// its object (one object per node, named as in the file, at the node's rest transform) with a
// MeshFilter and a MeshRenderer on every node that has a mesh, or a SkinnedMeshRenderer whose
// bones are the objects of the skin's joints. The materials are the model's own, shared by every
// instance of the model (a property written on one shows on all, as materials do everywhere).
//
//   {"type": "ModelInstance", "model": "hero_caped"}    assets/models/hero_caped.glb (or .gltf)
//
// A node whose object the scene already holds (a child of the same name under the node's parent,
// from the scene file) is built on that object rather than on a new one, so that fields of the
// scene can name a model's nodes by path ("Vehicle_Car/Model/Car/WheelFL"): the object takes the
// node's rest transform and renderer and keeps its own components and children.
//
// Objects of the scene that must move with a bone (a kick's trigger on the leg, a weapon in the
// hand) are listed in `attach` with the bone's name at the same place in `attachBones`: once the
// nodes are built each is moved under its bone, keeping its local position, rotation and scale.
//
// Parts of a mesh that the scene shows and hides on their own (the hero's cape) are named by
// material in `partMaterials`, with an object of the scene at the same place in `parts`: the
// sub-meshes drawn with that material leave the node's renderer and are drawn by a renderer of
// the same kind (with the same bones) on that object, so deactivating the object hides them.
// The object keeps its place in the scene; it should not sit under a bone, as the part's culling
// box is measured from where it stands when the nodes are built.
//
// A ClipPose beside an Animator plays the model's clips on these objects.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/model/Model.h"

#include <string>
#include <string_view>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::model {

class ModelInstance : public Component {
public:
    ModelRef model;           // scene field "model": the model's asset name; null builds nothing
    bool castShadows = true;  // given to every renderer it makes
    bool receiveShadows = true;
    // "" keeps the file's shaders; another name ("aura") draws every material of the model with it
    // from the build on: the materials are the model's own, so every instance shows it.
    std::string shader;
    std::vector<Ref<Transform>> attach;    // objects moved under bones when the nodes are built
    std::vector<std::string> attachBones;  // the bone (node name) of each; a missing one is warned of
    std::vector<Ref<Transform>> parts;      // objects drawing the sub-meshes of one material each
    std::vector<std::string> partMaterials;  // the material (by its name in the file) of each part

    // The object of node `index` of the model (null before it has woken, or once destroyed).
    Transform* node(int index) const;
    Transform* findNode(std::string_view name) const;
    bool built() const { return built_; }

    void Awake() override;

    static void bind(TypeBinder<ModelInstance>& b);

private:
    void build();
    // The child of `parent` named `name` that no node is built on yet, or null.
    Transform* existingChild(const Transform& parent, std::string_view name) const;
    void buildParts();
    std::vector<Ref<Transform>> nodes_;  // by node index
    bool built_ = false;
};

}  // namespace sc::model
