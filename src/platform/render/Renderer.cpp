#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/render/Components.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderScene.h"
#include "platform/render/Shaders.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/Window.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace sc::render {

// ---- Shader programs -----------------------------------------------------------------------------------

namespace detail {

class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (id_) glDeleteProgram(id_);
    }

    // Compiles and links `header` + `defines` + each source; false with the driver's message.
    bool build(const std::string& what, const std::string& header, const std::string& defines, const std::string& vertex,
               const std::string& fragment, std::string* error) {
        const GLuint vs = compile(GL_VERTEX_SHADER, what + " vertex shader", header + defines + vertex, error);
        if (!vs) return false;
        const GLuint fs = compile(GL_FRAGMENT_SHADER, what + " fragment shader", header + defines + fragment, error);
        if (!fs) {
            glDeleteShader(vs);
            return false;
        }
        id_ = glCreateProgram();
        glAttachShader(id_, vs);
        glAttachShader(id_, fs);
        glLinkProgram(id_);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id_, GL_LINK_STATUS, &ok);
        if (!ok) {
            if (error) *error = what + " program does not link: " + infoLog(id_, false);
            glDeleteProgram(id_);
            id_ = 0;
            return false;
        }
        // Texture units never change: main texture 0, shadow map 1, noise 2, normal map 3,
        // emission map 4, metallic-roughness map 5.
        glUseProgram(id_);
        set("u_mainTex", 0);
        set("u_shadowMap", 1);
        set("u_noiseTex", 2);
        set("u_normalTex", 3);
        set("u_emissionTex", 4);
        set("u_mrTex", 5);
        return true;
    }

    void use() const { glUseProgram(id_); }
    bool valid() const { return id_ != 0; }
    uint64_t frameStamp = 0;  // the last frame (and camera) whose uniforms it holds

    void set(const char* name, float v) { glUniform1f(loc(name), v); }
    void set(const char* name, int v) { glUniform1i(loc(name), v); }
    void set(const char* name, const Vec2& v) { glUniform2f(loc(name), v.x, v.y); }
    void set(const char* name, const Vec3& v) { glUniform3f(loc(name), v.x, v.y, v.z); }
    void set(const char* name, const Color& c) { glUniform4f(loc(name), c.r, c.g, c.b, c.a); }
    void set(const char* name, const Mat4& m) { glUniformMatrix4fv(loc(name), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(const char* name, const Vec4* v, int count) { glUniform4fv(loc(name), count, glm::value_ptr(*v)); }
    void set(const char* name, const Vec2* v, int count) { glUniform2fv(loc(name), count, glm::value_ptr(*v)); }
    void set(const char* name, const float* v, int count) { glUniform1fv(loc(name), count, v); }

private:
    GLint loc(const char* name) {
        auto it = locations_.find(name);
        if (it == locations_.end()) it = locations_.emplace(name, glGetUniformLocation(id_, name)).first;
        return it->second;
    }

    static std::string infoLog(GLuint object, bool shader) {
        GLint length = 0;
        shader ? glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length) : glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
        std::string log(size_t(std::max(length, 1)), '\0');
        shader ? glGetShaderInfoLog(object, length, nullptr, log.data()) : glGetProgramInfoLog(object, length, nullptr, log.data());
        return log.c_str();
    }

    static GLuint compile(GLenum type, const std::string& what, const std::string& source, std::string* error) {
        const GLuint s = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            if (error) *error = what + " does not compile: " + infoLog(s, true);
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace detail

namespace {

using detail::Program;

// ---- What goes to the GPU ------------------------------------------------------------------------------

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Vec4 tangent;
};

// Per-instance data, read by the vertex shader as attributes 4..12.
struct Instance {
    float model[16];
    float normal[9];
    float tint[4];
    float receiveShadows;
};

constexpr GLuint kModelAttrib = 4, kNormalMatAttrib = 8, kTintAttrib = 11, kReceiveAttrib = 12;
constexpr GLuint kJointsAttrib = 13, kWeightsAttrib = 14;

// Per-vertex skinning data of skinned meshes, in a buffer of their own.
struct SkinVertex {
    Vec4 joints;
    Vec4 weights;
};

struct GpuMesh {
    std::weak_ptr<const Mesh> source;  // expired: the mesh is gone (and its address may be reused)
    uint64_t version = 0;
    bool valid = false;
    GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
    // Sub-mesh index ranges in the GPU's index buffer, base vertex already added (ES 3.0 has no
    // base-vertex draws).
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // (first index, index count)
    // Index of the extra last range that spans every sub-mesh (they lie one after another): the
    // shadow pass, which has no materials, draws a mesh of many sub-meshes with one call.
    uint32_t whole = 0;
    GLuint skinBuffer = 0;                              // joints and weights, for skinned meshes

    void release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
        if (skinBuffer) glDeleteBuffers(1, &skinBuffer);
        vao = vertexBuffer = indexBuffer = skinBuffer = 0;
    }
};

struct GpuTexture {
    std::weak_ptr<const Texture> source;
    GLuint id = 0;
    float anisotropy = 1;  // samples along the steepest direction, 1 = trilinear only
};

// Bounding-sphere radii, in pixels on the screen or texels in the shadow map, under which a mesh is
// drawn with its coarse version and with the coarse version's own coarser one. Each level merges
// what lies within a pixel or two there (see Mesh::coarse and the model reader).
constexpr float kCoarseBelow = 30;
constexpr float kCoarserBelow = 10;

// One sub-mesh of one renderer, this frame.
struct DrawItem {
    GpuMesh* mesh;
    GpuMesh* coarse;   // the mesh's coarse version, or null
    GpuMesh* coarser;  // the coarse version's own coarse version, or null
    uint32_t subMesh;
    const Material* material;
    Mat4 model;
    Color tint;
    Vec3 center;  // world bounding sphere
    float radius;
    bool castShadows;
    bool receiveShadows;
    bool mirrored;             // an odd number of negative scales: its triangles wind the other way
    uint32_t program = 0;      // the mesh shader variant (ProgramKey) this frame's options give it
    float distance2 = 0;       // square metres from the camera being drawn
    GpuMesh* drawn = nullptr;  // what the pass being built draws: mesh or coarse
    int32_t joints = -1;       // first row of its joint matrices in the frame's joint rows; -1 unskinned
    int32_t jointCount = 0;
    // What the shadow pass draws of it: its sub-mesh; kWholeMesh (the drawn mesh's whole range,
    // GpuMesh::whole) for the first sub-mesh of a renderer whose sub-meshes all cast; kNoShadowDraw
    // for the others of that renderer, which the whole range already holds.
    uint32_t shadowSubMesh = 0;
};
constexpr uint32_t kNoShadowDraw = UINT32_MAX;
constexpr uint32_t kWholeMesh = UINT32_MAX - 1;

}  // namespace

// Instances [first, first + count) of the frame's instance buffer, drawn with one call.
struct detail::Batch {
    GpuMesh* mesh;
    uint32_t subMesh;
    const Material* material;  // null for the shadow pass
    bool mirrored;
    uint32_t program;
    size_t first;
    int count;
    float nearest2;       // square metres from the camera to its nearest instance
    int32_t joints = -1;  // a skinned mesh's joint rows (one instance a batch), or -1
    int32_t jointCount = 0;
};

namespace {

using detail::Batch;

// Which mesh shader variant draws a surface: its kind and what its pixels pay for.
enum MeshKind : uint32_t { kLitKind = 0,
                           kUnlitKind = 1,
                           kAuraKind = 2,
                           kOutlineKind = 3 };
constexpr uint32_t kSkinnedBit = 256;
constexpr uint32_t kFresnelBit = 4096;
struct ProgramKey {
    uint32_t kind = kLitKind;
    bool textured = false;
    int shadowTaps = 0;  // 0, 1 or 4
    bool vertexLight = false;
    bool skinned = false;
    bool normalMap = false;
    bool emissionMap = false;
    bool mrMap = false;
    bool fresnel = false;  // an unlit surface whose colour and opacity turn with the view angle

