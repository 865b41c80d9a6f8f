/*
 * Finds the per-user folders for saved data and for caches by trying candidates in order; the data
 * lookup ends at the current folder and so has an answer, while the cache lookup may return none.
 */
#include "platform/prefs/DataDir.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace sc {

namespace {

constexpr const char* kAppFolder = "stormcity";

#if defined(__linux__) && !defined(__ANDROID__)
// The XDG base-directory rules say a relative XDG_*_HOME is invalid and must be ignored.
std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* underHome) {
    // An empty variable makes an empty path, which is not absolute, so it falls through to HOME
    // just as an unset one does.
    if (const char* xdg = std::getenv(variable); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / kAppFolder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / underHome / kAppFolder;
    return std::nullopt;
}
#else
// SDL's per-user folder for the game ("…/stormcity/"), which SDL makes; none when it cannot.
std::optional<std::filesystem::path> prefFolder() {
    char* path = SDL_GetPrefPath("", kAppFolder);
    if (!path) return std::nullopt;
    // Copied first because SDL allocated the buffer and the next line frees it.
    std::string text(path);
    SDL_free(path);
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    // A lone "/" keeps its one character above, so a root folder never becomes an empty path.
    return std::filesystem::path(text);
}
#endif

std::filesystem::path currentFolder() {
    // The error_code overload reports failure without throwing; "." then still means the working
    // directory.
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

}  // namespace

std::filesystem::path defaultDataDir() {
#if defined(__linux__) && !defined(__ANDROID__)
    if (auto folder = xdgFolder("XDG_DATA_HOME", ".local/share")) return *folder;
#else
    if (auto folder = prefFolder()) return *folder;
#endif
    return currentFolder();
}

std::optional<std::filesystem::path> defaultCacheDir() {
#if defined(__linux__) && !defined(__ANDROID__)
    return xdgFolder("XDG_CACHE_HOME", ".cache");
#else
    if (auto folder = prefFolder()) return *folder / "cache";
    return std::nullopt;
#endif
}

}  // namespace sc
