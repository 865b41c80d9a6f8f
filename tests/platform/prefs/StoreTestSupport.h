#pragma once
// Helpers for the tests of the file-backed platform services (preferences, analytics store).

#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sc::test {

// Keeps every record; safe to write from several threads.
class RecordingTrace final : public Trace {
public:
    void record(std::string_view kind, const Json& fields) override {
        std::lock_guard lock(mutex_);
        records_.push_back({std::string(kind), fields});
    }

    // The fields of every record of `kind`, in order.
    std::vector<Json> of(std::string_view kind) const {
        std::lock_guard lock(mutex_);
        std::vector<Json> found;
        for (const auto& [recordKind, fields] : records_) {
            if (recordKind == kind) found.push_back(fields);
        }
        return found;
    }

    // The texts of the log lines written at `level` ("info", "warning", "error").
    std::vector<std::string> logLines(std::string_view level) const {
        std::vector<std::string> lines;
        for (const Json& fields : of("log")) {
            if (fields.at("level") == level) lines.push_back(fields.at("text"));
        }
        return lines;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> records_;
};

// A fresh folder for one test, removed with everything in it (write-protected parts too).
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "stormcity-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
        path_ = pattern;
    }
    ~ScratchDir() {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::end(it);
             it.increment(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites the store's second and third 4 KB pages with garbage: a damaged file that still
// has a valid header, so only an integrity check finds it.
inline void damagePages(const std::filesystem::path& file) {
    std::string bytes = readBytes(file);
    for (std::size_t i = 4096; i < 3 * 4096 && i < bytes.size(); ++i) bytes[i] = '\xAB';
    writeBytes(file, bytes);
}

// The bytes of every regular file under `folder`, by path: two snapshots compare equal when
// nothing was written, created or removed there.
inline std::map<std::filesystem::path, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::filesystem::path, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path()] = readBytes(entry.path());
    }
    return files;
}

// Bytes that no SQLite file starts with: no "SQLite format 3" header.
inline std::string garbageBytes(std::size_t size = 8192) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;  // a fixed sequence, so a failure can be repeated
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace sc::test