    uint32_t packed() const {
        return kind | (textured ? 4u : 0u) | (uint32_t(shadowTaps) << 3) | (vertexLight ? 128u : 0u) |
               (skinned ? kSkinnedBit : 0u) | (normalMap ? 512u : 0u) | (emissionMap ? 1024u : 0u) | (mrMap ? 2048u : 0u) |
               (fresnel ? kFresnelBit : 0u);
    }
    static ProgramKey unpack(uint32_t k) {
        return {k & 3u, (k & 4u) != 0, int((k >> 3) & 15u), (k & 128u) != 0,
                (k & kSkinnedBit) != 0, (k & 512u) != 0, (k & 1024u) != 0, (k & 2048u) != 0, (k & kFresnelBit) != 0};
    }
    std::string defines() const {
        static const char* const kinds[] = {"#define LIT\n", "", "#define AURA\n", "#define OUTLINE\n"};
        std::string d = kinds[kind];
        if (textured) d += "#define TEXTURED\n";
        if (shadowTaps > 0) d += "#define SHADOW_TAPS " + std::to_string(shadowTaps) + "\n";
        if (vertexLight) d += "#define VERTEX_LIGHT\n";
        if (skinned) d += "#define SKINNED\n";
        if (normalMap) d += "#define NORMAL_MAP\n";
        if (emissionMap) d += "#define EMISSION_MAP\n";
        if (mrMap) d += "#define MR_MAP\n";
        if (fresnel) d += "#define FRESNEL\n";
        return d;
    }
    std::string name() const {
        static const char* const kinds[] = {"lit", "unlit", "aura", "aura outline"};
        std::string n = kinds[kind];
        if (textured) n += " textured";
        if (shadowTaps > 0) n += " with " + std::to_string(shadowTaps) + " shadow taps";
        if (vertexLight) n += " lit per vertex";
        if (skinned) n += " skinned";
        if (normalMap) n += " normal-mapped";
        if (emissionMap) n += " with an emission map";
        if (mrMap) n += " with a metallic-roughness map";
        if (fresnel) n += " fresnel";
        return n;
    }
};

// This thread's CPU time, added to `total` when the scope ends: the renderer's own work, with no
// GL call inside (the driver's time is not the game's).
class CpuScope {
public:
    explicit CpuScope(double& total) : total_(total), start_(now()) {}
    ~CpuScope() { total_ += now() - start_; }
    CpuScope(const CpuScope&) = delete;
    CpuScope& operator=(const CpuScope&) = delete;

private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double& total_;
    double start_;
};

// One line's or trail's strip in the frame's ribbon vertices, drawn with one call.
struct RibbonDraw {
    size_t first;
    size_t count;
    const Material* material;  // null: the colours alone, alpha-blended
    float uOffset;             // added to u: the texture's scroll now, in repeats (0..1)
    float distance2;           // square metres from the camera to the strip's middle
};

// The six planes of a view-projection (OpenGL clip space), for sphere tests.
struct Frustum {
    explicit Frustum(const Mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool touches(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
    Vec4 planes[6];
};

// OpenGL's view space looks along −Z; ours along +Z.
Mat4 viewFrom(const Vec3& position, const Quat& rotation) {
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(glm::translate(Mat4(1), position) * glm::mat4_cast(rotation));
}

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// ---- GPU state -----------------------------------------------------------------------------------------

struct Renderer::Gpu {
    std::string header;  // the context's #version and precision lines
    // Mesh shader variants by ProgramKey::packed(), compiled when first drawn with; a variant that
    // fails stays here invalid (its error logged once) and what needs it is not drawn.
    std::unordered_map<uint32_t, std::unique_ptr<Program>> meshPrograms;
    std::unique_ptr<Program> depth, depthSkinned, sky, line, particle;
    GLuint emptyVao = 0, lineVao = 0, lineBuffer = 0, instanceBuffer = 0;
    GLuint particleVao = 0, particleBuffer = 0, softDotTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    glm::ivec2 sceneSize{0, 0};
    GLuint whiteTexture = 0, noiseTexture = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    Material defaultMaterial{"Default", "lit"};
    RenderSettings defaultSettings;  // for scenes without RenderSettings
    bool glErrorReported = false;
    uint64_t frameStamp = 0;  // counts cameras drawn: programs set their per-camera uniforms once each

    // Scratch of the frame, kept to avoid reallocating.
    std::vector<DrawItem> items;
    std::vector<DrawItem*> visible;
    // The transparent part of `visible` in runs drawn as units between the particle systems:
    // each item's run, and each run's nearest square distance (run 0 is the opaque part's).
    std::vector<uint32_t> itemRuns;
    std::vector<float> runNearest2;
    std::vector<Instance> instances;
    std::vector<Batch> batches;
    std::vector<RibbonPoint> ribbonPoints;
    std::vector<RibbonVertex> ribbonVertices;
    std::vector<RibbonDraw> ribbonDraws;
    std::vector<Vec4> jointRows;  // skinned renderers' joint matrices this frame, three rows each
    // The frame's particle systems with particles alive, their particles uploaded once for every
    // camera; `visibleParticles` are those in the camera's view, far to near.
    struct ParticleDraw {
        const ParticleSystem* system;
        size_t first;  // its first particle in the particle buffer
        int count;
        Vec3 centre;
        float radius;
        float distance2 = 0;
    };
    std::vector<ParticleDraw> particleDraws;
    std::vector<const ParticleDraw*> visibleParticles;

    ~Gpu() {
        meshPrograms.clear();
        depth.reset();
        depthSkinned.reset();
        sky.reset();
        line.reset();
        particle.reset();
        for (auto& [_, m] : meshes) m.release();
        for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
        GLuint vaos[] = {emptyVao, lineVao, particleVao};
        glDeleteVertexArrays(3, vaos);
        GLuint buffers[] = {lineBuffer, instanceBuffer, particleBuffer};
        glDeleteBuffers(3, buffers);
        GLuint tex[] = {shadowTexture, whiteTexture, noiseTexture, softDotTexture};
        glDeleteTextures(4, tex);
        glDeleteFramebuffers(1, &shadowFbo);
        releaseScene();
    }

    // Buffers, the built-in textures and the shadow map's frame buffer. No shader is compiled
    // here: each is compiled when something is first drawn with it.
    void init(const std::string& shaderHeader) {
        header = shaderHeader;
        glGenVertexArrays(1, &emptyVao);
        glGenBuffers(1, &instanceBuffer);
        glGenBuffers(1, &lineBuffer);
        glGenVertexArrays(1, &lineVao);
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), reinterpret_cast<void*>(offsetof(RibbonVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), reinterpret_cast<void*>(offsetof(RibbonVertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), reinterpret_cast<void*>(offsetof(RibbonVertex, uv)));
        glBindVertexArray(0);
        // Particles: three vec4 attributes a particle (pointed at each system's run when drawn).
        glGenBuffers(1, &particleBuffer);
        glGenVertexArrays(1, &particleVao);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        // The dot particles without a texture are drawn with: white, its alpha falling smoothly
        // from the centre to nothing at the edge.
        {
            constexpr int n = 64;
            std::vector<uint8_t> dot(size_t(n * n * 4), 255);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float dx = (float(x) + 0.5f) / n * 2 - 1, dy = (float(y) + 0.5f) / n * 2 - 1;
                    const float r = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
                    const float a = (1 - r) * (1 - r);
                    dot[size_t(y * n + x) * 4 + 3] = uint8_t(std::lround(a * 255));
                }
            softDotTexture = makeTexture(n, n, dot.data(), false);
        }

        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            GLfloat most = 1;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
            maxAnisotropy = std::clamp(most, 1.0f, 4.0f);
        }
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture = makeTexture(1, 1, white, true);
        const auto noise = Texture::builtIn("Noise");
        noiseTexture = makeTexture(noise->width(), noise->height(), noise->pixels().data(), true);

        glGenFramebuffers(1, &shadowFbo);
        resizeShadowMap(1);  // a valid depth texture to bind even while shadows are off
    }

    // ---- Shader programs ----
    // Null when it does not build; `error` gets the reason the first time.
    Program* meshProgram(uint32_t packed, std::string* error) {
        auto it = meshPrograms.find(packed);
        if (it == meshPrograms.end()) {
            const ProgramKey key = ProgramKey::unpack(packed);
            auto p = std::make_unique<Program>();
            p->build(key.name(), header, key.defines(), std::string(shaders::kSkinning) + shaders::kMeshVertex,
                     shaders::kMeshFragment, error);
            it = meshPrograms.emplace(packed, std::move(p)).first;
        }
        return it->second->valid() ? it->second.get() : nullptr;
    }
    Program* fixedProgram(std::unique_ptr<Program>& slot, const char* what, const std::string& vertex, const char* fragment,
                          std::string* error, const char* defines = "") {
        if (!slot) {
            slot = std::make_unique<Program>();
            slot->build(what, header, defines, vertex, fragment, error);
        }
        return slot->valid() ? slot.get() : nullptr;
    }
    Program* depthProgram(std::string* e) { return fixedProgram(depth, "shadow", shaders::kDepthVertex, shaders::kDepthFragment, e); }
    Program* depthSkinnedProgram(std::string* e) {
        return fixedProgram(depthSkinned, "skinned shadow", std::string(shaders::kSkinning) + shaders::kDepthVertex,
                            shaders::kDepthFragment, e, "#define SKINNED\n");
    }
    Program* skyProgram(std::string* e) { return fixedProgram(sky, "sky", shaders::kSkyVertex, shaders::kSkyFragment, e); }
    Program* lineProgram(std::string* e) { return fixedProgram(line, "line", shaders::kLineVertex, shaders::kLineFragment, e); }
    Program* particleProgram(std::string* e) {
        return fixedProgram(particle, "particle", shaders::kParticleVertex, shaders::kParticleFragment, e);
    }

