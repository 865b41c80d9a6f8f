#pragma once
// Trace sinks: records stamped with the world's clock, {"t": unscaled s (3 decimals),
// "frame": N, "kind": K, ...fields}, written as JSON lines to a file or kept in memory.

#include "platform/core/Clock.h"
#include "platform/core/Trace.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sc {

class ClockedTrace : public Trace {
public:
    // The clock may be set after construction (the world that owns it is made later).
    void setClock(const Clock* clock) { clock_ = clock; }
    void record(std::string_view kind, const Json& fields) final;

protected:
    virtual void write(Json record) = 0;

private:
    const Clock* clock_ = nullptr;
};

class MemoryTrace final : public ClockedTrace {
public:
    const std::vector<Json>& records() const { return records_; }
    std::vector<Json> ofKind(std::string_view kind) const;
    void clear() { records_.clear(); }

protected:
    void write(Json record) override { records_.push_back(std::move(record)); }

private:
    std::vector<Json> records_;
};

// Each record is flushed as it is written, so a crash keeps everything before it and a write that
// fails (disk full, a file that takes no data) shows up at that record. That record is cut off the
// file and every later one is dropped: the file holds whole records only, and no holes.
class FileTrace final : public ClockedTrace {
public:
    // Throws std::runtime_error naming the file when it cannot be created.
    explicit FileTrace(const std::filesystem::path& file);
    ~FileTrace() override;
    FileTrace(const FileTrace&) = delete;
    FileTrace& operator=(const FileTrace&) = delete;

    // The first failed write in words, naming the file and the fault; nothing while all is written.
    const std::optional<std::string>& error() const { return error_; }
    // Called once, from the record that failed to be written (records it makes are dropped). Set
    // after a failure, it is called at once.
    void onFailure(std::function<void(const std::string& error)> handler);

protected:
    void write(Json record) override;

private:
    std::filesystem::path file_;  // for messages
    std::FILE* out_;              // null once a write failed
    std::size_t written_ = 0;     // bytes of the whole records written, from the start of the file
    std::optional<std::string> error_;
    std::function<void(const std::string&)> onFailure_;  // may be empty
};

}  // namespace sc
