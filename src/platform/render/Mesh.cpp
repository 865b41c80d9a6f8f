#include "platform/render/Mesh.h"

#include <unordered_map>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace sc::render {

// ---- Data ------------------------------------------------------------------------------------------

void Mesh::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    changed();
}
void Mesh::setNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    changed();
}
void Mesh::setUv(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    changed();
}
void Mesh::setTangents(std::vector<Vec4> t) {
    tangents_ = std::move(t);
    changed();
}

void Mesh::setSkinWeights(std::vector<Vec4> joints, std::vector<Vec4> weights) {
    joints_ = std::move(joints);
    weights_ = std::move(weights);
    changed();
}

void Mesh::setTriangles(std::vector<uint32_t> indices) {
    const auto count = uint32_t(indices.size());
    indices_ = std::move(indices);
    subMeshes_ = {SubMesh{0, count, 0, uint32_t(vertices_.size()), 0}};
    changed();
}

void Mesh::setIndices(std::vector<uint32_t> indices, std::vector<SubMesh> subMeshes) {
    indices_ = std::move(indices);
    subMeshes_ = std::move(subMeshes);
    changed();
}

void Mesh::setSubMeshCount(size_t count) {
    subMeshes_.resize(count);
    changed();
}

void Mesh::setSubMesh(size_t i, const SubMesh& descriptor) {
    subMeshes_.at(i) = descriptor;
    changed();
}

void Mesh::setBounds(const Bounds& b) {
    bounds_ = b;
    changed();
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds{};
    } else {
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (const Vec3& v : vertices_) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds_ = Bounds::fromMinMax(lo, hi);
    }
    changed();
}

std::shared_ptr<Mesh> Mesh::clustered(float cell, bool keepFacing) const {
    auto out = std::make_shared<Mesh>(name_ + " (coarse)");
    const float inv = 1.0f / std::max(cell, 1e-6f);
    // Cube coordinates and the normal's main axis with its sign (0..5), packed in one key.
    // A cube coordinate held in ±2^19 (a file's stray or NaN coordinate lands on the edge or 0
    // rather than overflowing the conversion).
    auto cube = [inv](float x) {
        const float c = std::floor(x * inv);
        return c >= -524288.0f && c <= 524287.0f ? int(c) : c > 0 ? 524287 : c < 0 ? -524288 : 0;
    };
    auto keyOf = [&](size_t v) {
        const glm::ivec3 c(cube(vertices_[v].x), cube(vertices_[v].y), cube(vertices_[v].z));
        int axis = 0;
        if (keepFacing && !normals_.empty()) {
            const Vec3 a = glm::abs(normals_[v]);
            const int i = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
            axis = i * 2 + (normals_[v][i] < 0 ? 1 : 0);
        }
        const auto part = [](int x) { return uint64_t(uint32_t(x + (1 << 19)) & 0xFFFFFu); };  // ±500 000 cubes
        return (part(c.x) << 43) | (part(c.y) << 23) | (part(c.z) << 3) | uint64_t(axis);
    };
    std::unordered_map<uint64_t, uint32_t> clusters;
    std::vector<uint32_t> remap(vertices_.size(), UINT32_MAX);
    std::vector<Vec3> sums;
    std::vector<float> counts;
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    std::vector<Vec4> tangents;
    auto clusterOf = [&](size_t v) {
        if (remap[v] != UINT32_MAX) return remap[v];
        auto [it, made] = clusters.try_emplace(keyOf(v), uint32_t(positions.size()));
        if (made) {
            positions.push_back(vertices_[v]);
            sums.push_back(Vec3(0));
            counts.push_back(0);
            if (!normals_.empty()) normals.push_back(normals_[v]);
            if (!uv_.empty()) uvs.push_back(uv_[v]);
            if (!tangents_.empty()) tangents.push_back(tangents_[v]);
        }
        sums[it->second] += vertices_[v];
        counts[it->second] += 1;
        return remap[v] = it->second;
    };
    std::vector<uint32_t> indices;
    std::vector<SubMesh> subs;
    for (const SubMesh& d : subMeshes_) {
        SubMesh o;
        o.indexStart = uint32_t(indices.size());
        for (uint32_t i = d.indexStart; i + 2 < d.indexStart + d.indexCount; i += 3) {
            uint32_t t[3];
            for (int k = 0; k < 3; ++k) t[k] = clusterOf(size_t(int64_t(indices_[i + uint32_t(k)]) + d.baseVertex));
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
            indices.insert(indices.end(), {t[0], t[1], t[2]});
        }
        o.indexCount = uint32_t(indices.size()) - o.indexStart;
        subs.push_back(o);
    }
    for (size_t c = 0; c < positions.size(); ++c) positions[c] = sums[c] / counts[c];
    for (SubMesh& o : subs) o.vertexCount = uint32_t(positions.size());
    out->setVertices(std::move(positions));
    out->setNormals(std::move(normals));
    out->setUv(std::move(uvs));
    out->setTangents(std::move(tangents));
    out->setIndices(std::move(indices), std::move(subs));
    out->setBounds(bounds_);  // culled as the full mesh is
    return out;
}