    // ---- World matrices ----
    // Transform::localToWorld() walks up to the root for every object; a city's thousands of
    // meshes share a few hundred parents, so the parents' matrices are kept for the frame.
    std::unordered_map<const Transform*, Mat4> parentMatrices;

    static Mat4 localMatrix(const Transform& t) {
        Mat4 m = glm::mat4_cast(t.localRotation());
        m[0] *= t.localScale().x;
        m[1] *= t.localScale().y;
        m[2] *= t.localScale().z;
        m[3] = Vec4(t.localPosition(), 1);
        return m;
    }
    const Mat4& parentMatrix(const Transform& p) {
        auto it = parentMatrices.find(&p);
        if (it != parentMatrices.end()) return it->second;
        const Mat4 m = p.parent() ? parentMatrix(*p.parent()) * localMatrix(p) : localMatrix(p);
        return parentMatrices.emplace(&p, m).first->second;
    }
    // Siblings joined the scene together and mostly follow each other in the draw list: the last
    // parent's matrix is kept at hand.
    const Transform* lastParent = nullptr;
    Mat4 lastParentMatrix{1};
    Mat4 worldMatrix(const Transform& t) {
        const Transform* p = t.parent();
        if (!p) return localMatrix(t);
        if (p != lastParent) {
            lastParent = p;
            lastParentMatrix = parentMatrix(*p);
        }
        return lastParentMatrix * localMatrix(t);
    }

    // ---- Textures ----
    // The most a material's "_Anisotropy" may ask for: 4 where the context filters anisotropically
    // (nearly every phone GPU and desktop driver has the extension), 1 (trilinear) elsewhere.
    float maxAnisotropy = 1;

    static GLuint makeTexture(int w, int h, const uint8_t* rgba, bool repeat) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // The smaller levels are averaged here rather than by glGenerateMipmap: a software GL
        // builds a blit shader for that on first use, 55-65 ms at start-up for a 128² texture.
        std::vector<uint8_t> level(rgba, rgba + size_t(w) * size_t(h) * 4), next;
        for (int l = 1; w > 1 || h > 1; ++l) {
            const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
            next.assign(size_t(nw) * size_t(nh) * 4, 0);
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // A 2 × 2 box (an odd last row or column counts twice).
                        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        auto at = [&](int px, int py) { return int(level[(size_t(py) * size_t(w) + size_t(px)) * 4 + size_t(c)]); };
                        next[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(c)] =
                            uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                    }
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            level.swap(next);
            w = nw;
            h = nh;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return id;
    }

    // The texture's GL object, made on first use. `anisotropy` (a material's "_Anisotropy"; 0 or
    // 1: none) is set on it when it differs from what it has.
    GLuint textureFor(const TextureRef& t, Log& log, float anisotropy = 1) {
        if (!t) return whiteTexture;
        auto it = textures.find(t.get());
        if (it != textures.end() && it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            textures.erase(it);
            it = textures.end();
        }
        if (it == textures.end()) {
            const std::vector<uint8_t>& px = t->pixels();
            if (!t->error().empty()) log.warning("texture '" + t->name() + "' drawn grey: " + t->error());
            // Pixels come top row first; texture coordinates start at the bottom row.
            std::vector<uint8_t> flipped(px.size());
            const size_t row = size_t(t->width()) * 4;
            for (int y = 0; y < t->height(); ++y)
                std::copy_n(px.begin() + std::ptrdiff_t(size_t(y) * row), row,
                            flipped.begin() + std::ptrdiff_t(size_t(t->height() - 1 - y) * row));
            it = textures.emplace(t.get(), GpuTexture{t, makeTexture(t->width(), t->height(), flipped.data(), t->repeat)}).first;
        }
        const float want = std::clamp(anisotropy, 1.0f, maxAnisotropy);
        if (want != it->second.anisotropy) {
            it->second.anisotropy = want;
            glBindTexture(GL_TEXTURE_2D, it->second.id);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, want);
        }
        return it->second.id;
    }

    // ---- Meshes ----
    GpuMesh* meshFor(const MeshRef& mesh, Log& log) {
        auto it = meshes.find(mesh.get());
        if (it != meshes.end() && it->second.source.expired()) {
            it->second.release();
            meshes.erase(it);
            it = meshes.end();
        }
        if (it == meshes.end()) it = meshes.emplace(mesh.get(), GpuMesh{mesh, 0, false, 0, 0, 0, {}, 0}).first;
        GpuMesh& g = it->second;
        if (g.version != mesh->version()) upload(g, *mesh, log);
        return g.valid ? &g : nullptr;
    }

    void upload(GpuMesh& g, const Mesh& mesh, Log& log) {
        g.version = mesh.version();
        const std::string problem = mesh.validate();
        g.valid = problem.empty();
        if (!g.valid) {
            log.warning("mesh '" + mesh.name() + "' is not drawn: " + problem);
            return;
        }
        const size_t n = mesh.vertices().size();
        std::vector<MeshVertex> vertices(n);
        for (size_t i = 0; i < n; ++i) {
            vertices[i].position = mesh.vertices()[i];
            vertices[i].normal = mesh.normals().empty() ? Vec3(0, 1, 0) : mesh.normals()[i];
            vertices[i].uv = mesh.uv().empty() ? Vec2(0) : mesh.uv()[i];
            vertices[i].tangent = mesh.tangents().empty() ? Vec4(1, 0, 0, 1) : mesh.tangents()[i];
        }
        std::vector<uint32_t> indices;
        g.ranges.clear();
        for (const SubMesh& s : mesh.subMeshes()) {
            g.ranges.emplace_back(uint32_t(indices.size()), s.indexCount);
            for (uint32_t i = s.indexStart; i < s.indexStart + s.indexCount; ++i)
                indices.push_back(uint32_t(int64_t(mesh.indices()[i]) + s.baseVertex));
        }
        g.whole = uint32_t(g.ranges.size());
        g.ranges.emplace_back(0u, uint32_t(indices.size()));
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vertexBuffer);
            glGenBuffers(1, &g.indexBuffer);
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
        auto attrib = [](GLuint index, GLint size, size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offset));
        };
        attrib(0, 3, offsetof(MeshVertex, position));
        attrib(1, 3, offsetof(MeshVertex, normal));
        attrib(2, 2, offsetof(MeshVertex, uv));
        attrib(3, 4, offsetof(MeshVertex, tangent));
        for (GLuint a = kModelAttrib; a <= kReceiveAttrib; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        if (mesh.skinned()) {
            std::vector<SkinVertex> skin(n);
            for (size_t i = 0; i < n; ++i) skin[i] = SkinVertex{mesh.joints()[i], mesh.weights()[i]};
            if (!g.skinBuffer) glGenBuffers(1, &g.skinBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, g.skinBuffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(SkinVertex)), skin.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(kJointsAttrib);
            glVertexAttribPointer(kJointsAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), reinterpret_cast<void*>(offsetof(SkinVertex, joints)));
            glEnableVertexAttribArray(kWeightsAttrib);
            glVertexAttribPointer(kWeightsAttrib, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
        } else {
            glDisableVertexAttribArray(kJointsAttrib);
            glDisableVertexAttribArray(kWeightsAttrib);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
    }

    // Drops the GPU copies of meshes and textures nobody holds any more.
    void sweep() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                it->second.release();
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.source.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- Render targets ----
    void resizeShadowMap(int size) {
        if (size == shadowSize) return;
        shadowSize = size;
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The offscreen picture used when the render scale is not 1.
    GLuint sceneTarget(glm::ivec2 size) {
        if (size == sceneSize && sceneFbo) return sceneFbo;
        releaseScene();
        sceneSize = size;
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        return sceneFbo;
    }

    void releaseScene() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneSize = {0, 0};
    }

    // ---- Instances ----
    // `withNormals`: the normal matrix too (the shadow pass reads only positions).
    void addInstance(const DrawItem& item, bool withNormals) {
        Instance in;
        std::copy_n(glm::value_ptr(item.model), 16, in.model);
        if (withNormals) {
            const glm::mat3 m3(item.model);
            const glm::mat3 normalMatrix = std::abs(glm::determinant(m3)) > 1e-12f ? glm::transpose(glm::inverse(m3)) : m3;
            std::copy_n(glm::value_ptr(normalMatrix), 9, in.normal);
        } else {
            std::fill_n(in.normal, 9, 0.0f);
        }
        in.tint[0] = item.tint.r;
        in.tint[1] = item.tint.g;
        in.tint[2] = item.tint.b;
        in.tint[3] = item.tint.a;
        in.receiveShadows = item.receiveShadows ? 1.0f : 0.0f;
        instances.push_back(in);
    }

    void uploadInstances() {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // A fresh store each time: the driver need not wait for draws still reading the old one.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
    }

    // Points the mesh's instance attributes at instance `first` and draws `count` instances.
    void drawBatch(const Batch& b) {
        glBindVertexArray(b.mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t base = b.first * sizeof(Instance);
        auto ptr = [&](GLuint index, GLint size, size_t offset) {
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offset));
        };
        for (GLuint c = 0; c < 4; ++c) ptr(kModelAttrib + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
        for (GLuint c = 0; c < 3; ++c) ptr(kNormalMatAttrib + c, 3, offsetof(Instance, normal) + c * 3 * sizeof(float));
        ptr(kTintAttrib, 4, offsetof(Instance, tint));
        ptr(kReceiveAttrib, 1, offsetof(Instance, receiveShadows));
        const auto [first, count] = b.mesh->ranges[b.subMesh];
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(first) * sizeof(uint32_t)), b.count);
    }
};

