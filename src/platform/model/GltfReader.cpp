// The glTF 2.0 reader: tinygltf parses the file (JSON, buffers, images) and this turns its
// records into our meshes, materials, textures, nodes, skins and clips, checking every index and
// byte range on the way so that a broken file is an error naming the file, never a crash.
// tinygltf and its stb_image stay inside this one file.

#include "platform/model/Model.h"

#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

// Images are decoded by our textures (Texture.cpp), so tinygltf has no decoder of its own.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE_WRITE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace sc::model {

namespace {

// Meshes of at least this many triangles (and no skin) get coarse versions for far away. A
// vehicle's wheel (160) is small on the screen nearly everywhere it is seen.
constexpr size_t kCoarseFrom = 48;

namespace fs = std::filesystem;

// Files a .gltf names (buffers, images) must lie in its own folder or below it: a model file
// from outside can then never read anything else on the machine.
struct FolderFs {
    // Model::load fills this with the model's parent folder and hands its address to the tinygltf
    // callbacks as `user`, so it has to live until parsing is done.
    fs::path folder;
};

bool insideFolder(const FolderFs& f, const std::string& path, std::string* why) {
    std::error_code ec;
    // Both paths are resolved before they are compared, so "..", "." and symbolic links cannot
    // disguise where a file really lies. weakly_canonical also accepts a path whose last parts do
    // not exist, which leaves a missing file to be reported by the read itself.
    const fs::path canon = fs::weakly_canonical(fs::path(path), ec);
    const fs::path base = fs::weakly_canonical(f.folder, ec);
    // The added slash makes the prefix end at a folder boundary: with the base "/m/car", the file
    // "/m/car/a.bin" matches but "/m/car2/a.bin" does not.
    const std::string c = canon.string(), b = base.string() + "/";
    if (ec || c.compare(0, b.size(), b) != 0) {
        if (why) *why = "'" + path + "' is outside the model's folder";
        return false;
    }
    return true;
}

// Existence is told as it is; reading a file outside the folder is what fails, with the reason.
bool fileExists(const std::string& path, void*) { return files::exists(path); }
// Paths are passed through unchanged: no "~" or environment variable in a model's file names is
// expanded.
std::string expandPath(const std::string& path, void*) { return path; }
// Serves both Model::load, for the model file itself, and tinygltf, for the buffers and images it
// names. The folder is checked before anything is opened. On failure `out` is left as it was and
// `err`, if given, is replaced by the reason.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    if (!insideFolder(*static_cast<FolderFs*>(user), path, err)) return false;
    std::string why;
    std::optional<std::vector<unsigned char>> bytes = files::read(path, &why);
    if (!bytes) {
        if (err) *err = "'" + path + "' " + why;
        return false;
    }
    *out = std::move(*bytes);
    return true;
}
bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "models are never written";
    return false;
}

// Images are kept encoded (the texture decodes them when the renderer first draws with them, so
// headless runs never do): the loader only stores the bytes. `model` is the model being read: an
// image in a buffer view is handed over as the view's bytes before anything checked that the view
// lies inside its buffer, so that is checked here.
bool keepEncoded(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void* model) {
    if (image->bufferView >= 0) {
        const auto& m = *static_cast<const tinygltf::Model*>(model);
        const tinygltf::BufferView& view = m.bufferViews[size_t(image->bufferView)];  // the loader checked both
        const tinygltf::Buffer& buffer = m.buffers[size_t(view.buffer)];
        // The length is compared with what remains after the offset, not added to it, because the
        // sum of two huge sizes could wrap around and look small. With 100 bytes in the buffer,
        // offset 90 and length 20, 20 > 10 is refused; the first test keeps the subtraction from
        // going below zero.
        if (view.byteOffset > buffer.data.size() || view.byteLength > buffer.data.size() - view.byteOffset) {
            if (err) {
                *err += "image " + std::to_string(index) + ": its buffer view (bytes " + std::to_string(view.byteOffset) +
                        " to " + std::to_string(view.byteOffset + view.byteLength) + ") lies outside its buffer of " +
                        std::to_string(buffer.data.size()) + " bytes";
            }
            return false;
        }
    }
    // A negative size stores no bytes, and readTextures then reports the image as having no data
    // if a texture uses it.
    image->image.assign(bytes, bytes + std::max(size, 0));
    // Marks the stored bytes as the encoded file rather than decoded pixels.
    image->as_is = true;
    return true;
}

// glTF is right-handed, our world left-handed: X is mirrored.
Vec3 mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }
// A mirror keeps the rotation axis's X part and turns its Y and Z parts over. A quarter turn about
// Y, (w, y) = (0.707, 0.707), becomes (0.707, -0.707), a quarter turn the other way, while a turn
// about X stays as it is.
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// Mirrors a point back into glTF's space, applies the matrix there and mirrors the result, so
// mirrored input gives mirrored output. A translation of (2, 0, 0) becomes (-2, 0, 0) and a pure
// scale is unchanged. It agrees with the vector and quaternion versions above, which nodes given
// in separate parts rely on.
Mat4 mirror(const Mat4& m) {
    const Mat4 s = glm::scale(Mat4(1), Vec3(-1, 1, 1));
    return s * m * s;
}

}  // namespace

// Converts one parsed file into one Model. It keeps references to both, so they must outlive it.
// The output lists keep glTF's own order and numbering, which lets indices in the file be used
// directly on them once they are range-checked.
class GltfReader {
public:
    GltfReader(const tinygltf::Model& g, Model& out, std::string file) : g_(g), out_(out), file_(std::move(file)) {}

