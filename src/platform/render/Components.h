#pragma once
// The components that say what the renderer draws: cameras, meshes with their materials, the
// directional light, the scene's sky/fog/ambient settings and line strips. In headless runs
// they are plain data: nothing draws them and they cost nothing.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Ribbon.h"

#include <cstdint>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
class World;
}  // namespace sc

namespace sc::render {

class RenderScene;

// A half line in world space; `direction` has unit length.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags : int {
    Skybox = 0,      // the sky of the scene's RenderSettings
    SolidColor = 1,  // `clearColor`
    DepthOnly = 2,   // keeps what cameras of lower depth drew (an overlay camera)
};

// Looks along its object's forward (+Z) with its up. The renderer draws every enabled camera on
// an active object, lowest `depth` first; "enabled" is the component's own switch.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;   // metres
    float farClip = 1000;    // metres
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;  // draw order among cameras

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main(World& world);

    // The picture it draws into, in pixels. The renderer sets it every frame from the window;
    // headless runs keep the reference 1280 × 720.
    glm::ivec2 pixelSize() const { return pixelSize_; }
    void setPixelSize(glm::ivec2 size) { pixelSize_ = glm::max(size, glm::ivec2(1)); }
    float aspect() const { return float(pixelSize_.x) / float(pixelSize_.y); }

    // OpenGL conventions: view space looks along −Z, clip depth −1..1.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    // Viewport points: (0, 0) bottom left, (1, 1) top right; z is ignored. The ray starts on the
    // near plane and goes from the camera through the point.
    Ray viewportPointToRay(const Vec3& viewportPoint) const;
    // Screen points in pixels of pixelSize(), (0, 0) bottom left; z is ignored.
    Ray screenPointToRay(const Vec3& screenPoint) const;
    // A world point's viewport position; z is its distance in front of the camera (metres,
    // negative behind it).
    Vec3 worldToViewportPoint(const Vec3& worldPoint) const;
    Vec3 worldToScreenPoint(const Vec3& worldPoint) const;

    static void bind(TypeBinder<Camera>& b);

    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    glm::ivec2 pixelSize_{1280, 720};
    RenderScene* scene_ = nullptr;  // the one it joined; null while disabled
};

// Which mesh its object draws; the MeshRenderer beside it says with what.
class MeshRenderer;
class MeshFilter : public Component {
public:
    MeshRef mesh;  // null: nothing drawn

    static void bind(TypeBinder<MeshFilter>& b);
    ~MeshFilter() override;

private:
    friend class MeshRenderer;
    MeshRenderer* renderer_ = nullptr;  // the renderer that keeps a pointer to it, told when it goes
};

// Draws the MeshFilter's mesh of its object: sub-mesh i with materials[i]. Without materials it
// draws with a plain lit white; `color` tints whatever material it uses, so a scene without art
// can colour its boxes.
class MeshRenderer : public Component {
public:
    std::vector<MaterialRef> materials;  // shared materials, one per sub-mesh
    Color color{1, 1, 1, 1};             // multiplies the material's main colour
    bool castShadows = true;
    bool receiveShadows = true;

    MaterialRef material() const { return materials.empty() ? nullptr : materials.front(); }
    void setMaterial(MaterialRef m) {
        if (materials.empty()) materials.push_back(std::move(m));
        else materials.front() = std::move(m);
    }

    static void bind(TypeBinder<MeshRenderer>& b);

    // The MeshFilter beside it (null: nothing to draw), found once and kept while it lives.
    MeshFilter* meshFilter();

    // Non-null when this renderer deforms its mesh with joints (a SkinnedMeshRenderer).
    const class SkinnedMeshRenderer* skinned() const { return skinned_; }

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    const SkinnedMeshRenderer* skinned_ = nullptr;

private:
    friend class RenderScene;
    friend class MeshFilter;
    static constexpr size_t kNoSlot = SIZE_MAX;
    RenderScene* scene_ = nullptr;
    size_t sceneSlot_ = kNoSlot;    // index in the scene's list
    MeshFilter* filter_ = nullptr;  // cleared by the filter's destructor
};