// ---- Renderer --------------------------------------------------------------------------------------------

namespace {

struct ShadowView {
    Mat4 viewProj;
    float texel;  // metres one shadow-map texel covers
};

// An orthographic view along the light that holds the bounding sphere of the camera's view
// from its near plane to `distance` (the part of the view that gets shadows), moved in whole
// texels so shadows do not shimmer as the camera moves. A sphere keeps the map's size the same
// whichever way the camera turns, so the texel grid stays put too.
ShadowView fitShadow(const Camera& cam, const Vec3& lightDir, float distance, int mapSize) {
    const float nearPlane = std::max(cam.nearClip, 0.01f);
    const float farPlane = std::clamp(distance, nearPlane + 1.0f, std::max(cam.farClip, nearPlane + 1.0f));
    const float tanY = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const float tanX = tanY * cam.aspect();
    const Transform& t = cam.transform();
    // The smallest sphere through the slice's corners has its centre on the view axis: where the
    // near and far corners are equally far (or at the far plane's centre when that is closer).
    const float k2 = tanX * tanX + tanY * tanY;
    const float zc = std::min(farPlane, 0.5f * (nearPlane + farPlane) * (1.0f + k2));
    const float radius = std::ceil(std::max(std::sqrt(k2 * farPlane * farPlane + (farPlane - zc) * (farPlane - zc)),
                                            std::sqrt(k2 * nearPlane * nearPlane + (zc - nearPlane) * (zc - nearPlane))));
    Vec3 center = t.position() + t.rotation() * Vec3(0, 0, zc);

    const Quat rot = math::lookRotation(lightDir, std::abs(lightDir.y) > 0.99f ? math::kForward : math::kUp);
    const float texel = 2 * radius / float(mapSize);
    Vec3 local = glm::inverse(rot) * center;
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    center = rot * local;

    const float behind = radius + 200.0f;  // metres towards the light: tall casters outside the view
    const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, -behind, radius);
    return {proj * viewFrom(center, rot), texel};
}

}  // namespace

// What one frame draws with, and the camera being drawn.
struct Renderer::Frame {
    Log* log = nullptr;
    glm::ivec2 windowSize{0, 0};
    glm::ivec2 size{0, 0};  // of the 3D picture (the render scale applied)
    GLuint target = 0;      // its frame buffer: the window's (0) or the smaller picture's
    const Light* light = nullptr;
    const RenderSettings* settings = nullptr;
    Vec3 lightDir{0, -1, 0};
    Vec3 lightColor{0};
    bool shadowsOn = false;
    float time = 0;         // unscaled seconds
    double gameTime = 0;    // scaled seconds: what moves with the game (a beam's scrolling) stops in a pause

    // The camera being drawn.
    Mat4 view{1}, proj{1}, viewProj{1};
    Vec3 camPos{0};
    Mat4 shadowMatrix{1};
    float normalOffset = 0;
    size_t firstTransparent = 0;  // batches before it are opaque
};

Renderer::Renderer(Window& window) : window_(window), gpu_(std::make_unique<Gpu>()) {}

Renderer::~Renderer() = default;

void applyGraphicsQuality(RenderOptions& options, GraphicsQuality quality) {
    switch (quality) {
        case GraphicsQuality::Low:
            options.shadows = false;
            options.simpleLighting = true;
            options.renderScale = 0.75f;
            options.maxAnisotropy = 1.0f;
            options.surfaceMaps = false;
            break;
        case GraphicsQuality::Medium:
            options.shadows = true;
            options.simpleLighting = false;
            options.shadowMapSize = 1024;
            options.shadowTaps = 1;
            options.renderScale = 1.0f;
            options.maxAnisotropy = 1.0f;
            options.surfaceMaps = false;
            break;
        case GraphicsQuality::High:
            options.shadows = true;
            options.simpleLighting = false;
            options.shadowMapSize = 2048;
            options.shadowTaps = 4;
            options.renderScale = 1.0f;
            options.maxAnisotropy = 4.0f;
            options.surfaceMaps = true;
            break;
    }
}

std::unique_ptr<Renderer> Renderer::create(Window& window, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer(window));
    r->gpu_->init(window.shaderHeader());
    // The sky and the plain lit surface of the current quality draw almost every 3D frame; the
    // rest waits until first drawn with. Building these two here also proves the context
    // compiles our shaders at all.
    std::string why;
    if (!r->gpu_->skyProgram(&why) ||
        !r->gpu_->meshProgram(ProgramKey{kLitKind, false, 0, false}.packed(), &why)) {
        if (error) *error = why;
        return nullptr;
    }
    return r;
}

bool Renderer::compileAllShaders(std::string* error) {
    Gpu& g = *gpu_;
    std::string why;
    bool ok = g.depthProgram(&why) && g.depthSkinnedProgram(&why) && g.skyProgram(&why) && g.lineProgram(&why) &&
              g.particleProgram(&why);
    // Every kind, texture, shadow and lighting choice, skinned or not, with no material map or all
    // three (each map is a separate block of the shader: all together compile what each alone does).
    for (uint32_t kind : {kLitKind, kUnlitKind, kAuraKind, kOutlineKind})
        for (bool textured : {false, true})
            for (int taps : {0, 1, 4})
                for (bool vertexLight : {false, true})
                    for (bool skinned : {false, true})
                        for (bool maps : {false, true})
                            if (ok)
                                ok = g.meshProgram(ProgramKey{kind, textured, taps, vertexLight, skinned, maps, maps, maps}.packed(),
                                                   &why) != nullptr;
    for (bool textured : {false, true})
        for (bool skinned : {false, true})
            if (ok) ok = g.meshProgram(ProgramKey{kUnlitKind, textured, 0, false, skinned, false, true, false, true}.packed(), &why);
    if (!ok && error) *error = why;
    return ok;
}

// ---- The passes ------------------------------------------------------------------------------------------

// Which variant draws `m` with this frame's options. Unlit and outline surfaces have no lighting
// to vary.
static uint32_t programFor(const Material& m, const RenderOptions& o, bool shadowsOn) {
    ProgramKey k;
    switch (m.shaderKind()) {
        case ShaderKind::Lit: k.kind = kLitKind; break;
        case ShaderKind::Unlit: k.kind = kUnlitKind; break;
        case ShaderKind::Aura: k.kind = kAuraKind; break;
        case ShaderKind::Fresnel:
            k.kind = kUnlitKind;
            k.fresnel = true;
            break;
    }
    k.textured = m.mainTexture() != nullptr;
    k.emissionMap = m.getTexture("_EmissionMap") != nullptr;
    if (k.kind != kUnlitKind) {
        k.vertexLight = o.simpleLighting;
        k.shadowTaps = shadowsOn && !o.simpleLighting ? (o.shadowTaps >= 4 ? 4 : 1) : 0;
        // The maps that shape per-pixel light; per-vertex light has nothing for them to shape.
        const bool maps = o.surfaceMaps && !o.simpleLighting;
        k.normalMap = maps && m.getTexture("_BumpMap") != nullptr;
        k.mrMap = maps && m.getTexture("_MetallicGlossMap") != nullptr;
    }
    return k.packed();
}