std::string Mesh::validate() const {
    const size_t n = vertices_.size();
    auto sameLength = [n](size_t size, const char* what) -> std::string {
        if (size != 0 && size != n)
            return std::string(what) + " has " + std::to_string(size) + " entries for " + std::to_string(n) + " vertices";
        return "";
    };
    for (const std::string& e : {sameLength(normals_.size(), "the normal array"), sameLength(uv_.size(), "the uv array"),
                                 sameLength(tangents_.size(), "the tangent array"),
                                 sameLength(joints_.size(), "the joint array"), sameLength(weights_.size(), "the weight array"),
                                 joints_.size() == weights_.size() ? std::string()
                                                                   : std::string("the joint and weight arrays differ in length")})
        if (!e.empty()) return e;
    for (size_t s = 0; s < subMeshes_.size(); ++s) {
        const SubMesh& d = subMeshes_[s];
        const std::string which = "sub-mesh " + std::to_string(s);
        if (d.indexCount % 3 != 0) return which + " has an index count that is not a multiple of 3";
        if (uint64_t(d.indexStart) + d.indexCount > indices_.size()) return which + " reaches past the index array";
        for (uint32_t i = d.indexStart; i < d.indexStart + d.indexCount; ++i) {
            const int64_t v = int64_t(indices_[i]) + d.baseVertex;
            if (v < 0 || uint64_t(v) >= n)
                return which + " uses vertex " + std::to_string(v) + " of " + std::to_string(n);
        }
    }
    return "";
}

// ---- Built-in shapes -------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;