    // The order matters, as each step looks things up in earlier ones: materials in textures_,
    // primitives in materials_, nodes in the meshes, skins in the nodes and their meshes, and
    // clips in the nodes and skins.
    void read() {
        readTextures();
        readMaterials();
        readMeshes();
        readNodes();
        readSkins();
        readClips();
    }

private:
    // Never returns, so the code after a failed check can rely on what was checked. The message
    // begins with the file, which is why Model::load passes a DataError from the reader on
    // unchanged.
    [[noreturn]] void fail(const std::string& what) const { throw DataError(file_ + ": " + what); }

    // ---- Accessors ----
    // The accessor's elements as floats, `components` a row (normalised integers scaled to 0..1).
    std::vector<float> floats(int index, int components, const std::string& what) const {
        const tinygltf::Accessor& a = accessor(index, what);
        // The row width must match exactly, since callers step through the flat result by it: 3
        // for positions, 4 for rotations, 16 for matrices.
        if (tinygltf::GetNumComponentsInType(uint32_t(a.type)) != components)
            fail(what + ": accessor " + std::to_string(index) + " has " +
                 std::to_string(tinygltf::GetNumComponentsInType(uint32_t(a.type))) + " components a row, expected " +
                 std::to_string(components));
        checkRange(a, index, what);  // before allocating: a damaged count could ask for gigabytes
        std::vector<float> out(a.count * size_t(components));
        forEachRow(a, index, what, [&](const unsigned char* p, size_t row) {
            // Rows are packed without gaps whatever the stride in the file: component 1 of row 2
            // in a 3-wide accessor lands at 2 * 3 + 1 = 7.
            for (int c = 0; c < components; ++c) out[row * size_t(components) + size_t(c)] = component(a, p, c);
        });
        return out;
    }
    // Reads vertex indices. They go through rawComponent, so a `normalized` flag has no effect,
    // and its double holds every 32-bit unsigned value exactly, so the cast back loses nothing. An
    // empty accessor gives an empty list.
    std::vector<uint32_t> integers(int index, const std::string& what) const {
        const tinygltf::Accessor& a = accessor(index, what);
        if (a.type != TINYGLTF_TYPE_SCALAR) fail(what + ": accessor " + std::to_string(index) + " is not scalar");
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            fail(what + ": indices must be unsigned integers");
        checkRange(a, index, what);
        std::vector<uint32_t> out(a.count);
        forEachRow(a, index, what, [&](const unsigned char* p, size_t row) { out[row] = uint32_t(rawComponent(a, p, 0)); });
        return out;
    }

    // Every accessor lookup comes through here. The index may be any number the file holds,
    // including a negative one. Sparse accessors are refused because forEachRow reads just the
    // plain buffer view and would miss the replaced values.
    const tinygltf::Accessor& accessor(int index, const std::string& what) const {
        if (index < 0 || size_t(index) >= g_.accessors.size())
            fail(what + ": accessor " + std::to_string(index) + " does not exist");
        const tinygltf::Accessor& a = g_.accessors[size_t(index)];
        if (a.sparse.isSparse) fail(what + ": sparse accessors are not supported");
        return a;
    }

    // Throws unless every row of the accessor lies inside its buffer view and buffer.
    void checkRange(const tinygltf::Accessor& a, int index, const std::string& what) const {
        // The null callback makes forEachRow do its checks and skip the loop over the rows.
        forEachRow(a, index, what, nullptr);
    }