void Renderer::gatherDrawList(World& world, Frame& f) {
    Gpu& g = *gpu_;
    g.items.clear();
    g.jointRows.clear();
    g.parentMatrices.clear();
    g.lastParent = nullptr;
    const RenderScene* scene = world.services().renderScene;
    if (!scene) return;
    // Most of a city shares a few meshes and the default material: the last answers are kept
    // rather than looked up again for each renderer.
    const Mesh* lastMesh = nullptr;
    GpuMesh* lastGpuMesh = nullptr;
    GpuMesh* lastCoarse = nullptr;
    GpuMesh* lastCoarser = nullptr;
    const Material* lastMaterial = nullptr;
    uint32_t lastProgram = 0;
    const std::vector<MeshRenderer*>& renderers = scene->meshRenderers();
    for (size_t k = 0; k < renderers.size(); ++k) {
        // The renderers lie all over memory: ask for the ones a few steps ahead early.
        if (k + 8 < renderers.size()) __builtin_prefetch(renderers[k + 8]);
        MeshRenderer* r = renderers[k];
        MeshFilter* filter = r->meshFilter();
        if (!filter || !filter->mesh || filter->mesh->subMeshCount() == 0) continue;
        if (filter->mesh.get() != lastMesh) {
            lastMesh = filter->mesh.get();
            lastGpuMesh = g.meshFor(filter->mesh, *f.log);
            const MeshRef& coarse = filter->mesh->coarse();
            const bool hasCoarse = coarse && coarse->subMeshCount() == filter->mesh->subMeshCount();
            // A coarse version no smaller than the mesh (a small part's first level) is drawn as
            // the mesh: one batch for both, one copy on the GPU.
            lastCoarse = !hasCoarse ? nullptr
                         : coarse->indices().size() < filter->mesh->indices().size() ? g.meshFor(coarse, *f.log)
                                                                                      : lastGpuMesh;
            const MeshRef& coarser = hasCoarse ? coarse->coarse() : MeshRef();
            lastCoarser = coarser && coarser->subMeshCount() == coarse->subMeshCount() ? g.meshFor(coarser, *f.log) : nullptr;
        }
        GpuMesh* gm = lastGpuMesh;
        if (!gm) continue;
        const Mat4 model = g.worldMatrix(r->transform());
        const glm::mat3 m3(model);
        // Bounding sphere around the exact world box of the mesh's bounds.
        const Bounds& b = filter->mesh->bounds();
        const glm::mat3 absM(glm::abs(m3[0]), glm::abs(m3[1]), glm::abs(m3[2]));
        const Vec3 center = Vec3(model * Vec4(b.center, 1));
        const float radius = glm::length(absM * b.extents);
        const bool mirrored = glm::determinant(m3) < 0;
        // A skinned renderer's joints, once for all its sub-meshes.
        int32_t joints = -1, jointCount = 0;
        if (const SkinnedMeshRenderer* skin = r->skinned();
            skin && filter->mesh->skinned() && !skin->bones.empty() && skin->bones.size() <= 64) {
            joints = int32_t(g.jointRows.size());
            jointCount = int32_t(skin->bones.size());
            skin->appendJointRows(g.jointRows);
        }
        // Sub-mesh i uses material i; without materials every sub-mesh uses the default.
        const size_t drawn = r->materials.empty() ? filter->mesh->subMeshCount()
                                                  : std::min(r->materials.size(), filter->mesh->subMeshCount());
        const size_t firstItem = g.items.size();
        bool allCast = drawn > 1 && drawn == filter->mesh->subMeshCount();
        for (size_t i = 0; i < drawn; ++i) {
            const Material* m = i < r->materials.size() && r->materials[i] ? r->materials[i].get() : &g.defaultMaterial;
            if (m != lastMaterial) {
                lastMaterial = m;
                lastProgram = programFor(*m, options_, f.shadowsOn);
            }
            // Skinned meshes have no coarse versions (a coarse copy carries no weights).
            g.items.push_back(DrawItem{gm, joints >= 0 ? nullptr : lastCoarse, joints >= 0 ? nullptr : lastCoarser,
                                       uint32_t(i), m, model, r->color, center, radius, r->castShadows,
                                       r->receiveShadows, mirrored,
                                       joints >= 0 ? lastProgram | kSkinnedBit : lastProgram, 0, gm, joints, jointCount,
                                       uint32_t(i)});
            allCast = allCast && !m->transparent();
        }
        if (allCast) {
            g.items[firstItem].shadowSubMesh = kWholeMesh;
            for (size_t i = firstItem + 1; i < g.items.size(); ++i) g.items[i].shadowSubMesh = kNoShadowDraw;
        }
    }
}