// Draws a skinned mesh (joints and weights per vertex) deformed by its bones, on the GPU: every
// frame the renderer reads each bone's world matrix. Bone i is the mesh's joint i; its bind pose is
// the matrix from the mesh's space to the bone's space when the mesh was bound (a glTF skin's
// inverse bind matrix). The mesh is drawn in this object's space, so its culling box moves with
// the object; the model importer grows skinned meshes' boxes to hold their poses. Made by
// ModelInstance for a model's skinned meshes.
class SkinnedMeshRenderer : public MeshRenderer {
public:
    std::vector<Ref<Transform>> bones;  // a bone gone (destroyed) keeps its bind pose
    std::vector<Mat4> bindPoses;        // one per bone

    SkinnedMeshRenderer() { skinned_ = this; }

    // Each joint's matrix from the mesh's space to its deformed place in this object's space,
    // as the three rows of its affine 3 × 4 matrix: 3 × bones.size() entries appended to `rows`.
    void appendJointRows(std::vector<Vec4>& rows) const;

    static void bind(TypeBinder<SkinnedMeshRenderer>& b);
};

// A directional light (the sun): it shines along its object's forward. The renderer uses the
// first enabled one.
class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;  // multiplies colour
    bool shadows = true;
    float shadowStrength = 0.85f;  // 0 = shadows invisible, 1 = only ambient light in shadow

    static void bind(TypeBinder<Light>& b);

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderScene* scene_ = nullptr;
};

// The scene's sky, fog and ambient light. The renderer uses the first enabled one; a scene
// without one gets these defaults.
class RenderSettings : public Component {
public:
    Color skyTop{0.24f, 0.44f, 0.78f, 1};
    Color skyHorizon{0.72f, 0.82f, 0.93f, 1};
    Color skyGround{0.36f, 0.34f, 0.32f, 1};
    bool fog = false;
    Color fogColor{0.72f, 0.82f, 0.93f, 1};
    float fogStart = 60;                    // metres from the camera where fog begins
    float fogEnd = 400;                     // metres where it hides everything
    Color ambient{0.42f, 0.44f, 0.48f, 1};  // light reaching every surface, sky side

    static RenderSettings* find(World& world);
    static void bind(TypeBinder<RenderSettings>& b);

    ~RenderSettings() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderScene* scene_ = nullptr;
};

// A strip through points, always turned towards the camera (a route, a beam), drawn with one
// draw call.
class LineRenderer : public Component {
public:
    std::vector<Vec3> positions;  // world space, or the object's space when !worldSpace
    float width = 0.2f;           // metres
    Color color{1, 1, 1, 1};
    bool worldSpace = true;
    // Null: the colour alone, alpha-blended. Its main texture runs along the line (v across it),
    // its colour multiplies `color` and its blend mode applies (a beam's glow adds light).
    MaterialRef material;
    float tileLength = 0;   // metres of line per texture repeat; 0 stretches the texture once over the line
    float scrollSpeed = 0;  // texture repeats a second, moving from the first point towards the last

    int positionCount() const { return int(positions.size()); }
    void setPositionCount(int count);  // new points are at the origin; negative counts as 0
    // Point `i` of 0..positionCount()−1; an index outside that is ignored with an error line.
    void setPosition(int i, const Vec3& position);
    Vec3 getPosition(int i) const;  // the origin outside the range
    void setPositions(std::vector<Vec3> points) { positions = std::move(points); }

    // The line's centre line in world space with its width, colour and texture coordinate,
    // appended to `out`.
    void appendRibbonPoints(std::vector<RibbonPoint>& out) const;

    static void bind(TypeBinder<LineRenderer>& b);

    ~LineRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderScene* scene_ = nullptr;
};

}  // namespace sc::render