    template <class F>
    void forEachRow(const tinygltf::Accessor& a, int index, const std::string& what, F&& f) const {
        // An empty accessor is accepted even without a buffer view. Leaving here also keeps
        // a.count - 1 below from wrapping around to a huge number.
        if (a.count == 0) return;
        if (a.bufferView < 0 || size_t(a.bufferView) >= g_.bufferViews.size())
            fail(what + ": accessor " + std::to_string(index) + " has no buffer view");
        const tinygltf::BufferView& v = g_.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= g_.buffers.size())
            fail(what + ": buffer view " + std::to_string(a.bufferView) + " has no buffer");
        const std::vector<unsigned char>& data = g_.buffers[size_t(v.buffer)].data;
        const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        const int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        if (componentSize <= 0 || components <= 0) fail(what + ": accessor " + std::to_string(index) + " has an unknown type");
        const size_t element = size_t(componentSize) * size_t(components);
        // A stride of 0 means the rows follow one another directly. With positions and normals
        // interleaved as floats, the stride is 24 while one position's element is 12 bytes.
        const size_t stride = v.byteStride ? v.byteStride : element;
        const size_t first = v.byteOffset + a.byteOffset;
        // In 64-bit sizes the products cannot wrap for counts a buffer could hold; larger counts
        // fail the comparison with the buffer's size first.
        const bool fits = a.count <= data.size() && stride <= data.size() && v.byteOffset <= data.size() &&
                          v.byteLength <= data.size() && a.byteOffset <= data.size() &&
                          a.byteOffset + stride * (a.count - 1) + element <= v.byteLength &&
                          v.byteOffset + v.byteLength <= data.size();
        // The last row needs room for its element and not for a whole stride: 3 rows of 12 bytes
        // at stride 24 need 24 * 2 + 12 = 60 bytes, not 72. The view must hold that much and must
        // itself lie inside the buffer.
        if (!fits) fail(what + ": accessor " + std::to_string(index) + " reaches past the end of its buffer");
        // Decided at compile time, because nullptr cannot be called and the loop would not compile
        // for checkRange. The callback gets the address of the row's first byte and the row's
        // number.
        if constexpr (!std::is_same_v<std::decay_t<F>, std::nullptr_t>)
            for (size_t row = 0; row < a.count; ++row) f(data.data() + first + row * stride, row);
    }

    // Component c of an element at p, read unaligned as the file stores it.
    template <class T>
    static double componentOf(const unsigned char* p, int c) {
        // Copied byte by byte with memcpy because p may not be aligned for T, and reading through
        // a cast pointer would then be undefined behaviour.
        T v;
        std::memcpy(&v, p + sizeof(T) * size_t(c), sizeof(T));
        return double(v);
    }

    // The stored number, unscaled. A double holds each of the types listed here exactly, up to the
    // full range of uint32.
    static double rawComponent(const tinygltf::Accessor& a, const unsigned char* p, int c) {
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_BYTE: return componentOf<int8_t>(p, c);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return componentOf<uint8_t>(p, c);
            case TINYGLTF_COMPONENT_TYPE_SHORT: return componentOf<int16_t>(p, c);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return componentOf<uint16_t>(p, c);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return componentOf<uint32_t>(p, c);
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return componentOf<float>(p, c);
            default: return 0;
        }
    }
    // Signed normalised types map to -1..1 and unsigned ones to 0..1. Signed ones have one more
    // negative value than positive, so the result is clamped: a byte of -128 would give -1.008 and
    // becomes -1, while 127 gives 1. An unsigned byte of 128 gives 0.502.
    static float component(const tinygltf::Accessor& a, const unsigned char* p, int c) {
        const double v = rawComponent(a, p, c);
        if (!a.normalized) return float(v);
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_BYTE: return float(std::max(v / 127.0, -1.0));
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return float(v / 255.0);
            case TINYGLTF_COMPONENT_TYPE_SHORT: return float(std::max(v / 32767.0, -1.0));
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return float(v / 65535.0);
            default: return float(v);
        }
    }

    // ---- Textures and materials ----
    void readTextures() {
        // One slot for each glTF texture, in the file's order, so that a material's texture index
        // can be used on it directly.
        textures_.assign(g_.textures.size(), nullptr);
        for (size_t i = 0; i < g_.textures.size(); ++i) {
            const tinygltf::Texture& t = g_.textures[i];
            if (t.source < 0 || size_t(t.source) >= g_.images.size())
                fail("texture " + std::to_string(i) + " has no image");
            const tinygltf::Image& im = g_.images[size_t(t.source)];
            const std::string what = "image " + std::to_string(t.source) + " ('" + im.name + im.uri + "')";
            if (im.image.empty()) fail(what + " has no data");
            // The name is the image's own, else its uri, else the model's name with the texture's
            // number, such as "car#2".
            std::string name = im.name.empty() ? (im.uri.empty() ? out_.name_ + "#" + std::to_string(i) : im.uri) : im.name;
            // glTF images are read top row first, as ours; their v grows downwards (flipped in the uv).
            auto tex = render::Texture::fromEncoded(std::move(name), im.image, file_ + ": " + what);
            // Only wrapS is looked at, and everything but clamp-to-edge, mirrored repeat included,
            // counts as repeating. Without a valid sampler the texture keeps its own default.
            if (t.sampler >= 0 && size_t(t.sampler) < g_.samplers.size())
                tex->repeat = g_.samplers[size_t(t.sampler)].wrapS != TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
            textures_[i] = std::move(tex);
        }
    }

    // A negative index is glTF's "no texture" and gives null, which the callers test for before
    // setting anything. An index past the end is an error in the file. Needs readTextures to have
    // run.
    render::TextureRef texture(int index, const std::string& what) const {
        if (index < 0) return nullptr;
        if (size_t(index) >= textures_.size()) fail(what + ": texture " + std::to_string(index) + " does not exist");
        return textures_[size_t(index)];
    }

    // glTF's colour factors are linear; our materials hold colours as shown on the screen (sRGB),
    // as textures are: each channel is encoded once here. Alpha stays linear.
    static Color color(const std::vector<double>& v, float alpha = 1) {
        // The sRGB curve: a straight line near black and a power curve above it. 0.002 becomes
        // 0.026 and 0.5 becomes about 0.735. A channel missing from the list counts as 1, and
        // values outside 0..1 are clamped first.
        auto encode = [&](size_t i) {
            const float c = std::clamp(i < v.size() ? float(v[i]) : 1.0f, 0.0f, 1.0f);
            if (c >= 1.0f) return 1.0f;
            return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
        };
        // Three-channel factors such as the emissive one have no fourth value and take `alpha`.
        return Color{encode(0), encode(1), encode(2), v.size() > 3 ? float(v[3]) : alpha};
    }

    void readMaterials() {
        for (size_t i = 0; i < g_.materials.size(); ++i) {
            const tinygltf::Material& m = g_.materials[i];
            const std::string what = "material " + std::to_string(i) + " ('" + m.name + "')";
            // The shader: the material's extras {"shader": "aura"}, or a name ending in "_Aura".
            std::string shader = "lit";
            // The extras win over the name, and the unlit extension below wins over both. A name
            // that is nothing but "_Aura" does not count as having the ending.
            if (m.extras.Has("shader") && m.extras.Get("shader").IsString()) shader = m.extras.Get("shader").Get<std::string>();
            else if (m.name.size() > 5 && m.name.compare(m.name.size() - 5, 5, "_Aura") == 0) shader = "aura";
            if (m.extensions.count("KHR_materials_unlit")) shader = "unlit";
            render::MaterialRef mat;
            try {
                // An error raised while the material is being made does not know the file, so it
                // is caught here and thrown again with the file and the material's number and name
                // in front.
                mat = std::make_shared<render::Material>(m.name.empty() ? out_.name_ + "#" + std::to_string(i) : m.name, shader);
            } catch (const DataError& e) {
                fail(what + ": " + e.what());
            }
            const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
            mat->setColor(color(pbr.baseColorFactor));
            if (auto t = texture(pbr.baseColorTexture.index, what)) mat->setMainTexture(t);
            // Metallic-roughness in our Blinn lighting: smooth surfaces get a tight, bright highlight.
            const float metallic = std::clamp(float(pbr.metallicFactor), 0.0f, 1.0f);
            // The lower limit keeps the division by roughness to the fourth power below away from
            // zero.
            const float roughness = std::clamp(float(pbr.roughnessFactor), 0.04f, 1.0f);
            mat->setFloat("_Metallic", metallic);
            mat->setFloat("_Glossiness", 1.0f - roughness);
            // Turns roughness into a Blinn exponent, where a higher one means a smaller highlight.
            // Roughness 1 gives 0, raised to 2; 0.5 gives 2 / 0.0625 - 2 = 30; 0.25 gives 510, cut
            // to 256.
            mat->setFloat("_Shininess", std::clamp(2.0f / std::pow(roughness, 4.0f) - 2.0f, 2.0f, 256.0f));
            // Highlight strength grows with metal and falls with roughness, never below the added
            // 0.05. At roughness 1 a non-metal gets 0.04 * 0.3 + 0.05 = 0.062 and a full metal
            // 0.64 * 0.3 + 0.05 = 0.242.
            mat->setFloat("_Specular", (0.04f + 0.6f * metallic) * (1.0f - 0.7f * roughness) + 0.05f);
            if (auto t = texture(pbr.metallicRoughnessTexture.index, what)) mat->setTexture("_MetallicGlossMap", t);
            if (auto t = texture(m.normalTexture.index, what)) {
                mat->setTexture("_BumpMap", t);
                mat->setFloat("_BumpScale", float(m.normalTexture.scale));
            }
            const Color e = color(m.emissiveFactor);
            mat->setColor("_EmissionColor", Color{e.r, e.g, e.b, 1});
            if (auto t = texture(m.emissiveTexture.index, what)) mat->setTexture("_EmissionMap", t);
            // BLEND alone counts as transparent; OPAQUE and MASK both pass false.
            mat->setTransparent(m.alphaMode == "BLEND");
            mat->setDoubleSided(m.doubleSided);
            materials_.push_back(std::move(mat));
        }
    }

    // ---- Meshes ----
    void readMeshes() {
        // All primitives of a glTF mesh are merged into one vertex array and one index array, with
        // a SubMesh marking each one's part. The result takes the same index in out_.meshes_ as in
        // the file, which the nodes' mesh numbers depend on.
        for (size_t mi = 0; mi < g_.meshes.size(); ++mi) {
            const tinygltf::Mesh& gm = g_.meshes[mi];
            const std::string meshWhat = "mesh " + std::to_string(mi) + " ('" + gm.name + "')";
            std::vector<Vec3> positions, normals;
            std::vector<Vec2> uvs;
            std::vector<Vec4> tangents, joints, weights;
            std::vector<uint32_t> indices;
            std::vector<render::SubMesh> subs;
            ModelMesh out;
            bool anyUv = false, anyTangent = false, anySkin = false;
            // A first pass over the primitives, because they share the vertex arrays: if one of
            // them has an attribute, the array must cover the vertices of all, and those without
            // it are given a default below.
            for (const auto& p : gm.primitives) {
                anyUv |= p.attributes.count("TEXCOORD_0") > 0;
                anyTangent |= p.attributes.count("TANGENT") > 0;
                anySkin |= p.attributes.count("JOINTS_0") > 0;
            }
            for (size_t pi = 0; pi < gm.primitives.size(); ++pi) {
                const tinygltf::Primitive& p = gm.primitives[pi];
                const std::string what = meshWhat + " primitive " + std::to_string(pi);
                if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) fail(what + ": only triangle lists are supported");
                auto pos = p.attributes.find("POSITION");
                if (pos == p.attributes.end()) fail(what + ": no POSITION attribute");
                const std::vector<float> pv = floats(pos->second, 3, what + " POSITION");
                // `base` is where this primitive's vertices begin in the merged arrays. It has to
                // be taken before any are appended.
                const size_t n = pv.size() / 3, base = positions.size();
                // Gives an empty list when the primitive lacks the attribute. Otherwise the count
                // must equal that of the positions, because the loop below indexes all the lists
                // by the same vertex number.
                auto attribute = [&](const char* name, int comps) {
                    auto it = p.attributes.find(name);
                    if (it == p.attributes.end()) return std::vector<float>();
                    std::vector<float> v = floats(it->second, comps, what + " " + name);
                    if (v.size() != n * size_t(comps)) fail(what + ": " + name + " has a different count than POSITION");
                    return v;
                };
                // Joint numbers are read as floats too, which hold such small integers exactly.
                // Weights may be stored as normalised integers and arrive here already scaled.
                const std::vector<float> nv = attribute("NORMAL", 3), uv = attribute("TEXCOORD_0", 2),
                                         tv = attribute("TANGENT", 4), jv = attribute("JOINTS_0", 4),
                                         wv = attribute("WEIGHTS_0", 4);
                if (jv.empty() != wv.empty()) fail(what + ": JOINTS_0 and WEIGHTS_0 must come together");
                for (size_t v = 0; v < n; ++v) {
                    positions.push_back(mirror(Vec3(pv[3 * v], pv[3 * v + 1], pv[3 * v + 2])));
                    // Without normals in the file each vertex gets one pointing straight up, so
                    // the array still matches the positions in length.
                    normals.push_back(nv.empty() ? Vec3(0, 1, 0) : mirror(Vec3(nv[3 * v], nv[3 * v + 1], nv[3 * v + 2])));
                    // glTF's v = 0 is the top of the image and ours the bottom: 0.25 becomes 0.75.
                    if (anyUv) uvs.push_back(uv.empty() ? Vec2(0) : Vec2(uv[2 * v], 1.0f - uv[2 * v + 1]));
                    // The mirror turns cross(normal, tangent) over, and so does our v running up
                    // where glTF's runs down: the bitangent's sign w stays.
                    if (anyTangent)
                        tangents.push_back(tv.empty() ? Vec4(1, 0, 0, 1) : Vec4(-tv[4 * v], tv[4 * v + 1], tv[4 * v + 2], tv[4 * v + 3]));
                    if (anySkin) {
                        Vec4 j = jv.empty() ? Vec4(0) : Vec4(jv[4 * v], jv[4 * v + 1], jv[4 * v + 2], jv[4 * v + 3]);
                        Vec4 w = wv.empty() ? Vec4(1, 0, 0, 0) : Vec4(wv[4 * v], wv[4 * v + 1], wv[4 * v + 2], wv[4 * v + 3]);
                        const float sum = w.x + w.y + w.z + w.w;
                        // Weights are scaled to add up to 1: (0.5, 0.25, 0, 0) becomes (0.667,
                        // 0.333, 0, 0). The negated comparison also catches a sum that is NaN.
                        // Such a vertex, or one with no weights at all, follows its first joint
                        // entirely.
                        if (!(sum > 1e-6f)) w = Vec4(1, 0, 0, 0);
                        else w /= sum;
                        for (int c = 0; c < 4; ++c)
                            if (j[c] < 0 || j[c] >= float(Model::kMaxJoints))
                                fail(what + ": vertex " + std::to_string(v) + " names joint " + std::to_string(int(j[c])) +
                                     " (at most " + std::to_string(Model::kMaxJoints) + " joints)");
                        joints.push_back(j);
                        weights.push_back(w);
                    }
                }
                std::vector<uint32_t> idx;
                // A primitive without indices uses its vertices in order, three to a triangle, so
                // 0, 1, 2, ... is written out for it.
                if (p.indices >= 0) idx = integers(p.indices, what + " indices");
                else
                    for (uint32_t v = 0; v < uint32_t(n); ++v) idx.push_back(v);
                if (idx.size() % 3 != 0) fail(what + ": the index count is not a multiple of 3");
                render::SubMesh s;
                // Read before this primitive's indices are appended. If the first primitive had 4
                // vertices and 6 indices, the second gets indexStart 6 and firstVertex 4.
                s.indexStart = uint32_t(indices.size());
                s.indexCount = uint32_t(idx.size());
                s.firstVertex = uint32_t(base);
                s.vertexCount = uint32_t(n);
                // Checked while the indices are still relative to the primitive. Once `base` is
                // added, one that is too large could point into another primitive's vertices
                // unnoticed. With a base of 4, the triangle 0, 1, 2 is stored as 4, 6, 5.
                for (uint32_t i : idx)
                    if (i >= n) fail(what + ": index " + std::to_string(i) + " is past its " + std::to_string(n) + " vertices");
                // Mirrored, glTF's counter-clockwise front faces would face inwards: each
                // triangle's second and third corners swap to keep them facing out.
                for (size_t t = 0; t + 2 < idx.size(); t += 3)
                    indices.insert(indices.end(), {uint32_t(base) + idx[t], uint32_t(base) + idx[t + 2], uint32_t(base) + idx[t + 1]});
                subs.push_back(s);
                if (p.material >= 0 && size_t(p.material) >= materials_.size())
                    fail(what + ": material " + std::to_string(p.material) + " does not exist");
                // Exactly one material is added per SubMesh, so the two lists run in step.
                out.materials.push_back(p.material >= 0 ? materials_[size_t(p.material)] : defaultMaterial());
            }
            auto mesh = std::make_shared<render::Mesh>(gm.name.empty() ? out_.name_ + "#mesh" + std::to_string(mi) : gm.name);
            mesh->setVertices(std::move(positions));
            mesh->setNormals(std::move(normals));
            mesh->setUv(std::move(uvs));
            // computeTangents reads positions, normals and uvs back from the mesh, so they must be
            // set by now, and it needs the indices before they are moved away below. A mesh
            // without uvs gets no tangents.
            if (anyTangent) mesh->setTangents(std::move(tangents));
            else if (anyUv) mesh->setTangents(computeTangents(*mesh, indices));
            out.skinned = anySkin;
            if (anySkin) mesh->setSkinWeights(std::move(joints), std::move(weights));
            mesh->setIndices(std::move(indices), std::move(subs));
            // The bounds are needed both for the skinned box and for the size of the coarse
            // versions below.
            mesh->recalculateBounds();
            if (anySkin) {
                // Skinned limbs leave the bind pose's box: the culling box is grown to a cube
                // around it as wide as the mesh is long, so a kick or a flight pose stays inside.
                render::Bounds b = mesh->bounds();
                // The length of the half-extents is at least as large as each of them, so the cube
                // contains the old box. Half-extents of (0.5, 0.9, 0.2) give 1.05 on every axis,
                // around the same centre.
                const float r = glm::length(b.extents);
                b.extents = Vec3(r);
                mesh->setBounds(b);
            }
            const std::string problem = mesh->validate();
            if (!problem.empty()) fail(meshWhat + ": " + problem);
            // Three indices a triangle, so the limit is 144 indices. Skinned meshes are left
            // without coarse versions.
            if (!anySkin && mesh->indices().size() >= 3 * kCoarseFrom) {
                // Drawn when under 30 pixels in radius and into the shadow map: cubes of 1/24 of
                // its size, a pixel or two there, merge. Under 10 pixels (and when as small in the
                // shadow map), cubes of 1/8 whichever way the surface faces, the same pixel or two
                // there, when that saves a third.
                const float size = 2.0f * glm::length(mesh->bounds().extents);
                // `size` is the diameter of the sphere around the bounding box. For a mesh of size
                // 2.4 the cubes are 0.1 wide here and 0.3 wide in the next step.
                auto nearer = mesh->clustered(size / 24.0f);
                auto farther = mesh->clustered(size / 8.0f, false);
                // The versions form a chain: the mesh points to `nearer`, which may point to
                // `farther`. With 900 indices in `nearer`, `farther` is kept at 600 or fewer and
                // dropped otherwise. It must be attached before `nearer` is moved into the mesh.
                if (farther->indices().size() * 3 <= nearer->indices().size() * 2) nearer->setCoarse(std::move(farther));
                mesh->setCoarse(std::move(nearer));
            }
            out.mesh = std::move(mesh);
            out_.meshes_.push_back(std::move(out));
        }
    }

    // Plain white, made when a primitive without a material first asks for it and then shared by
    // the others in this model. Models whose primitives all name a material never create it.
    render::MaterialRef defaultMaterial() {
        if (!default_) default_ = render::Material::create(out_.name_ + "#default", Color{1, 1, 1, 1});
        return default_;
    }

    // Per-vertex tangents from the uv layout, for normal maps on meshes exported without them.
    static std::vector<Vec4> computeTangents(const render::Mesh& m, const std::vector<uint32_t>& idx) {
        // Each triangle adds the directions in which u and v grow across it to its three corners,
        // so a shared vertex ends up with a blend of its triangles. The sums are then squared up
        // against the vertex normal. Positions, uvs and normals must be equally long.
        const auto& p = m.vertices();
        const auto& uv = m.uv();
        const auto& n = m.normals();
        std::vector<Vec3> t(p.size(), Vec3(0)), b(p.size(), Vec3(0));
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const uint32_t a = idx[i], c1 = idx[i + 1], c2 = idx[i + 2];
            const Vec3 e1 = p[c1] - p[a], e2 = p[c2] - p[a];
            const Vec2 d1 = uv[c1] - uv[a], d2 = uv[c2] - uv[a];
            // Twice the triangle's signed area in uv space. When it is practically zero the uvs
            // give no direction and the division would blow up, so the triangle adds nothing.
            const float det = d1.x * d2.y - d2.x * d1.y;
            if (std::abs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            // Solves e1 = d1.x * T + d1.y * B and the same for e2. For edges (1, 0, 0) and (0, 1,
            // 0) with uv steps (1, 0) and (0, 1), det is 1, T is (1, 0, 0) and B is (0, 1, 0).
            const Vec3 tt = (e1 * d2.y - e2 * d1.y) * r, bb = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t v : {a, c1, c2}) {
                t[v] += tt;
                b[v] += bb;
            }
        }
        std::vector<Vec4> out(p.size());
        for (size_t v = 0; v < p.size(); ++v) {
            // Takes out the part of the tangent that runs along the normal, leaving one that lies
            // in the surface. This relies on normals of length 1.
            Vec3 tt = t[v] - n[v] * glm::dot(n[v], t[v]);
            // A vertex whose triangles gave no usable tangent gets some direction across the
            // normal, since normalizing a zero vector would give NaN. The X axis is crossed with
            // the normal unless the two are nearly parallel, then Y: the normal (0, 1, 0) gives
            // (0, 0, -1).
            if (glm::length2(tt) < 1e-12f) tt = std::abs(n[v].x) < 0.9f ? glm::cross(n[v], Vec3(1, 0, 0)) : glm::cross(n[v], Vec3(0, 1, 0));
            tt = glm::normalize(tt);
            // w holds the side the bitangent lies on, which is -1 where the uvs are mirrored. With
            // no bitangent gathered the dot product is 0 and w is 1.
            out[v] = Vec4(tt, glm::dot(glm::cross(n[v], tt), b[v]) < 0 ? -1.0f : 1.0f);
        }
        return out;
    }

    // ---- Nodes ----
    void readNodes() {
        const size_t count = g_.nodes.size();
        // All nodes are made before the first is filled, because a node writes itself as parent
        // into children that may come later in the list, and the reference `o` must stay valid
        // meanwhile.
        out_.nodes_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const tinygltf::Node& n = g_.nodes[i];
            ModelNode& o = out_.nodes_[i];
            const std::string what = "node " + std::to_string(i) + " ('" + n.name + "')";
            o.name = n.name.empty() ? "Node" + std::to_string(i) : n.name;
            if (n.matrix.size() == 16) {
                Mat4 m;
                // glTF stores matrices column by column, as glm does: element 12 goes to column 3,
                // row 0, the translation's x.
                for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = float(n.matrix[size_t(c)]);
                m = mirror(m);
                Vec3 skew;
                Vec4 perspective;
                // Nodes keep translation, rotation and scale alone; the skew and perspective that
                // decompose also returns are dropped.
                glm::decompose(m, o.rest.scale, o.rest.rotation, o.rest.translation, skew, perspective);
            } else {
                // Parts that the file leaves out keep ModelNode's defaults.
                if (n.translation.size() == 3)
                    o.rest.translation = mirror(Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2])));
                // glTF lists a quaternion as x, y, z, w, while this constructor takes w first.
                if (n.rotation.size() == 4)
                    o.rest.rotation = glm::normalize(mirror(Quat(float(n.rotation[3]), float(n.rotation[0]),
                                                                 float(n.rotation[1]), float(n.rotation[2]))));
                // Scale is not mirrored: the X mirror applied on both sides cancels out for it.
                if (n.scale.size() == 3) o.rest.scale = Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
            }
            if (n.mesh >= 0 && size_t(n.mesh) >= out_.meshes_.size()) fail(what + ": mesh " + std::to_string(n.mesh) + " does not exist");
            o.mesh = n.mesh;
            // A skin without a mesh is refused here, which lets readSkins use n.mesh as an index
            // for any node that has a skin.
            if (n.skin >= 0 && (size_t(n.skin) >= g_.skins.size() || n.mesh < 0))
                fail(what + ": skin " + std::to_string(n.skin) + " does not exist or has no mesh to deform");
            o.skin = n.skin;
            for (int c : n.children) {
                if (c < 0 || size_t(c) >= count) fail(what + ": child " + std::to_string(c) + " does not exist");
                // A parent already set means another node, or this one's own list a second time,
                // has claimed the child. A node naming itself is caught by the second test.
                if (out_.nodes_[size_t(c)].parent != -1 || size_t(c) == i)
                    fail(what + ": node " + std::to_string(c) + " has more than one parent (the nodes must form trees)");
                out_.nodes_[size_t(c)].parent = int(i);
                o.children.push_back(c);
            }
        }
        // A child listed before a parent would look parentless above; cycles have no root at all.
        for (size_t i = 0; i < count; ++i) {
            // In a loop every node has just one parent, so the test above lets it through. A path
            // to a root passes fewer than `count` parents; in the loop 0, 1, 2, 0 the fourth step
            // exceeds 3 and fails. This must come before anything walks the tree.
            size_t steps = 0;
            for (int p = out_.nodes_[i].parent; p != -1; p = out_.nodes_[size_t(p)].parent)
                if (++steps > count) fail("node " + std::to_string(i) + " is inside a loop of parents");
            // Without a usable scene the roots stay in the order of their indices.
            if (out_.nodes_[i].parent == -1) out_.roots_.push_back(int(i));
        }
        // The default scene's roots first, in its order, when the file names one.
        const int scene = g_.defaultScene >= 0 ? g_.defaultScene : (g_.scenes.empty() ? -1 : 0);
        // Scene entries that do not exist, are not roots or come twice are passed over without an
        // error. If at least one remains, the list replaces roots_, so roots outside the scene are
        // no longer in it, although their nodes stay in nodes_. A scene with none left changes
        // nothing.
        if (scene >= 0 && size_t(scene) < g_.scenes.size()) {
            std::vector<int> ordered;
            for (int r : g_.scenes[size_t(scene)].nodes)
                if (r >= 0 && size_t(r) < count && out_.nodes_[size_t(r)].parent == -1 &&
                    std::find(ordered.begin(), ordered.end(), r) == ordered.end())
                    ordered.push_back(r);
            if (!ordered.empty()) out_.roots_ = std::move(ordered);
        }
    }

    // ---- Skins ----
    void readSkins() {
        for (size_t si = 0; si < g_.skins.size(); ++si) {
            const tinygltf::Skin& s = g_.skins[si];
            const std::string what = "skin " + std::to_string(si) + " ('" + s.name + "')";
            if (s.joints.empty()) fail(what + ": no joints");
            if (s.joints.size() > size_t(Model::kMaxJoints))
                fail(what + ": " + std::to_string(s.joints.size()) + " joints (at most " + std::to_string(Model::kMaxJoints) + ")");
            Skin out;
            // The order is kept, because JOINTS_0 holds positions in this list and not node
            // numbers.
            for (int j : s.joints) {
                if (j < 0 || size_t(j) >= out_.nodes_.size()) fail(what + ": joint node " + std::to_string(j) + " does not exist");
                out.joints.push_back(j);
            }
            if (s.inverseBindMatrices >= 0) {
                const std::vector<float> m = floats(s.inverseBindMatrices, 16, what + " inverse bind matrices");
                if (m.size() / 16 != s.joints.size()) fail(what + ": the inverse bind matrices do not match the joints");
                // Sixteen floats a joint, column by column as for the nodes' matrices, and
                // mirrored the same way so that they fit the mirrored vertices.
                for (size_t j = 0; j < s.joints.size(); ++j) {
                    Mat4 ib;
                    for (int c = 0; c < 16; ++c) ib[c / 4][c % 4] = m[j * 16 + size_t(c)];
                    out.inverseBind.push_back(mirror(ib));
                }
            } else {
                // glTF's default when a skin gives no matrices: the identity for each joint.
                out.inverseBind.assign(s.joints.size(), Mat4(1));
            }
            out_.skins_.push_back(std::move(out));
        }
        // Done over the nodes because a node is what brings a mesh and a skin together. Both
        // indices were checked in readNodes.
        for (size_t i = 0; i < out_.nodes_.size(); ++i) {
            const ModelNode& n = out_.nodes_[i];
            if (n.skin >= 0 && !out_.meshes_[size_t(n.mesh)].skinned)
                fail("node " + std::to_string(i) + " ('" + n.name + "'): its mesh has no JOINTS_0/WEIGHTS_0 for its skin");
        }
    }

    // ---- Clips ----
    void readClips() {
        for (size_t ai = 0; ai < g_.animations.size(); ++ai) {
            const tinygltf::Animation& a = g_.animations[ai];
            const std::string what = "animation " + std::to_string(ai) + " ('" + a.name + "')";
            Clip clip;
            clip.name = a.name.empty() ? "Clip" + std::to_string(ai) : a.name;
            for (size_t ci = 0; ci < a.channels.size(); ++ci) {
                const tinygltf::AnimationChannel& c = a.channels[ci];
                const std::string cw = what + " channel " + std::to_string(ci);
                if (c.target_path == "weights") continue;  // morph targets are not drawn
                if (c.target_node < 0 || size_t(c.target_node) >= out_.nodes_.size()) fail(cw + ": no target node");
                if (c.sampler < 0 || size_t(c.sampler) >= a.samplers.size()) fail(cw + ": no sampler");
                const tinygltf::AnimationSampler& s = a.samplers[size_t(c.sampler)];
                Channel ch;
                ch.node = c.target_node;
                int comps = 3;
                if (c.target_path == "translation") ch.path = ChannelPath::Translation;
                else if (c.target_path == "rotation") ch.path = ChannelPath::Rotation, comps = 4;
                else if (c.target_path == "scale") ch.path = ChannelPath::Scale;
                else fail(cw + ": unknown target path '" + c.target_path + "'");
                // Anything other than STEP, cubic splines included, is left as a non-step channel.
                ch.step = s.interpolation == "STEP";
                const bool cubic = s.interpolation == "CUBICSPLINE";
                ch.times = floats(s.input, 1, cw + " times");
                const std::vector<float> v = floats(s.output, comps, cw + " values");
                const size_t keys = ch.times.size();
                if (keys == 0) fail(cw + ": no keys");
                // A cubic spline stores three rows a key: the incoming tangent, the value and the
                // outgoing tangent. Ten translation keys therefore need 30 floats, or 90 when
                // cubic.
                if (v.size() != keys * size_t(comps) * (cubic ? 3 : 1)) fail(cw + ": the values do not match the key times");
                for (size_t k = 0; k < keys; ++k) {
                    // Equal neighbouring times are accepted; a time that goes back, or is NaN or
                    // infinite, is an error.
                    if (!std::isfinite(ch.times[k]) || (k > 0 && ch.times[k] < ch.times[k - 1]))
                        fail(cw + ": key times must be finite and increasing");
                    // For cubic splines this picks the middle row, the value, and leaves the
                    // tangents out. Key 2 of a translation starts at float (3 * 2 + 1) * 3 = 21,
                    // against 2 * 3 = 6 for the other kinds.
                    const size_t at = (cubic ? 3 * k + 1 : k) * size_t(comps);
                    if (ch.path == ChannelPath::Rotation) {
                        // Read as x, y, z, w and stored in that order again, with the
                        // constructor's w first in between. Normalizing takes out the rounding of
                        // values stored as small integers.
                        const Quat q = glm::normalize(mirror(Quat(v[at + 3], v[at], v[at + 1], v[at + 2])));
                        ch.values.emplace_back(q.x, q.y, q.z, q.w);
                    } else if (ch.path == ChannelPath::Translation) {
                        ch.values.emplace_back(mirror(Vec3(v[at], v[at + 1], v[at + 2])), 0);
                    } else {
                        ch.values.emplace_back(v[at], v[at + 1], v[at + 2], 0);
                    }
                }
                // The clip lasts until the latest last key among its channels; the times are
                // sorted, so back() is each channel's largest.
                clip.duration = std::max(clip.duration, ch.times.back());
                clip.channels.push_back(std::move(ch));
            }
            // Needs the finished channel list, and the nodes and skins read before.
            findRootMotion(clip);
            out_.clips_.push_back(std::move(clip));
        }
    }

    // The root joint carries the root motion: the one named "Hips", else the first root of a skin.
    void findRootMotion(Clip& clip) const {
        int root = out_.findNode("Hips");
        if (root < 0 && !out_.skins_.empty()) root = out_.skins_.front().joints.front();
        if (root < 0) return;
        // A clip that does not move the root's translation keeps its default rootNode and
        // rootTravel.
        for (const Channel& c : clip.channels)
            if (c.node == root && c.path == ChannelPath::Translation) {
                clip.rootNode = root;
                // From the first key to the last, in our mirrored space, with the height left out:
                // from (0, 1, 0) to (0.2, 0.9, -3) the travel is (0.2, 0, -3). Each channel has at
                // least one key, and with a single one the travel is zero.
                const Vec3 d = Vec3(c.values.back()) - Vec3(c.values.front());
                clip.rootTravel = Vec3(d.x, 0, d.z);
            }
    }

    const tinygltf::Model& g_;
    Model& out_;
    std::string file_;
    // Indexed by glTF's texture and material numbers; they are needed just while reading, and the
    // meshes take their materials from here.
    std::vector<render::TextureRef> textures_;
    std::vector<render::MaterialRef> materials_;
    render::MaterialRef default_;
};