void Renderer::shadowPass(Frame& f, const Camera& cam) {
    Gpu& g = *gpu_;
    f.shadowMatrix = Mat4(1);
    f.normalOffset = 0;
    if (!f.shadowsOn) return;
    std::string error;
    Program* depth = g.depthProgram(&error);
    if (!depth) {
        if (!error.empty()) f.log->error(error);
        return;
    }
    g.resizeShadowMap(std::clamp(options_.shadowMapSize, 256, 8192));
    ShadowView sv;
    {
        CpuScope cpu(stats_.cpuSeconds);
        sv = fitShadow(cam, f.lightDir, options_.shadowDistance, g.shadowSize);
        const Frustum lightFrustum(sv.viewProj);
        // A caster under kCoarserBelow texels in radius, or as small on the screen as the camera
        // draws it, is drawn with its coarser version: its shadow needs no more detail than it has.
        const float coarserRadius = kCoarserBelow * sv.texel;
        const float pixelsPerMetre = float(f.size.y) * 0.5f * f.proj[1][1];
        g.visible.clear();
        for (DrawItem& it : g.items)
            // Transparent surfaces would cast solid shadows; they cast none.
            if (it.castShadows && it.shadowSubMesh != kNoShadowDraw && !it.material->transparent() &&
                lightFrustum.touches(it.center, it.radius)) {
                const float r = it.radius * pixelsPerMetre;
                const bool small = it.radius < coarserRadius ||
                                   r * r < kCoarserBelow * kCoarserBelow * glm::distance2(it.center, f.camPos);
                // At least the coarse version: a shadow texel is centimetres wide at best.
                it.drawn = it.coarser && small ? it.coarser : it.coarse ? it.coarse : it.mesh;
                g.visible.push_back(&it);
            }
        std::sort(g.visible.begin(), g.visible.end(), [](const DrawItem* a, const DrawItem* b) {
            if (a->joints != b->joints) return a->joints < b->joints;
            return a->drawn != b->drawn ? a->drawn < b->drawn : a->shadowSubMesh < b->shadowSubMesh;
        });
        g.instances.clear();
        g.batches.clear();
        for (const DrawItem* it : g.visible) {
            const uint32_t sub = it->shadowSubMesh == kWholeMesh ? it->drawn->whole : it->shadowSubMesh;
            if (g.batches.empty() || g.batches.back().mesh != it->drawn || g.batches.back().subMesh != sub ||
                g.batches.back().joints != it->joints)
                g.batches.push_back(Batch{it->drawn, sub, nullptr, false, 0, g.instances.size(), 0, 0,
                                          it->joints, it->jointCount});
            g.addInstance(*it, false);
            ++g.batches.back().count;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // single-sided surfaces (planes, quads) cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    if (!g.instances.empty()) {
        g.uploadInstances();
        depth->use();
        depth->set("u_viewProj", sv.viewProj);
        Program* current = depth;
        for (const Batch& b : g.batches) {
            if (b.joints >= 0) {
                // Skinned casters come last (sorted by their joints): the skinned variant from here on.
                if (current == depth) {
                    current = g.depthSkinnedProgram(&error);
                    if (!current) {
                        if (!error.empty()) f.log->error(error);
                        break;
                    }
                    current->use();
                    current->set("u_viewProj", sv.viewProj);
                }
                current->set("u_joints", &g.jointRows[size_t(b.joints)], b.jointCount * 3);
            }
            g.drawBatch(b);
            ++stats_.drawCalls;
            ++stats_.shadowDrawCalls;
            stats_.shadowTriangles += int64_t(b.mesh->ranges[b.subMesh].second / 3) * b.count;
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    const Mat4 toTexture = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
    f.shadowMatrix = toTexture * sv.viewProj;
    f.normalOffset = sv.texel * 1.5f;
}

void Renderer::beginCamera(Frame& f, const Camera& cam, bool firstCamera) {
    glBindFramebuffer(GL_FRAMEBUFFER, f.target);
    glViewport(0, 0, f.size.x, f.size.y);
    glDepthMask(GL_TRUE);
    // A sky camera clears its colour too though the sky covers it: a full clear is the cheap
    // start of a frame on tiled phone GPUs.
    if (cam.clearFlags != CameraClearFlags::DepthOnly || firstCamera) {
        const Color c = cam.clearFlags == CameraClearFlags::SolidColor ? cam.clearColor : Color{0, 0, 0, 1};
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void Renderer::buildViewBatches(Frame& f) {
    Gpu& g = *gpu_;
    cullParticles(f);  // the transparent surfaces' order takes them in
    CpuScope cpu(stats_.cpuSeconds);
    const Frustum frustum(f.viewProj);
    // Pixels a metre covers one metre in front of the camera: a mesh whose bounding sphere is under
    // kCoarseBelow pixels in radius is drawn with its coarse version, under kCoarserBelow with
    // the coarser one.
    const float pixelsPerMetre = float(f.size.y) * 0.5f * f.proj[1][1];
    g.visible.clear();
    for (DrawItem& it : g.items)
        if (frustum.touches(it.center, it.radius)) {
            it.distance2 = glm::distance2(it.center, f.camPos);
            const float r = it.radius * pixelsPerMetre;
            it.drawn = it.coarser && r * r < kCoarserBelow * kCoarserBelow * it.distance2 ? it.coarser
                       : it.coarse && r * r < kCoarseBelow * kCoarseBelow * it.distance2 ? it.coarse
                                                                                        : it.mesh;
            g.visible.push_back(&it);
        }
    auto opaqueEnd = std::stable_partition(g.visible.begin(), g.visible.end(),
                                           [](const DrawItem* it) { return !it->material->transparent(); });
    // What one instanced call can draw together: variant, material, mesh and winding.
    const auto byBatch = [](const DrawItem* a, const DrawItem* b) {
        if (a->program != b->program) return a->program < b->program;
        if (a->material != b->material) return a->material < b->material;
        if (a->drawn != b->drawn) return a->drawn < b->drawn;
        if (a->subMesh != b->subMesh) return a->subMesh < b->subMesh;
        if (a->mirrored != b->mirrored) return a->mirrored < b->mirrored;
        return a->joints < b->joints;
    };
    // Opaque: grouped into instanced batches, each batch's instances near to far; the batches are
    // then drawn by their nearest instance, so the depth test rejects most hidden pixels before
    // they are shaded.
    std::sort(g.visible.begin(), opaqueEnd, [&](const DrawItem* a, const DrawItem* b) {
        if (byBatch(a, b)) return true;
        if (byBatch(b, a)) return false;
        return a->distance2 < b->distance2;
    });
    // Transparent: far to near, the particle systems placed in the same order by their centres.
    // Added light needs no order among itself, so a run of additive surfaces with no alpha-blended
    // surface and no particle system between them is grouped into batches too (the wave's dozens
    // of arcs are one call); the run is drawn as a unit at its nearest distance. An alpha-blended
    // surface is a run of its own, one call.
    std::sort(opaqueEnd, g.visible.end(), [](const DrawItem* a, const DrawItem* b) { return a->distance2 > b->distance2; });
    const auto additive = [](const DrawItem* it) { return it->material->blend() == BlendMode::Additive; };
    const size_t opaqueCount = size_t(opaqueEnd - g.visible.begin());
    g.itemRuns.assign(g.visible.size(), 0);
    g.runNearest2.assign(1, 0.0f);
    // Particle systems drawn before a surface at square distance d2: those farther than it.
    size_t particlesBefore = 0;
    auto particlesFartherThan = [&](size_t from, float d2) {
        while (from < g.visibleParticles.size() && g.visibleParticles[from]->distance2 > d2) ++from;
        return from;
    };
    for (size_t i = opaqueCount; i < g.visible.size();) {
        particlesBefore = particlesFartherThan(particlesBefore, g.visible[i]->distance2);
        size_t end = i + 1;
        if (additive(g.visible[i])) {
            while (end < g.visible.size() && additive(g.visible[end]) &&
                   particlesFartherThan(particlesBefore, g.visible[end]->distance2) == particlesBefore)
                ++end;
            std::stable_sort(g.visible.begin() + std::ptrdiff_t(i), g.visible.begin() + std::ptrdiff_t(end), byBatch);
        }
        const uint32_t run = uint32_t(g.runNearest2.size());
        float nearest2 = g.visible[i]->distance2;
        for (size_t k = i; k < end; ++k) {
            g.itemRuns[k] = run;
            nearest2 = std::min(nearest2, g.visible[k]->distance2);
        }
        g.runNearest2.push_back(nearest2);
        i = end;
    }
    g.instances.clear();
    g.batches.clear();
    uint32_t lastRun = 0;
    for (size_t i = 0; i < g.visible.size(); ++i) {
        const DrawItem* it = g.visible[i];
        const Batch* last = g.batches.empty() ? nullptr : &g.batches.back();
        const uint32_t run = g.itemRuns[i];
        if (!last || run != lastRun || last->mesh != it->drawn || last->subMesh != it->subMesh ||
            last->material != it->material || last->mirrored != it->mirrored || last->program != it->program ||
            last->joints != it->joints)
            g.batches.push_back(Batch{it->drawn, it->subMesh, it->material, it->mirrored, it->program,
                                      g.instances.size(), 0, run ? g.runNearest2[run] : it->distance2, it->joints,
                                      it->jointCount});
        lastRun = run;
        g.addInstance(*it, true);
        ++g.batches.back().count;
    }
    f.firstTransparent = 0;
    while (f.firstTransparent < g.batches.size() && !g.batches[f.firstTransparent].material->transparent())
        ++f.firstTransparent;
    std::stable_sort(g.batches.begin(), g.batches.begin() + std::ptrdiff_t(f.firstTransparent),
                     [](const Batch& a, const Batch& b) { return a.nearest2 < b.nearest2; });
}

Program* Renderer::useMeshProgram(Frame& f, uint32_t packed) {
    Gpu& g = *gpu_;
    std::string error;
    Program* p = g.meshProgram(packed, &error);
    if (!p) {
        if (!error.empty()) f.log->error(error);
        return nullptr;
    }
    p->use();
    if (p->frameStamp != g.frameStamp) {
        p->frameStamp = g.frameStamp;
        const RenderSettings& s = *f.settings;
        p->set("u_viewProj", f.viewProj);
        p->set("u_cameraPos", f.camPos);
        p->set("u_shadowMatrix", f.shadowMatrix);
        p->set("u_normalOffset", f.normalOffset);
        p->set("u_lightDir", f.lightDir);
        p->set("u_lightColor", f.lightColor);
        p->set("u_ambientSky", rgb(s.ambient));
        p->set("u_ambientGround", rgb(s.ambient) * 0.6f);
        p->set("u_shadowStrength", f.shadowsOn ? std::clamp(f.light->shadowStrength, 0.0f, 1.0f) : 0.0f);
        p->set("u_shadowTexel", Vec2(1.0f / float(g.shadowSize)));
        p->set("u_fogColor", rgb(s.fogColor));
        p->set("u_fog", Vec3(s.fogStart, s.fogEnd, s.fog ? 1.0f : 0.0f));
        p->set("u_time", f.time);
        // Seconds of game time within the hour: the fresnel pulse's sine keeps its precision in float.
        p->set("u_gameTime", float(std::fmod(f.gameTime, 3600.0)));
    }
    return p;
}

void Renderer::drawBatch(const Batch& b) {
    glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    gpu_->drawBatch(b);
    ++stats_.drawCalls;
    stats_.instances += b.count;
    stats_.triangles += int64_t(b.mesh->ranges[b.subMesh].second / 3) * b.count;
}

void Renderer::meshPass(Frame& f, size_t begin, size_t end) {
    Gpu& g = *gpu_;
    const Material* current = nullptr;
    uint32_t currentProgram = UINT32_MAX;
    Program* p = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const Batch& b = g.batches[i];
        if (b.program != currentProgram) {
            p = useMeshProgram(f, b.program);
            currentProgram = b.program;
            current = nullptr;
        }
        if (!p) continue;
        const Material& m = *b.material;
        if (&m != current) {
            current = &m;
            p->set("u_color", m.color());
            p->set("u_emission", rgb(m.getColor("_EmissionColor")));
            p->set("u_specular", m.getFloat("_Specular"));
            p->set("u_shininess", m.getFloat("_Shininess"));
            const ProgramKey key = ProgramKey::unpack(b.program);
            if (key.textured || key.normalMap || key.emissionMap || key.mrMap)
                p->set("u_tileSize", Vec2(m.getFloat("_TileWidth"), m.getFloat("_TileHeight")));
            if (key.textured) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, g.textureFor(m.mainTexture(), *f.log,
                                                          std::min(m.getFloat("_Anisotropy"), options_.maxAnisotropy)));
            }
            if (key.normalMap) {
                p->set("u_normalScale", m.hasFloat("_BumpScale") ? m.getFloat("_BumpScale") : 1.0f);
                glActiveTexture(GL_TEXTURE3);
                glBindTexture(GL_TEXTURE_2D, g.textureFor(m.getTexture("_BumpMap"), *f.log));
            }
            if (key.emissionMap) {
                glActiveTexture(GL_TEXTURE4);
                glBindTexture(GL_TEXTURE_2D, g.textureFor(m.getTexture("_EmissionMap"), *f.log));
            }
            if (key.mrMap) {
                p->set("u_metallic", m.getFloat("_Metallic"));
                p->set("u_roughness", 1.0f - m.getFloat("_Glossiness"));
                glActiveTexture(GL_TEXTURE5);
                glBindTexture(GL_TEXTURE_2D, g.textureFor(m.getTexture("_MetallicGlossMap"), *f.log));
            }
            if (m.shaderKind() == ShaderKind::Fresnel) {
                p->set("u_rimColor", m.getColor("_ColorR"));
                p->set("u_rimPower", m.getFloat("_RimPower"));
                p->set("u_pulse", Vec3(m.getFloat("_PulseSpeed"), m.getFloat("_PulseAmount"), m.getFloat("_PulseGrow")));
            }
            if (m.shaderKind() == ShaderKind::Aura) {
                p->set("u_rimColor", m.getColor("_ColorR"));
                p->set("u_edge", m.getFloat("_Edge"));
                p->set("u_rimPower", m.getFloat("_RimPower"));
                p->set("u_brightness", m.getFloat("_Brightness"));
            }
            if (m.doubleSided()) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE);
            if (m.transparent()) {
                const bool additive = m.blend() == BlendMode::Additive;
                glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                // Fog fades added light away to nothing; fogging it towards the fog's colour
                // would add that colour and make distant glows brighter, not fainter.
                p->set("u_fogColor", additive ? Vec3(0) : rgb(f.settings->fogColor));
            }
        }
        if (b.joints >= 0) p->set("u_joints", &g.jointRows[size_t(b.joints)], b.jointCount * 3);
        drawBatch(b);
    }
}

void Renderer::opaquePass(Frame& f) {
    Gpu& g = *gpu_;
    if (!g.instances.empty()) g.uploadInstances();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.noiseTexture);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    meshPass(f, 0, f.firstTransparent);
}

