/*
 * Collects the scene's still colliders as world-space triangles and hands them to the world's
 * navigation, which builds the mesh or takes it from the cache file. Waking runs the same
 * BuildNavMesh that scenes and tools can call again later. Boxes go in exactly, spheres and
 * capsules as boxes around them, and mesh colliders triangle by triangle. Winding matters
 * throughout, because it decides which side of a triangle counts as ground. The generation number
 * remembered after a build tells OnDestroy whether the current mesh is still this surface's own.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sc::nav {

namespace {

// Appends the box that `m` makes of the cube [-0.5, 0.5]³, its faces wound to look outwards
// (so its top is ground and its underside never is), whatever mirroring `m` holds.
void addBox(NavInput& in, const Mat4& m) {
    // Shapes share one vertex list of three floats per vertex, so this is the index the first new
    // corner gets.
    const int base = int(in.vertices.size() / 3);
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: corner 6 (binary
        // 110) is (-0.5, 0.5, 0.5).
        const Vec3 local((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        corners[i] = Vec3(m * Vec4(local, 1));
        in.vertices.insert(in.vertices.end(), {corners[i].x, corners[i].y, corners[i].z});
    }
    const Vec3 middle(m * Vec4(0, 0, 0, 1));
    // Each face as a quad of corner bits, going round its edge.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        const Vec3 faceMiddle = (corners[f[0]] + corners[f[1]] + corners[f[2]] + corners[f[3]]) * 0.25f;
        const Vec3 outwards = faceMiddle - middle;
        const int tris[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
        for (const auto& t : tris) {
            // Recast's up-facing test: cross(b − a, c − a) points along the face's front.
            const Vec3 n = glm::cross(corners[t[1]] - corners[t[0]], corners[t[2]] - corners[t[0]]);
            // A negative dot means the listed order faces inwards; swapping the last two corners
            // turns the triangle round. Testing the transformed corners makes this hold for
            // mirrored boxes too.
            if (glm::dot(n, outwards) >= 0)
                in.triangles.insert(in.triangles.end(), {base + t[0], base + t[1], base + t[2]});
            else
                in.triangles.insert(in.triangles.end(), {base + t[0], base + t[2], base + t[1]});
        }
    }
}

// Appends the mesh's whole vertex list in world space, unused vertices included, so a mesh index
// becomes an input index by adding `base` alone.
void addMesh(NavInput& in, const render::Mesh& mesh, const Mat4& m) {
    const int base = int(in.vertices.size() / 3);
    for (const Vec3& v : mesh.vertices()) {
        const Vec3 w(m * Vec4(v, 1));
        in.vertices.insert(in.vertices.end(), {w.x, w.y, w.z});
    }
    // A mirroring transform turns clockwise into anticlockwise: the front face stays the front.
    const bool mirrored = glm::determinant(Mat4(m)) < 0;
    const auto& idx = mesh.indices();
    const size_t vertexCount = mesh.vertices().size();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        // An index past this mesh's vertices would reach into those of a shape added later, or
        // past the end of the list, so that triangle is left out and the rest are kept.
        if (idx[i] >= vertexCount || idx[i + 1] >= vertexCount || idx[i + 2] >= vertexCount) continue;
        const int a = base + int(idx[i]), b = base + int(idx[i + 1]), c = base + int(idx[i + 2]);
        if (mirrored)
            in.triangles.insert(in.triangles.end(), {a, c, b});
        else
            in.triangles.insert(in.triangles.end(), {a, b, c});
    }
}

float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// A box of `halfExtents` (metres, along the object's own axes) around `center` (local, unscaled
// offset), turned with the object: the stand-in for round shapes.
Mat4 roundShapeBox(const Transform& t, const Vec3& center, const Vec3& halfExtents) {
    // The centre goes through the full transform, scale included, but the extents are already in
    // metres, so the matrix is rebuilt from position and rotation to avoid scaling them twice. The
    // cube has edge 1, hence the doubling: a half extent of 0.5 gives a scale of 1.
    const Vec3 worldCenter = t.transformPoint(center);
    return glm::translate(Mat4(1), worldCenter) * glm::mat4_cast(t.rotation()) *
           glm::scale(Mat4(1), halfExtents * 2.0f);
}

}  // namespace

NavInput NavMeshSurface::gatherGeometry() const {
    NavInput in;
    for (physics::Collider* c : world().findObjectsOfType<physics::Collider>()) {
        if (!c->enabled() || c->isTrigger) continue;
        const GameObject& o = c->gameObject();
        const int layer = o.layer();
        // Shifting a 32-bit value by 32 or more is undefined, so the layer's range is tested
        // first. The default mask of -1 has its 32 bits set and lets layers 0 to 31 through.
        if (layer < 0 || layer > 31 || !((static_cast<uint32_t>(layerMask) >> layer) & 1u)) continue;
        if (o.getComponentInParent<physics::Rigidbody>()) continue;  // it moves: not ground
        const Transform& t = o.transform();
        const Vec3 scale = t.lossyScale();
        if (auto* box = dynamic_cast<physics::BoxCollider*>(c)) {
            addBox(in, t.localToWorld() * glm::translate(Mat4(1), box->center) * glm::scale(Mat4(1), box->size));
        } else if (auto* sphere = dynamic_cast<physics::SphereCollider*>(c)) {
            // The largest axis scale is used, so the box encloses the sphere: radius 0.5 under
            // scale (1, 2, 3) becomes 1.5 m.
            const float r = std::abs(sphere->radius) * maxAbs(scale);
            addBox(in, roundShapeBox(t, sphere->center, Vec3(r)));
        } else if (auto* capsule = dynamic_cast<physics::CapsuleCollider*>(c)) {
            const int axis = std::clamp(capsule->direction, 0, 2);
            const Vec3 s = glm::abs(scale);
            // The radius follows the larger scale of the two axes across the capsule, and the half
            // height follows the scale along it. Radius 0.5 and height 2 along y under scale (1,
            // 3, 1) give half extents (0.5, 3, 0.5). A capsule shorter than its own width is taken
            // as a sphere, hence the max below.
            const float across = std::abs(capsule->radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            Vec3 half(across);
            half[axis] = std::max(std::abs(capsule->height) * 0.5f * s[axis], across);
            addBox(in, roundShapeBox(t, capsule->center, half));
        } else if (auto* meshCollider = dynamic_cast<physics::MeshCollider*>(c)) {
            render::MeshRef mesh = meshCollider->mesh;
            // A collider without a mesh of its own borrows the one its object draws; with neither
            // it adds nothing.
            if (!mesh)
                if (auto* filter = o.getComponent<render::MeshFilter>()) mesh = filter->mesh;
            if (mesh) addMesh(in, *mesh, t.localToWorld() * glm::translate(Mat4(1), meshCollider->center));
        }
    }
    return in;
}

void NavMeshSurface::Awake() { BuildNavMesh(); }

void NavMeshSurface::BuildNavMesh() {
    Navigation* nav = world().navigation();
    if (!nav) {
        world().log().warning("NavMeshSurface on '" + gameObject().path() +
                              "': this world has no navigation; no mesh is built");
        return;
    }
    const NavInput input = gatherGeometry();
    std::string error;
    // On failure builtGeneration_ keeps its earlier value, so a mesh this surface built before is
    // still recognised as its own in OnDestroy.
    if (!nav->build(input, settings, cacheFile, &error)) {
        world().log().error("NavMeshSurface on '" + gameObject().path() + "': " + error);
        return;
    }
    builtGeneration_ = nav->meshGeneration();
}

void NavMeshSurface::OnDestroy() {
    Navigation* nav = world().navigation();
    if (nav && builtGeneration_ != 0 && nav->meshGeneration() == builtGeneration_) nav->clear();
}

void NavMeshSurface::bind(TypeBinder<NavMeshSurface>& b) {
    b.field("cacheFile", &NavMeshSurface::cacheFile)
        .field("layerMask", &NavMeshSurface::layerMask)
        .field("settings", &NavMeshSurface::settings)
        .op("BuildNavMesh", &NavMeshSurface::BuildNavMesh);
}

}  // namespace sc::nav
