#pragma once
// `stormcity --merge SCENE:OBJECT...`: runs the MeshMerger on OBJECT of a scene or template file
// and bakes the result into that file. See README, "Baking meshes".

#include <filesystem>
#include <string>
#include <vector>

namespace sc {

// Each request is "SCENE:OBJECT": SCENE a scene of the scene list or, when no scene has that
// name, a template (prefabs/SCENE.json); OBJECT the path of the object carrying the MeshMerger
// (in a template, from its root: "City/Block_0_0"). For each one the merged mesh is written to
// meshes/<mesh name>.mesh, the merged object is added to the file (a root object of a scene, a
// child of a template's root) and the merged sources lose their mesh filter and renderer (their
// colliders and everything else stay), as does OBJECT its MeshMerger. Nothing is written unless
// every request merges. Returns the exit status: 0, 1 for a merge that failed, 2 for bad input.
int runMergeCommand(const std::filesystem::path& assets, const std::vector<std::string>& requests);

}  // namespace sc
