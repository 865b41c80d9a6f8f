#pragma once
// The audio components and the clip asset type, registered once by the game.

namespace sc {
class Registry;
class AssetLibrary;
namespace audio {

// AudioSource and AudioListener.
void registerComponents(Registry& registry);

// Audio clips by name: assets/audio/<name>.ogg, else assets/audio/<name>.wav.
void registerAssetTypes(AssetLibrary& library);

}  // namespace audio
}  // namespace sc