// Collects vertices and triangles; triangles are wound so that their front face agrees with the
// vertex normals (clockwise seen from the front, see Mesh.h), whatever order they are given in.
class ShapeBuilder {
public:
    uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv, const Vec3& tangentU, const Vec3& tangentV) {
        const Vec3 nn = glm::normalize(n);
        // Tangent along increasing u, made perpendicular to the normal; w says on which side
        // increasing v lies, so that bitangent = cross(normal, tangent) * w.
        Vec3 t = tangentU - nn * glm::dot(nn, tangentU);
        t = glm::length2(t) > 1e-12f ? glm::normalize(t) : glm::normalize(glm::cross(anyPerpendicular(nn), nn));
        const float w = glm::dot(glm::cross(nn, t), tangentV) < 0 ? -1.0f : 1.0f;
        positions.push_back(p);
        normals.push_back(nn);
        uvs.push_back(uv);
        tangents.push_back(Vec4(t, w));
        return uint32_t(positions.size() - 1);
    }

    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        const Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::length2(face) < 1e-14f) return;  // degenerate (the poles of a sphere)
        const Vec3 n = normals[a] + normals[b] + normals[c];
        if (glm::dot(face, n) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // corners in order around the quad
        triangle(a, b, c);
        triangle(a, c, d);
    }

    // A surface of (columns + 1) × (rows + 1) vertices from `at(u, v)` giving position, normal and
    // the tangent along u; u and v run over 0..1.
    using SurfacePoint = std::function<void(float u, float v, Vec3& p, Vec3& n, Vec3& tangentU)>;
    void surface(int columns, int rows, const SurfacePoint& at, float v0 = 0, float v1 = 1) {
        const auto first = uint32_t(positions.size());
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c) {
                const float u = float(c) / float(columns), v = float(r) / float(rows);
                Vec3 p, n, tu;
                at(u, v, p, n, tu);
                vertex(p, n, {u, v0 + (v1 - v0) * v}, tu, Vec3(0, 1, 0));
            }
        }
        const auto stride = uint32_t(columns + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const uint32_t i = first + uint32_t(r) * stride + uint32_t(c);
                quad(i, i + stride, i + stride + 1, i + 1);
            }
    }

    std::shared_ptr<Mesh> finish(std::string name) {
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->setVertices(std::move(positions));
        mesh->setNormals(std::move(normals));
        mesh->setUv(std::move(uvs));
        mesh->setTangents(std::move(tangents));
        mesh->setTriangles(std::move(indices));
        mesh->recalculateBounds();
        return mesh;
    }

private:
    static Vec3 anyPerpendicular(const Vec3& n) { return std::abs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0); }

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Vec4> tangents;
    std::vector<uint32_t> indices;
};

// A flat rectangle centred on `center`, facing `normal`, spanning `right` and `up` (full lengths);
// uv (0,0) at −right−up.
void flatQuad(ShapeBuilder& b, const Vec3& center, const Vec3& normal, const Vec3& right, const Vec3& up) {
    const uint32_t a = b.vertex(center - right * 0.5f - up * 0.5f, normal, {0, 0}, right, up);
    const uint32_t c = b.vertex(center - right * 0.5f + up * 0.5f, normal, {0, 1}, right, up);
    const uint32_t d = b.vertex(center + right * 0.5f + up * 0.5f, normal, {1, 1}, right, up);
    const uint32_t e = b.vertex(center + right * 0.5f - up * 0.5f, normal, {1, 0}, right, up);
    b.quad(a, c, d, e);
}

// Around the Y axis: angle 0 at +Z, growing towards +X. Tangent along growing angle.
Vec3 around(float u) { return {std::sin(u * 2 * kPi), 0, std::cos(u * 2 * kPi)}; }
Vec3 aroundTangent(float u) { return {std::cos(u * 2 * kPi), 0, -std::sin(u * 2 * kPi)}; }

constexpr int kSegments = 32;  // around the Y axis
constexpr int kRings = 16;     // pole to pole of a sphere

std::shared_ptr<Mesh> makeBox() {
    ShapeBuilder b;
    // Each face seen from outside: its right and up as a viewer looking at it sees them.
    const Vec3 n[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const Vec3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const Vec3 right = glm::cross(up[f], -n[f]);  // left-handed: right = up × viewing direction
        flatQuad(b, n[f] * 0.5f, n[f], right, up[f]);
    }
    return b.finish("Box");
}

std::shared_ptr<Mesh> makeSphere(int segments = kSegments, int rings = kRings) {
    ShapeBuilder b;
    b.surface(segments, rings, [](float u, float v, Vec3& p, Vec3& n, Vec3& t) {
        const float phi = (v - 0.5f) * kPi;  // latitude
        n = around(u) * std::cos(phi) + Vec3(0, std::sin(phi), 0);
        p = n * 0.5f;
        t = aroundTangent(u);
    });
    return b.finish("Sphere");
}