// Loads a .gltf or .glb file completely or throws a DataError; a half-read model is never
// returned. tinygltf first parses the file into `g`, then GltfReader checks and converts it.
// `name` also serves as the base for the names of unnamed textures, materials and meshes.
std::shared_ptr<const Model> Model::load(std::string name, const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (!files::exists(file)) throw DataError(where + ": no such model file");
    tinygltf::TinyGLTF loader;
    // A bare file name has an empty parent path, which stands for the current folder.
    FolderFs folder{file.parent_path().empty() ? fs::path(".") : file.parent_path()};
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&fileExists, &expandPath, &readWholeFile, &writeWholeFile, &folder});
    tinygltf::Model g;
    // keepEncoded looks up buffer views in the model it is given, so this must be the same `g`
    // that the load calls below fill.
    loader.SetImageLoader(&keepEncoded, &g);
    std::string err, warn;
    bool ok = false;
    try {
        // The file's first bytes say which form it is, whatever its extension.
        std::vector<unsigned char> bytes;
        // The model file goes through the same folder check as the files it names, so a link that
        // leads out of its folder is refused as well.
        if (!readWholeFile(&bytes, &err, fs::absolute(file).string(), &folder))
            throw DataError(where + ": " + err);
        const std::string baseDir = fs::absolute(file).parent_path().string();
        // Binary files begin with the four letters "glTF"; anything else, including a file shorter
        // than that, goes to the JSON parser, which reports what is wrong with it.
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0)
            ok = loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), unsigned(bytes.size()), baseDir);
        else
            ok = loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                            unsigned(bytes.size()), baseDir);
    } catch (const std::exception& e) {
        throw DataError(where + ": not a valid glTF 2.0 file (" + e.what() + ")");
    }
    // tinygltf reports most problems through its return value and `err`. Trailing line breaks are
    // cut so that the reason fits inside the brackets.
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        throw DataError(where + ": not a valid glTF 2.0 file (" + (err.empty() ? "unknown reason" : err) + ")");
    }
    auto m = std::make_shared<Model>();
    m->name_ = std::move(name);
    m->file_ = file;
    try {
        GltfReader(g, *m, where).read();
    } catch (const DataError&) {
        // Listed before the general handler so that messages which already name the file are not
        // wrapped a second time.
        throw;
    } catch (const std::exception& e) {  // out of memory for what the file declares, and the like
        throw DataError(where + ": cannot be read (" + e.what() + ")");
    }
    return m;
}

}  // namespace sc::model
