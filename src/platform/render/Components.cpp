/*
 * Ties the drawable components to the world's render scene and does the geometry they own.
 * Enabling a component adds it to the scene and disabling or destroying it takes it out, so the
 * scene's lists hold what is switched on; static lookups read those lists first and search the
 * world when they find nothing there. Cameras convert between world, viewport and pixel
 * coordinates, skinned renderers turn bones into matrix rows, and lines turn points into ribbon
 * data. A mesh renderer and its filter point at each other, and whichever goes first clears the
 * other's pointer.
 */
#include "platform/render/Components.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/RenderScene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace sc::render {

namespace {

// Joining and leaving the world's render scene (worlds built without one draw nothing).
template <class T>
void join(T& c, RenderScene*& scene) {
    scene = c.world().services().renderScene;
    if (scene) scene->add(c);
}
template <class T>
void leave(T& c, RenderScene*& scene) {
    // Uses the scene remembered at joining, and forgets it afterwards: a component that was
    // disabled and is then destroyed comes here twice, and the second call does nothing.
    if (scene) scene->remove(c);
    scene = nullptr;
}

}  // namespace

// MeshRenderer writes these three out by hand because its destructor must also cut the link to its
// filter.
#define SC_RENDER_SCENE_MEMBER(Type)               \
    Type::~Type() { leave(*this, scene_); }        \
    void Type::OnEnable() { join(*this, scene_); } \
    void Type::OnDisable() { leave(*this, scene_); }

SC_RENDER_SCENE_MEMBER(Camera)
SC_RENDER_SCENE_MEMBER(Light)
SC_RENDER_SCENE_MEMBER(RenderSettings)
SC_RENDER_SCENE_MEMBER(LineRenderer)
#undef SC_RENDER_SCENE_MEMBER

// ---- Camera ----------------------------------------------------------------------------------------

