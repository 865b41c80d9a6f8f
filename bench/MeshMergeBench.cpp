// Merging 2,000 objects of 500 vertices each (a 20 × 25 grid, 912 triangles, with normals,
// tangents and one uv channel; four materials, object i using material i % 4; each object
// turned, scaled and placed at random) into one mesh per material, three ways in one run:
//
//   MeshMerge/MeshMerger        MeshMerger::merge() on the objects in a headless world
//   MeshMerge/AssimpPreTransform assimp's PreTransformVertices step on the same meshes and
//                               transforms, built in memory as an aiScene (only the step is
//                               timed: the scene is re-read from an in-memory blob, untimed,
//                               before each run, as the step consumes it)
//   MeshMerge/Memcpy            copying the merged mesh's bytes (positions, normals, uv,
//                               tangents, indices) from one buffer into a new one: the floor
//
// Memory: all three write their output into fresh pages, as a merge does in a real run (the
// `--merge` command merges once per process, into memory it never had). The untimed part of
// every run frees the last run's output and hands the freed memory back to the kernel
// (malloc_trim), so each timed part pays for faulting its output in, whoever allocates it: the
// merger's mesh arrays, assimp's new meshes, memcpy's destination (allocated in the timed part,
// as the other two allocate theirs). The merger asks for large pages for its arrays
// (sc::memory::preferLargePages) and memcpy's destination gets the same request, so the floor
// stays a floor; assimp allocates as it does. The sources (the merger's meshes, the copy's
// source) are written before timing starts; assimp's are re-read from the blob, untimed.
//
// Run with repetitions and read the minimum or the median: the first run of a process can pay
// far more for memory the system has not handed out before (a virtual machine's lazily given
// memory costs several times its later use).
//
//   build/stormcity_bench --benchmark_filter=MeshMerge --benchmark_repetitions=5

#include "app/Game.h"
#include "platform/core/World.h"
#include "platform/memory/LargePages.h"
#include "platform/render/Components.h"
#include "tools/MeshMerger.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using sc::Vec2;
using sc::Vec3;
using sc::Vec4;

constexpr int kObjects = 2000;
constexpr int kColumns = 20, kRows = 25;  // 500 vertices
constexpr int kMaterials = 4;

struct Placement {
    Vec3 position, scale;
    sc::Quat rotation;
};

// The same meshes and placements for every contender.
struct Inputs {
    std::vector<std::shared_ptr<sc::render::Mesh>> meshes;
    std::vector<Placement> placements;
};

const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs out;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int o = 0; o < kObjects; ++o) {
            std::vector<Vec3> v, n;
            std::vector<Vec2> uv;
            std::vector<Vec4> t;
            std::vector<uint32_t> idx;
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c) {
                    v.push_back({float(c), float(r), 0.1f * unit(rng)});
                    n.push_back(glm::normalize(Vec3(0.1f * unit(rng), 0.1f * unit(rng), -1)));
                    uv.push_back({float(c) / kColumns, float(r) / kRows});
                    t.push_back({1, 0, 0, 1});
                }
            for (uint32_t r = 0; r + 1 < kRows; ++r)
                for (uint32_t c = 0; c + 1 < kColumns; ++c) {
                    const uint32_t i = r * kColumns + c;
                    idx.insert(idx.end(), {i, i + kColumns, i + kColumns + 1, i, i + kColumns + 1, i + 1});
                }
            auto mesh = std::make_shared<sc::render::Mesh>("Grid" + std::to_string(o));
            mesh->setVertices(std::move(v));
            mesh->setNormals(std::move(n));
            mesh->setUv(std::move(uv));
            mesh->setTangents(std::move(t));
            mesh->setTriangles(std::move(idx));
            out.meshes.push_back(std::move(mesh));
            out.placements.push_back({Vec3(unit(rng), unit(rng), unit(rng)) * 200.0f,
                                      Vec3(1.0f + 0.5f * unit(rng), 1.0f + 0.5f * unit(rng), 1.0f + 0.5f * unit(rng)),
                                      sc::math::euler(Vec3(unit(rng), unit(rng), unit(rng)) * 180.0f)});
        }
        return out;
    }();
    return in;
}

size_t outputBytes() {
    const size_t vertices = size_t(kObjects) * kColumns * kRows;
    const size_t indices = size_t(kObjects) * inputs().meshes[0]->indices().size();
    return vertices * (sizeof(Vec3) * 2 + sizeof(Vec2) + sizeof(Vec4)) + indices * sizeof(uint32_t);
}

void BM_MeshMerger(benchmark::State& state) {
    sc::GameOptions options;
    options.assetsDir = sc::defaultAssetsDir();
    options.headless = true;
    options.echoLog = false;
    sc::Game game(options);
    sc::World& world = game.world();
    std::vector<sc::render::MaterialRef> materials;
    for (int m = 0; m < kMaterials; ++m) materials.push_back(sc::render::Material::create("M" + std::to_string(m), {1, 1, 1, 1}));
    sc::GameObject& root = world.createObject("Sources");
    const Inputs& in = inputs();
    for (int o = 0; o < kObjects; ++o) {
        sc::GameObject& obj = world.createObject("Part" + std::to_string(o), &root.transform());
        obj.transform().setLocalPosition(in.placements[size_t(o)].position);
        obj.transform().setLocalRotation(in.placements[size_t(o)].rotation);
        obj.transform().setLocalScale(in.placements[size_t(o)].scale);
        obj.addComponent<sc::render::MeshFilter>().mesh = in.meshes[size_t(o)];
        obj.addComponent<sc::render::MeshRenderer>().materials = {materials[size_t(o % kMaterials)]};
    }
    auto& merger = world.createObject("Merger").addComponent<MeshMerger>();
    merger.setMergeObjects({&root.transform()});
    merger.setMeshPivot(&root.transform());
    malloc_trim(0);
    for (auto _ : state) {
        std::string error;
        sc::GameObject* merged = merger.merge(&error);
        if (!merged) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        world.destroy(*merged, true);
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes()));
}
BENCHMARK(BM_MeshMerger)->Name("MeshMerge/MeshMerger")->Unit(benchmark::kMillisecond)->UseRealTime();

