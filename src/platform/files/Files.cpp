#include "platform/files/Files.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace sc::files {

namespace {

struct CloseRw {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RwHandle = std::unique_ptr<SDL_RWops, CloseRw>;

RwHandle open(const std::filesystem::path& file, std::string* error) {
    // A folder opens as a stream on Linux and reads as nothing: only a regular file is an asset.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        if (error) *error = "cannot be opened (it is a folder)";
        return nullptr;
    }
    errno = 0;
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!rw && error) {
        // SDL's own message only repeats the path; the system's reason says more where there is one.
        const int code = errno;
        const char* why = code != 0 ? std::strerror(code) : SDL_GetError();
        *error = std::string("cannot be opened") + (why && *why ? std::string(" (") + why + ")" : std::string());
    }
    return RwHandle(rw);
}

template <class Bytes>
bool readAll(const std::filesystem::path& file, Bytes& out, std::string* error) {
    RwHandle rw = open(file, error);
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw.get());
    if (size > Sint64(kMaxFileBytes)) {
        if (error) *error = "is over 1 GiB";
        return false;
    }
    // A size the stream cannot tell (a pipe) is read in pieces until its end.
    if (size >= 0) out.reserve(size_t(size));
    char chunk[64 * 1024];
    while (true) {
        const size_t got = SDL_RWread(rw.get(), chunk, 1, sizeof chunk);
        if (got == 0) break;
        if (out.size() + got > kMaxFileBytes) {
            if (error) *error = "is over 1 GiB";
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    // SDL_RWread returns 0 at the end and on an error alike: a file shorter than its size says
    // it was cut or could not be read to the end.
    if (size >= 0 && out.size() != size_t(size)) {
        if (error) *error = "cannot be read to its end";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<unsigned char>> read(const std::filesystem::path& file, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!readAll(file, bytes, error)) return std::nullopt;
    return bytes;
}

std::optional<std::string> readText(const std::filesystem::path& file, std::string* error) {
    std::string text;
    if (!readAll(file, text, error)) return std::nullopt;
    return text;
}

bool exists(const std::filesystem::path& file) { return open(file, nullptr) != nullptr; }

std::vector<FolderEntry> list(const std::filesystem::path& folder) {
    std::vector<FolderEntry> out;
#if !defined(__ANDROID__)
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const uintmax_t bytes = it->file_size(entryError);
        out.push_back({it->path().filename().string(), entryError ? 0 : uint64_t(bytes)});
    }
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
#else
    (void)folder;
#endif
    return out;
}

}  // namespace sc::files
