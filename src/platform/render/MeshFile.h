#pragma once
// Mesh files (assets/meshes/<name>.mesh): a mesh's vertex arrays, indices and sub-meshes as they
// are in memory, for meshes that tools make (baked city blocks). Little-endian:
//
//   8 bytes   "SCMESH" 0 1 (the format's version in the last byte)
//   u32 × 4   vertex count, index count, sub-mesh count, arrays present (1 normals, 2 uv, 4 tangents)
//   f32 × 3n  positions, then each present array: normals (3n), uv (2n), tangents (4n)
//   u32 × i   indices
//   5 × 4 × s sub-meshes: index start, index count, first vertex, vertex count (u32), base vertex (i32)
//
// Bounds are recalculated on reading.

#include "platform/render/Mesh.h"

#include <filesystem>
#include <memory>
#include <string>

namespace sc::render {

// False, with the reason in `error`, when the file cannot be written; a failed write leaves
// whatever was there before (the file is written beside it and renamed over it).
bool saveMesh(const Mesh& mesh, const std::filesystem::path& file, std::string* error);

// The mesh in `file`, named `name`, read through the file service (sc::files). Throws sc::DataError naming the file for a file that is
// missing, short, of another format, or that holds a mesh that cannot be drawn.
std::shared_ptr<Mesh> loadMesh(std::string name, const std::filesystem::path& file);

}  // namespace sc::render