Camera* Camera::main(World& world) {
    if (const RenderScene* scene = world.services().renderScene)
        for (Camera* c : scene->cameras())
            if (c->gameObject().compareTag("MainCamera")) return c;
    // While a scene loads, a component's Awake can ask before the camera's OnEnable has run.
    for (Camera* c : world.findObjectsOfType<Camera>())
        if (c->enabled() && c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

Mat4 Camera::viewMatrix() const {
    // World to camera space (+Z forward), then flip Z for OpenGL's −Z forward.
    const Transform& t = transform();
    // Built from position and rotation only, so a scale on the camera's object does not distort
    // the view. A point 5 m ahead has z = 5 in camera space and -5 after the flip.
    const Mat4 cameraToWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

Mat4 Camera::projectionMatrix() const {
    // The projection divides by the depth range and by the tangent of half the angle, so neither
    // may reach zero. A near of 0.3 with a far of 0.1 gives a far plane of 0.3003.
    const float nearPlane = std::max(nearClip, 1e-4f);
    const float farPlane = std::max(farClip, nearPlane * 1.001f);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect(), nearPlane, farPlane);
}

Ray Camera::viewportPointToRay(const Vec3& p) const {
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    // With a 90 degree view at 16:9, the middle of the right edge (1, 0.5) becomes (1.78, 0, 1).
    const Vec3 local((p.x * 2 - 1) * tanHalf * aspect(), (p.y * 2 - 1) * tanHalf, 1);  // camera space, z = 1 m
    const Quat q = transform().rotation();
    const Vec3 dir = glm::normalize(q * local);
    // Multiplies the unnormalised vector: its z is 1, so nearClip times it lies on the near plane,
    // even off centre where the unit direction would fall short.
    return Ray{transform().position() + q * (local * nearClip), dir};
}

Ray Camera::screenPointToRay(const Vec3& p) const {
    return viewportPointToRay({p.x / float(pixelSize_.x), p.y / float(pixelSize_.y), p.z});
}

Vec3 Camera::worldToViewportPoint(const Vec3& w) const {
    // The reverse of viewportPointToRay: undo the camera's place and turn, then divide by depth.
    // At a 90 degree view a point 5 m up and 10 m ahead gets y = 0.5 + 5 / 10 * 0.5 = 0.75.
    const Vec3 local = glm::inverse(transform().rotation()) * (w - transform().position());
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    // A point level with the camera has no projection, so the centre stands in for the division by
    // zero. Behind the camera the negative z mirrors x and y; callers must check the sign of z
    // before using them.
    if (std::abs(local.z) < 1e-6f) return {0.5f, 0.5f, local.z};
    return {0.5f + local.x / (local.z * tanHalf * aspect()) * 0.5f, 0.5f + local.y / (local.z * tanHalf) * 0.5f, local.z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& w) const {
    const Vec3 v = worldToViewportPoint(w);
    return {v.x * float(pixelSize_.x), v.y * float(pixelSize_.y), v.z};
}

void Camera::bind(TypeBinder<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("clearFlags", &Camera::clearFlags)
        .field("clearColor", &Camera::clearColor)
        .field("depth", &Camera::depth);
}

// ---- Meshes ----------------------------------------------------------------------------------------

void MeshFilter::bind(TypeBinder<MeshFilter>& b) { b.field("mesh", &MeshFilter::mesh); }

MeshRenderer::~MeshRenderer() {
    leave(*this, scene_);
    // Without this the filter's own destructor would later write into a freed renderer.
    if (filter_) filter_->renderer_ = nullptr;
}
void MeshRenderer::OnEnable() { join(*this, scene_); }
void MeshRenderer::OnDisable() { leave(*this, scene_); }

MeshFilter::~MeshFilter() {
    if (renderer_) renderer_->filter_ = nullptr;
}

MeshFilter* MeshRenderer::meshFilter() {
    // Only the kept pointer is tested here; the object lookup below runs when there is no usable
    // link.
    if (filter_ && !filter_->destroyed()) return filter_;
    if (filter_) {  // destroyed, not yet freed: let go of it
        // Both ends are cut. If the old filter still pointed here, its destructor would clear
        // filter_ after it had moved on to a replacement.
        filter_->renderer_ = nullptr;
        filter_ = nullptr;
    }
    MeshFilter* found = getComponent<MeshFilter>();
    // One renderer keeps the link; a second renderer on the same object looks its filter up each time.
    if (found && !found->renderer_) {
        found->renderer_ = this;
        filter_ = found;
    }
    return found;
}

void MeshRenderer::bind(TypeBinder<MeshRenderer>& b) {
    b.field("materials", &MeshRenderer::materials)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows);
}

void SkinnedMeshRenderer::appendJointRows(std::vector<Vec4>& rows) const {
    // Read from right to left, the product below goes from mesh space to the bone's space as
    // bound, to the world, then to this object's space. A bone still in its bind pose therefore
    // gives the identity.
    const Mat4 toLocal = transform().worldToLocal();
    for (size_t i = 0; i < bones.size(); ++i) {
        const Transform* bone = bones[i].get();
        const Mat4& bind = i < bindPoses.size() ? bindPoses[i] : Mat4(1);
        // A bone that is gone holds the mesh where it was bound.
        const Mat4 m = bone ? toLocal * bone->localToWorld() * bind : Mat4(1);
        // glm indexes column first, so m[0][0], m[1][0], m[2][0], m[3][0] is the top row, with the
        // x translation last. The fourth row of an affine matrix is 0, 0, 0, 1 and is left out.
        rows.emplace_back(m[0][0], m[1][0], m[2][0], m[3][0]);
        rows.emplace_back(m[0][1], m[1][1], m[2][1], m[3][1]);
        rows.emplace_back(m[0][2], m[1][2], m[2][2], m[3][2]);
    }
}

void SkinnedMeshRenderer::bind(TypeBinder<SkinnedMeshRenderer>& b) {
    using S = SkinnedMeshRenderer;
    // The casts turn pointers to MeshRenderer's members into pointers to members of S. The
    // inherited fields are listed again here, beside the bones.
    b.field("materials", static_cast<std::vector<MaterialRef> S::*>(&MeshRenderer::materials))
        .field("color", static_cast<Color S::*>(&MeshRenderer::color))
        .field("castShadows", static_cast<bool S::*>(&MeshRenderer::castShadows))
        .field("receiveShadows", static_cast<bool S::*>(&MeshRenderer::receiveShadows))
        .field("bones", &S::bones);
}

// ---- Light and settings ----------------------------------------------------------------------------

void Light::bind(TypeBinder<Light>& b) {
    b.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength);
}

RenderSettings* RenderSettings::find(World& world) {
    // Settings that have not joined yet are found by the search below; null tells the caller to
    // use defaults.
    if (const RenderScene* scene = world.services().renderScene)
        if (!scene->settings().empty()) return scene->settings().front();
    for (RenderSettings* s : world.findObjectsOfType<RenderSettings>())
        if (s->enabled()) return s;
    return nullptr;
}

void RenderSettings::bind(TypeBinder<RenderSettings>& b) {
    b.field("skyTop", &RenderSettings::skyTop)
        .field("skyHorizon", &RenderSettings::skyHorizon)
        .field("skyGround", &RenderSettings::skyGround)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("ambient", &RenderSettings::ambient);
}

// ---- Lines -----------------------------------------------------------------------------------------

void LineRenderer::setPositionCount(int count) { positions.resize(size_t(std::max(count, 0)), Vec3(0)); }

void LineRenderer::setPosition(int i, const Vec3& position) {
    if (i < 0 || i >= positionCount()) {
        world().log().error("LineRenderer on '" + gameObject().path() + "': point " + std::to_string(i) +
                            " is outside 0.." + std::to_string(positionCount() - 1));
        return;
    }
    positions[size_t(i)] = position;
}

Vec3 LineRenderer::getPosition(int i) const {
    return (i >= 0 && i < positionCount()) ? positions[size_t(i)] : Vec3(0);
}

void LineRenderer::appendRibbonPoints(std::vector<RibbonPoint>& out) const {
    if (positions.size() < 2) return;
    const Mat4 toWorld = worldSpace ? Mat4(1) : transform().localToWorld();
    // `out` may already hold other lines, so only the points from here on are rescaled at the end.
    const size_t first = out.size();
    float along = 0;  // metres from the first point
    Vec3 previous(0);
    for (size_t i = 0; i < positions.size(); ++i) {
        // Transformed before measuring, so the lengths are world metres even when the object is
        // scaled.
        const Vec3 p = Vec3(toWorld * Vec4(positions[i], 1));
        if (i > 0) along += glm::distance(p, previous);
        previous = p;
        out.push_back(RibbonPoint{p, width, color, along});
    }
    // u: metres over the tile length, or 0..1 over the whole line.
    const float scale = tileLength > 0 ? 1.0f / tileLength : (along > 0 ? 1.0f / along : 0.0f);
    // The total length is known only now, hence the second pass. Points 0, 3 and 4 m along get u =
    // 0, 1.5, 2 with a 2 m tile and 0, 0.75, 1 when stretched; if all points coincide, the scale
    // is 0 and so is u.
    for (size_t i = first; i < out.size(); ++i) out[i].u *= scale;
}

void LineRenderer::bind(TypeBinder<LineRenderer>& b) {
    b.field("positions", &LineRenderer::positions)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("worldSpace", &LineRenderer::worldSpace)
        .field("material", &LineRenderer::material)
        .field("tileLength", &LineRenderer::tileLength)
        .field("scrollSpeed", &LineRenderer::scrollSpeed);
}

}  // namespace sc::render