void Renderer::skyPass(Frame& f, const Camera& cam) {
    if (cam.clearFlags != CameraClearFlags::Skybox) return;
    std::string error;
    Program* sky = gpu_->skyProgram(&error);
    if (!sky) {
        if (!error.empty()) f.log->error(error);
        return;
    }
    // At the far plane behind everything: only pixels nothing opaque covered pass the depth test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const RenderSettings& s = *f.settings;
    sky->use();
    sky->set("u_invViewRotProj", glm::inverse(f.proj * Mat4(glm::mat3(f.view))));
    sky->set("u_top", rgb(s.skyTop));
    sky->set("u_horizon", rgb(s.skyHorizon));
    sky->set("u_ground", rgb(s.skyGround));
    sky->set("u_sunDir", -f.lightDir);
    sky->set("u_sunColor", f.lightColor);
    glBindVertexArray(gpu_->emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void Renderer::linePass(World& world, Frame& f) {
    Gpu& g = *gpu_;
    const RenderScene* scene = world.services().renderScene;
    if (!scene) return;
    {
        CpuScope cpu(stats_.cpuSeconds);
        g.ribbonVertices.clear();
        g.ribbonDraws.clear();
        const Frustum frustum(f.viewProj);
        // One strip: culled by the box round its points, kept as one draw.
        auto add = [&](const Material* material, float scrollSpeed) {
            if (g.ribbonPoints.size() < 2) return;
            Vec3 lo = g.ribbonPoints.front().position, hi = lo;
            float widest = 0;
            for (const RibbonPoint& p : g.ribbonPoints) {
                lo = glm::min(lo, p.position);
                hi = glm::max(hi, p.position);
                widest = std::max(widest, p.width);
            }
            const Vec3 centre = (lo + hi) * 0.5f;
            if (!frustum.touches(centre, glm::length(hi - lo) * 0.5f + widest)) return;
            const size_t first = g.ribbonVertices.size();
            appendRibbon(g.ribbonPoints, f.camPos, g.ribbonVertices);
            if (g.ribbonVertices.size() == first) return;
            // The scroll in whole repeats is dropped (in double) so that u stays small however long the game runs.
            const double scroll = double(scrollSpeed) * f.gameTime;
            g.ribbonDraws.push_back(RibbonDraw{first, g.ribbonVertices.size() - first, material,
                                               -float(scroll - std::floor(scroll)), glm::distance2(centre, f.camPos)});
        };
        for (const LineRenderer* lr : scene->lines()) {
            if (lr->width <= 0) continue;
            g.ribbonPoints.clear();
            lr->appendRibbonPoints(g.ribbonPoints);
            add(lr->material.get(), lr->scrollSpeed);
        }
        for (const TrailRenderer* tr : scene->trails()) {
            g.ribbonPoints.clear();
            tr->appendRibbonPoints(g.ribbonPoints);
            add(tr->material.get(), tr->scrollSpeed);
        }
        world.services().renderScene->dropFadedTrails(f.gameTime);
        for (const FadingTrail& ft : scene->fadingTrails()) {
            g.ribbonPoints.clear();
            ft.appendRibbonPoints(f.gameTime, g.ribbonPoints);
            add(ft.material.get(), ft.scrollSpeed);
        }
        // Far to near, for the alpha-blended ones (added light needs no order).
        std::stable_sort(g.ribbonDraws.begin(), g.ribbonDraws.end(),
                         [](const RibbonDraw& a, const RibbonDraw& b) { return a.distance2 > b.distance2; });
    }
    if (g.ribbonDraws.empty()) return;
    std::string error;
    Program* line = g.lineProgram(&error);
    if (!line) {
        if (!error.empty()) f.log->error(error);
        return;
    }
    const RenderSettings& s = *f.settings;
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    line->use();
    line->set("u_viewProj", f.viewProj);
    line->set("u_cameraPos", f.camPos);
    line->set("u_fog", Vec3(s.fogStart, s.fogEnd, s.fog ? 1.0f : 0.0f));
    glBindVertexArray(g.lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.ribbonVertices.size() * sizeof(RibbonVertex)), g.ribbonVertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const RibbonDraw& d : g.ribbonDraws) {
        const bool additive = d.material && d.material->blend() == BlendMode::Additive;
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        // Fog fades added light to nothing rather than towards the fog's colour.
        line->set("u_fogColor", additive ? Vec3(0) : rgb(s.fogColor));
        line->set("u_color", d.material ? d.material->color() : Color{1, 1, 1, 1});
        line->set("u_uOffset", d.uOffset);
        glBindTexture(GL_TEXTURE_2D, d.material ? g.textureFor(d.material->mainTexture(), *f.log) : g.whiteTexture);
        glDrawArrays(GL_TRIANGLES, GLint(d.first), GLsizei(d.count));
        ++stats_.drawCalls;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::outlinePass(Frame& f) {
    Gpu& g = *gpu_;
    // The aura's grown back faces, added on top as glow.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    Program* outline = nullptr;
    bool outlineSkinned = false;
    bool begun = false;
    for (const Batch& b : g.batches) {
        const Material& m = *b.material;
        if (m.shaderKind() != ShaderKind::Aura || m.getFloat("_Outline") <= 0) continue;
        const bool skinned = b.joints >= 0;
        if (!outline || skinned != outlineSkinned) {
            ProgramKey key{kOutlineKind};
            key.skinned = skinned;
            outline = useMeshProgram(f, key.packed());
            outlineSkinned = skinned;
            if (!outline) continue;
            if (!begun) {
                begun = true;
                glEnable(GL_CULL_FACE);
                glCullFace(GL_FRONT);
                glBlendFunc(GL_ONE, GL_ONE);
            }
        }
        if (skinned) outline->set("u_joints", &g.jointRows[size_t(b.joints)], b.jointCount * 3);
        outline->set("u_outline", m.getFloat("_Outline") * 0.1f);
        outline->set("u_outlineZ", m.getFloat("_OutlineZ"));
        outline->set("u_outlineColor", m.getColor("_Color2"));
        outline->set("u_noiseScale", m.getFloat("_Scale"));
        outline->set("u_noiseSpeed", Vec2(m.getFloat("_SpeedX"), m.getFloat("_SpeedY")));
        outline->set("u_opacity", m.getFloat("_Opacity"));
        outline->set("u_brightness", m.getFloat("_Brightness"));
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, m.getTexture("_NoiseTex") ? g.textureFor(m.getTexture("_NoiseTex"), *f.log) : g.noiseTexture);
        drawBatch(b);
    }
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, g.noiseTexture);
}

void Renderer::transparentPass(Frame& f) {
    Gpu& g = *gpu_;
    // Alpha and additive surfaces together, far to near (each material sets its blend function),
    // tested against the opaque depth but writing none: a glow never hides what lies behind it.
    // Particle systems go into the same order by their centres, between the meshes' batches.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    size_t batch = f.firstTransparent;
    for (size_t i = 0; i < g.visibleParticles.size(); ++i) {
        const float d2 = g.visibleParticles[i]->distance2;
        size_t farther = batch;
        while (farther < g.batches.size() && g.batches[farther].nearest2 >= d2) ++farther;
        meshPass(f, batch, farther);
        batch = farther;
        drawParticles(f, i);
    }
    meshPass(f, batch, g.batches.size());
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::gatherParticles(World& world) {
    Gpu& g = *gpu_;
    g.particleDraws.clear();
    const RenderScene* scene = world.services().renderScene;
    if (!scene) return;
    size_t total = 0;
    for (const ParticleSystem* ps : scene->particleSystems())
        if (ps->aliveCount() > 0) {
            Gpu::ParticleDraw d{ps, total, ps->aliveCount(), Vec3(0), 0};
            ps->worldBounds(d.centre, d.radius);
            g.particleDraws.push_back(d);
            total += size_t(d.count);
        }
    if (total == 0) return;
    // The birth records as they are: Particle is laid out as the shader's three vec4 attributes.
    static_assert(sizeof(Particle) == 12 * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, g.particleBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(Particle)), nullptr, GL_STREAM_DRAW);
    for (const Gpu::ParticleDraw& d : g.particleDraws)
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(d.first * sizeof(Particle)), GLsizeiptr(size_t(d.count) * sizeof(Particle)),
                        d.system->particles().data());
}