std::shared_ptr<Mesh> makeCapsule() {
    ShapeBuilder b;
    // Two half spheres of radius 0.5 centred at y = ±0.5; the band between them is the straight part.
    const int half = kRings / 2;
    const float vSeam = 0.25f;  // uv v of the lower hemisphere's top ring (its height 0.5 of 2)
    b.surface(
        kSegments, half, [](float u, float v, Vec3& p, Vec3& n, Vec3& t) {
            const float phi = (v - 1) * kPi * 0.5f;
            n = around(u) * std::cos(phi) + Vec3(0, std::sin(phi), 0);
            p = n * 0.5f + Vec3(0, -0.5f, 0);
            t = aroundTangent(u);
        },
        0, vSeam);
    b.surface(
        kSegments, 1, [](float u, float v, Vec3& p, Vec3& n, Vec3& t) {
            n = around(u);
            p = n * 0.5f + Vec3(0, v - 0.5f, 0);
            t = aroundTangent(u);
        },
        vSeam, 1 - vSeam);
    b.surface(
        kSegments, half, [](float u, float v, Vec3& p, Vec3& n, Vec3& t) {
            const float phi = v * kPi * 0.5f;
            n = around(u) * std::cos(phi) + Vec3(0, std::sin(phi), 0);
            p = n * 0.5f + Vec3(0, 0.5f, 0);
            t = aroundTangent(u);
        },
        1 - vSeam, 1);
    return b.finish("Capsule");
}

std::shared_ptr<Mesh> makeCylinder(int segments = kSegments) {
    ShapeBuilder b;
    b.surface(segments, 1, [](float u, float v, Vec3& p, Vec3& n, Vec3& t) {
        n = around(u);
        p = n * 0.5f + Vec3(0, v * 2 - 1, 0);
        t = aroundTangent(u);
    });
    for (const float side : {1.0f, -1.0f}) {  // caps, as fans around their centres
        const Vec3 n(0, side, 0);
        const uint32_t centre = b.vertex({0, side, 0}, n, {0.5f, 0.5f}, {1, 0, 0}, {0, 0, side});
        uint32_t prev = 0;
        for (int s = 0; s <= segments; ++s) {
            const Vec3 dir = around(float(s) / float(segments));
            const uint32_t rim = b.vertex(dir * 0.5f + Vec3(0, side, 0), n, Vec2(0.5f) + Vec2(dir.x, dir.z * side) * 0.5f,
                                          {1, 0, 0}, {0, 0, side});
            if (s > 0) b.triangle(centre, prev, rim);
            prev = rim;
        }
    }
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> makePlane() {
    ShapeBuilder b;
    flatQuad(b, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    return b.finish("Plane");
}

std::shared_ptr<Mesh> makeQuad() {
    ShapeBuilder b;
    flatQuad(b, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
    return b.finish("Quad");
}

}  // namespace

const std::vector<std::string_view>& Mesh::builtInNames() {
    static const std::vector<std::string_view> names = {"Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
    return names;
}

std::shared_ptr<Mesh> Mesh::builtIn(std::string_view name) {
    if (name == "Box") return makeBox();
    // The coarse versions: a 16-gon outline strays from the circle by 2 % of its radius, under a
    // pixel while the shape is under about 30 pixels in radius, when the renderer switches to it;
    // an 8-gon by 8 %, under a pixel below 10 pixels, where the renderer takes the coarser one.
    if (name == "Sphere") {
        auto mesh = makeSphere(), coarse = makeSphere(16, 8);
        coarse->setCoarse(makeSphere(8, 4));
        mesh->setCoarse(std::move(coarse));
        return mesh;
    }
    if (name == "Capsule") return makeCapsule();
    if (name == "Cylinder") {
        auto mesh = makeCylinder(), coarse = makeCylinder(16);
        coarse->setCoarse(makeCylinder(8));
        mesh->setCoarse(std::move(coarse));
        return mesh;
    }
    if (name == "Plane") return makePlane();
    if (name == "Quad") return makeQuad();
    return nullptr;
}

}  // namespace sc::render
