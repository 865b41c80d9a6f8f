/*
 * Makes the audio types known to the registry and the asset library. Components are entered under
 * the names given here, while clips get a loader that turns a name into a path and the path into a
 * clip, throwing DataError when no file is found or loading fails.
 */
#include "platform/audio/Register.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"

#include "platform/files/Files.h"

#include <filesystem>

namespace sc::audio {

void registerComponents(Registry& registry) {
    registry.enumeration<AudioGroup>("AudioGroup", {{"Effects", AudioGroup::Effects}, {"Music", AudioGroup::Music}, {"Voice", AudioGroup::Voice}});
    registry.component<AudioSource>("AudioSource");
    registry.component<AudioListener>("AudioListener");
}

void registerAssetTypes(AssetLibrary& library) {
    library.addAssetType<AudioClip>(
        "audio clip", [](const AssetLibrary& lib, std::string_view name) -> std::shared_ptr<const AudioClip> {
            const std::filesystem::path ogg = lib.file("audio", name, ".ogg");  // throws on a bad name
            const std::filesystem::path wav = lib.file("audio", name, ".wav");
            // With both files present the .ogg wins. The pointer refers to one of the two local
            // paths, so it must not outlive this call.
            const std::filesystem::path* found = files::exists(ogg)   ? &ogg
                                                 : files::exists(wav) ? &wav
                                                                      : nullptr;
            if (!found)
                throw DataError("no audio clip '" + std::string(name) + "' (looked for " + ogg.string() + " and " +
                                wav.string() + ")");
            std::string error;
            auto clip = AudioClip::load(std::string(name), *found, &error);
            // An .ogg that fails to load ends here; a .wav beside it is not tried.
            if (!clip) throw DataError(error);
            return clip;
        });
}

}  // namespace sc::audio