void Renderer::cullParticles(Frame& f) {
    Gpu& g = *gpu_;
    CpuScope cpu(stats_.cpuSeconds);
    g.visibleParticles.clear();
    const Frustum frustum(f.viewProj);
    for (Gpu::ParticleDraw& d : g.particleDraws)
        if (frustum.touches(d.centre, d.radius)) {
            d.distance2 = glm::distance2(d.centre, f.camPos);
            g.visibleParticles.push_back(&d);
        }
    std::stable_sort(g.visibleParticles.begin(), g.visibleParticles.end(),
                     [](const Gpu::ParticleDraw* a, const Gpu::ParticleDraw* b) { return a->distance2 > b->distance2; });
}

void Renderer::drawParticles(Frame& f, size_t visibleIndex) {
    Gpu& g = *gpu_;
    const Gpu::ParticleDraw& d = *g.visibleParticles[visibleIndex];
    const ParticleSystem& ps = *d.system;
    std::string error;
    Program* p = g.particleProgram(&error);
    if (!p) {
        if (!error.empty()) f.log->error(error);
        return;
    }
    p->use();
    if (p->frameStamp != g.frameStamp) {
        p->frameStamp = g.frameStamp;
        const RenderSettings& s = *f.settings;
        p->set("u_viewProj", f.viewProj);
        p->set("u_cameraPos", f.camPos);
        p->set("u_cameraUp", Vec3(f.view[0][1], f.view[1][1], f.view[2][1]));
        p->set("u_fog", Vec3(s.fogStart, s.fogEnd, s.fog ? 1.0f : 0.0f));
    }
    const bool additive = ps.blend == BlendMode::Additive;
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    p->set("u_fogColor", additive ? Vec3(0) : rgb(f.settings->fogColor));
    p->set("u_model", ps.space == ParticleSpace::Local ? ps.transform().localToWorld() : Mat4(1));
    p->set("u_time", float(ps.time()));
    p->set("u_gravity", ps.gravityVector());
    p->set("u_drag", std::max(ps.drag, 0.0f));
    p->set("u_stretch", std::max(ps.stretch, 0.0f));
    p->set("u_horizontal", ps.facing == ParticleFacing::Horizontal ? 1 : 0);
    p->set("u_color", ps.color);
    // Up to eight keys of each curve; more are dropped (the inspector shows them all).
    Vec2 sizeKeys[8];
    const int sizeCount = int(std::min<size_t>(ps.sizeOverLife.size(), 8));
    for (int i = 0; i < sizeCount; ++i) sizeKeys[i] = Vec2(ps.sizeOverLife[size_t(i)].time, ps.sizeOverLife[size_t(i)].value);
    p->set("u_sizeKeyCount", sizeCount);
    if (sizeCount > 0) p->set("u_sizeKeys", sizeKeys, sizeCount);
    float colorTimes[8];
    Vec4 colorKeys[8];
    const int colorCount = int(std::min<size_t>(ps.colorOverLife.size(), 8));
    for (int i = 0; i < colorCount; ++i) {
        const ParticleColorKey& k = ps.colorOverLife[size_t(i)];
        colorTimes[i] = k.time;
        colorKeys[i] = Vec4(k.color.r, k.color.g, k.color.b, k.color.a);
    }
    p->set("u_colorKeyCount", colorCount);
    if (colorCount > 0) {
        p->set("u_colorTimes", colorTimes, colorCount);
        p->set("u_colorKeys", colorKeys, colorCount);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, ps.texture ? g.textureFor(ps.texture, *f.log) : g.softDotTexture);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(g.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleBuffer);
    for (GLuint a = 0; a < 3; ++a)
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Particle),
                              reinterpret_cast<void*>(d.first * sizeof(Particle) + a * 4 * sizeof(float)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, d.count);
    ++stats_.drawCalls;
    ++stats_.particleSystems;
    stats_.particles += d.count;
}

void Renderer::present(const Frame& f) {
    // The smaller 3D picture, scaled up into the window.
    if (f.target != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, f.target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, f.size.x, f.size.y, 0, 0, f.windowSize.x, f.windowSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.windowSize.x, f.windowSize.y);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);  // OpenGL's default, for whoever draws next
}

void Renderer::renderCovered(World& world) {
    stats_ = {};
    const glm::ivec2 windowSize = window_.drawableSize();
    if (windowSize.x <= 0 || windowSize.y <= 0) return;  // minimised: render() leaves them too
    gpu_->sweep();                                       // what the scene let go of leaves the GPU as on a drawn frame
    if (const RenderScene* scene = world.services().renderScene)
        for (Camera* cam : scene->cameras()) cam->setPixelSize(windowSize);
}

void Renderer::render(World& world) {
    Gpu& g = *gpu_;
    stats_ = {};
    while (glGetError() != GL_NO_ERROR) {
    }  // errors left by others are not this frame's

    Frame f;
    f.log = &world.log();
    f.windowSize = window_.drawableSize();
    if (f.windowSize.x <= 0 || f.windowSize.y <= 0) return;  // minimised
    const float scale = std::clamp(options_.renderScale, 0.25f, 2.0f);
    f.size = glm::max(glm::ivec2(glm::round(Vec2(f.windowSize) * scale)), glm::ivec2(1));
    if (f.size == f.windowSize && g.sceneFbo) g.releaseScene();
    f.target = f.size != f.windowSize ? g.sceneTarget(f.size) : 0;
    g.sweep();

    std::vector<Camera*> cameras;
    {
        CpuScope cpu(stats_.cpuSeconds);
        const RenderScene* scene = world.services().renderScene;
        if (scene) {
            cameras = scene->cameras();
            std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
            f.light = scene->lights().empty() ? nullptr : scene->lights().front();
            f.settings = scene->settings().empty() ? nullptr : scene->settings().front();
        }
        if (!f.settings) f.settings = &g.defaultSettings;
        if (f.light) {
            f.lightDir = glm::normalize(f.light->transform().forward());
            f.lightColor = rgb(f.light->color) * f.light->intensity;
        }
        f.shadowsOn = options_.shadows && f.light && f.light->shadows && f.light->shadowStrength > 0;
        f.time = float(world.clock().unscaledTime);
        f.gameTime = world.clock().time;
        gatherDrawList(world, f);
    }
    gatherParticles(world);

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);

    if (cameras.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, f.target);
        glViewport(0, 0, f.size.x, f.size.y);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    bool firstCamera = true;
    for (Camera* cam : cameras) {
        cam->setPixelSize(f.windowSize);
        ++stats_.cameras;
        ++g.frameStamp;
        f.view = cam->viewMatrix();
        f.proj = cam->projectionMatrix();
        f.viewProj = f.proj * f.view;
        f.camPos = cam->transform().position();

        shadowPass(f, *cam);
        beginCamera(f, *cam, firstCamera);
        firstCamera = false;
        buildViewBatches(f);
        opaquePass(f);
        skyPass(f, *cam);
        linePass(world, f);
        outlinePass(f);
        transparentPass(f);
    }
    present(f);

    lastGlError_ = glGetError();
    if (lastGlError_ != GL_NO_ERROR && !g.glErrorReported) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", lastGlError_);
        f.log->warning(std::string("OpenGL error ") + code + " while drawing a frame");
        g.glErrorReported = true;
    }
}

}  // namespace sc::render
