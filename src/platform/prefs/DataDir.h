#pragma once
// Where the game keeps its files: the preference and analytics stores (data) and the
// navigation meshes it builds (cache). `--data-dir` overrides the data folder.

#include <filesystem>
#include <optional>

namespace sc {

// On Linux: `$XDG_DATA_HOME/stormcity` when XDG_DATA_HOME is an absolute path, else
// `$HOME/.local/share/stormcity` when HOME is set (the folder SDL_GetPrefPath names there, by the
// base-directory rules, which ignore a relative XDG_DATA_HOME), else the current folder; the
// folder is not made here. Elsewhere (Android, other desktops): SDL_GetPrefPath's folder for the
// game, which SDL makes, else the current folder.
std::filesystem::path defaultDataDir();

// On Linux: `$XDG_CACHE_HOME/stormcity` when XDG_CACHE_HOME is absolute, else
// `$HOME/.cache/stormcity`; elsewhere a "cache" folder in SDL_GetPrefPath's folder. None when
// there is no such place (nothing is cached then). Not made here.
std::optional<std::filesystem::path> defaultCacheDir();

}  // namespace sc
