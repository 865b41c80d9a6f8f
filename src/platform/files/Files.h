#pragma once
// Reading the game's files: every asset (scenes, templates, materials, animator graphs, clips,
// textures, the UI font, the shipped navigation caches) is read through here, over SDL_RWops.
// On a desktop a path is a file of the assets folder; inside an Android package SDL resolves a
// relative path against the APK's assets, which std::ifstream cannot open. Writable files (the
// stores, the navigation cache the game writes) live in real folders and do not come here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc::files {

// The largest file read whole, bytes: larger ones are refused with an error, not loaded.
inline constexpr size_t kMaxFileBytes = size_t(1) << 30;

// The whole file. Nullopt when it cannot be opened or read (or is over kMaxFileBytes); then
// `error`, when given, says why, without the file's name (callers put that first).
std::optional<std::vector<unsigned char>> read(const std::filesystem::path& file, std::string* error = nullptr);
// The same as text.
std::optional<std::string> readText(const std::filesystem::path& file, std::string* error = nullptr);

// Whether `file` can be opened for reading.
bool exists(const std::filesystem::path& file);

struct FolderEntry {
    std::string name;  // file name with its extension
    uint64_t bytes = 0;
};
// The regular files of `folder`, by name. A package's assets cannot be listed through SDL:
// there (and for a folder that cannot be read) the list is empty, which callers must accept.
std::vector<FolderEntry> list(const std::filesystem::path& folder);

}  // namespace sc::files
