#pragma once
// Build indices of the game's scenes, in the order of assets/scenes/scenes.json. Every scene
// load and every "which scene is this" test reads them from here.

namespace SceneIndex {

constexpr int MainMenu = 0;
constexpr int CutScene = 1;  // the story cut-scene before the first training
constexpr int Training = 2;
constexpr int Gameplay = 3;
constexpr int VehicleShowcase = 4;
constexpr int Sandbox = 5;  // click-to-walk dummy and the other scene helpers

}  // namespace SceneIndex