// The inputs as an aiScene: one node per object under the root, its transform as a matrix.
aiScene* makeAssimpScene() {
    const Inputs& in = inputs();
    auto* scene = new aiScene();
    scene->mNumMaterials = kMaterials;
    scene->mMaterials = new aiMaterial*[kMaterials];
    for (int m = 0; m < kMaterials; ++m) {
        scene->mMaterials[m] = new aiMaterial();
        const aiString name(("M" + std::to_string(m)).c_str());
        scene->mMaterials[m]->AddProperty(&name, AI_MATKEY_NAME);
    }
    scene->mNumMeshes = kObjects;
    scene->mMeshes = new aiMesh*[kObjects];
    scene->mRootNode = new aiNode("Sources");
    scene->mRootNode->mNumChildren = kObjects;
    scene->mRootNode->mChildren = new aiNode*[kObjects];
    for (int o = 0; o < kObjects; ++o) {
        const sc::render::Mesh& src = *in.meshes[size_t(o)];
        auto* mesh = new aiMesh();
        const unsigned n = unsigned(src.vertices().size());
        mesh->mNumVertices = n;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = unsigned(o % kMaterials);
        mesh->mVertices = new aiVector3D[n];
        mesh->mNormals = new aiVector3D[n];
        mesh->mTangents = new aiVector3D[n];
        mesh->mBitangents = new aiVector3D[n];
        mesh->mTextureCoords[0] = new aiVector3D[n];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned i = 0; i < n; ++i) {
            const Vec3 p = src.vertices()[i], nm = src.normals()[i];
            const Vec4 t = src.tangents()[i];
            const Vec3 b = glm::cross(nm, Vec3(t)) * t.w;
            mesh->mVertices[i] = {p.x, p.y, p.z};
            mesh->mNormals[i] = {nm.x, nm.y, nm.z};
            mesh->mTangents[i] = {t.x, t.y, t.z};
            mesh->mBitangents[i] = {b.x, b.y, b.z};
            mesh->mTextureCoords[0][i] = {src.uv()[i].x, src.uv()[i].y, 0};
        }
        const unsigned faces = unsigned(src.indices().size() / 3);
        mesh->mNumFaces = faces;
        mesh->mFaces = new aiFace[faces];
        for (unsigned f = 0; f < faces; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3];
            for (unsigned k = 0; k < 3; ++k) mesh->mFaces[f].mIndices[k] = src.indices()[f * 3 + k];
        }
        scene->mMeshes[o] = mesh;

        const Placement& p = in.placements[size_t(o)];
        const sc::Mat4 m = glm::translate(sc::Mat4(1), p.position) * glm::mat4_cast(p.rotation) * glm::scale(sc::Mat4(1), p.scale);
        auto* node = new aiNode("Part" + std::to_string(o));
        node->mParent = scene->mRootNode;
        // aiMatrix4x4 is row-major, GLM column-major.
        node->mTransformation = aiMatrix4x4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2],
                                            m[1][2], m[2][2], m[3][2], m[0][3], m[1][3], m[2][3], m[3][3]);
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{unsigned(o)};
        scene->mRootNode->mChildren[o] = node;
    }
    return scene;
}

void BM_AssimpPreTransform(benchmark::State& state) {
    std::unique_ptr<aiScene> scene(makeAssimpScene());
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene.get(), "assbin");
    if (!blob) {
        state.SkipWithError(exporter.GetErrorString());
        return;
    }
    Assimp::Importer importer;
    malloc_trim(0);
    for (auto _ : state) {
        state.PauseTiming();
        if (!importer.ReadFileFromMemory(blob->data, blob->size, 0, "assbin")) {
            state.SkipWithError(importer.GetErrorString());
            break;
        }
        state.ResumeTiming();
        const aiScene* out = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
        benchmark::DoNotOptimize(out);
        if (!out || out->mNumMeshes != kMaterials) {
            state.SkipWithError("PreTransformVertices did not give one mesh per material");
            break;
        }
        state.PauseTiming();
        importer.FreeScene();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outputBytes()));
}
BENCHMARK(BM_AssimpPreTransform)->Name("MeshMerge/AssimpPreTransform")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = outputBytes();
    const std::vector<char> from(bytes, 1);
    malloc_trim(0);
    for (auto _ : state) {
        std::unique_ptr<char[]> to(new char[bytes]);  // uninitialised: the copy is its first write
        sc::memory::preferLargePages(to.get(), bytes);  // as the merger asks for its arrays
        std::memcpy(to.get(), from.data(), bytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
        state.PauseTiming();
        to.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy)->Name("MeshMerge/Memcpy")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
