/*
 * Turns a mesh into one flat block of bytes and back. Saving builds the whole image in memory,
 * writes it to a neighbouring temporary file and renames that over the target. Loading checks the
 * header and the exact total size before it copies any array, then hands the arrays to a new mesh,
 * which must pass its own validation. Both directions walk the arrays in the same order, so a
 * change to one needs the same change in the other.
 */
#include "platform/render/MeshFile.h"

#include "platform/data/Registry.h"
#include "platform/files/Files.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <system_error>

namespace sc::render {

namespace {

static_assert(std::endian::native == std::endian::little, "mesh files are read and written as they are in memory");
// The loader's 12, 8 and 16 bytes per vertex rest on these sizes; padding in any of these types
// would change the file layout.
static_assert(sizeof(Vec3) == 12 && sizeof(Vec2) == 8 && sizeof(Vec4) == 16 && sizeof(SubMesh) == 20);

constexpr char kMagic[8] = {'S', 'C', 'M', 'E', 'S', 'H', 0, 1};
constexpr uint32_t kNormals = 1, kUv = 2, kTangents = 4;

// Copies raw memory, so T must hold plain values without pointers. An empty vector adds no bytes,
// which is how an absent array is left out.
template <class T>
void put(std::string& out, const std::vector<T>& values) {
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

}  // namespace

bool saveMesh(const Mesh& mesh, const std::filesystem::path& file, std::string* error) {
    const uint32_t n = uint32_t(mesh.vertices().size());
    // A mesh with normals and uv but no tangents gives 1 | 2 = 3.
    const uint32_t present = (mesh.normals().empty() ? 0 : kNormals) | (mesh.uv().empty() ? 0 : kUv) |
                             (mesh.tangents().empty() ? 0 : kTangents);
    const uint32_t header[4] = {n, uint32_t(mesh.indices().size()), uint32_t(mesh.subMeshCount()), present};
    std::string out(kMagic, sizeof kMagic);
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    put(out, mesh.vertices());
    put(out, mesh.normals());
    put(out, mesh.uv());
    put(out, mesh.tangents());
    put(out, mesh.indices());
    put(out, mesh.subMeshes());

    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), std::streamsize(out.size()));
        // Closing flushes the buffer, so a write that fails only then still shows in the check
        // below.
        f.close();
        if (!f) {
            if (error) *error = "cannot write " + temp.string();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::shared_ptr<Mesh> loadMesh(std::string name, const std::filesystem::path& file) {
    // Through the file service: inside an Android package the assets are not files.
    std::string why;
    const std::optional<std::vector<unsigned char>> read = files::read(file, &why);
    if (!read) throw DataError("cannot read mesh file " + file.string() + ": it " + why);
    const std::vector<unsigned char>& bytes = *read;
    auto bad = [&](const std::string& why) { return DataError("mesh file " + file.string() + ": " + why); };
    uint32_t header[4];
    // The size is tested first, so neither the comparison nor the header copy reads past a short
    // file.
    if (bytes.size() < sizeof kMagic + sizeof header || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        throw bad("not a mesh file of this version");
    std::memcpy(header, bytes.data() + sizeof kMagic, sizeof header);
    // Widened to 64 bits so that the size sum below cannot wrap, even with the largest 32-bit
    // counts.
    const uint64_t n = header[0], indices = header[1], subMeshes = header[2], present = header[3];
    if (present & ~uint64_t(kNormals | kUv | kTangents)) throw bad("unknown arrays");
    const uint64_t perVertex = 12 + (present & kNormals ? 12 : 0) + (present & kUv ? 8 : 0) + (present & kTangents ? 16 : 0);
    // Three vertices with normals and uv, three indices and one sub-mesh: 8 + 16 + 3 * 32 + 3 * 4
    // + 20 = 152 bytes.
    const uint64_t expected = sizeof kMagic + sizeof header + n * perVertex + indices * 4 + subMeshes * sizeof(SubMesh);
    if (bytes.size() != expected)
        throw bad(std::to_string(bytes.size()) + " bytes where its counts make " + std::to_string(expected));

    size_t at = sizeof kMagic + sizeof header;
    // Each call moves `at` past what it copied, so calls must follow the file's order. The exact
    // size check above keeps every copy inside `bytes`.
    auto take = [&]<class T>(uint64_t count, std::vector<T>& out) {
        out.resize(count);
        std::memcpy(out.data(), bytes.data() + at, count * sizeof(T));
        at += count * sizeof(T);
    };
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv;
    std::vector<Vec4> tangents;
    std::vector<uint32_t> index;
    std::vector<SubMesh> subs;
    take(n, positions);
    if (present & kNormals) take(n, normals);
    if (present & kUv) take(n, uv);
    if (present & kTangents) take(n, tangents);
    take(indices, index);
    take(subMeshes, subs);

    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->setVertices(std::move(positions));
    mesh->setNormals(std::move(normals));
    mesh->setUv(std::move(uv));
    mesh->setTangents(std::move(tangents));
    mesh->setIndices(std::move(index), std::move(subs));
    if (const std::string why = mesh->validate(); !why.empty()) throw bad(why);
    mesh->recalculateBounds();
    return mesh;
}

}  // namespace sc::render
