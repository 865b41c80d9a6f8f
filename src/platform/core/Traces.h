#pragma once
// Trace sinks: records stamped with the world's clock, {"t": unscaled s (3 decimals),
// "frame": N, "kind": K, ...fields}, written as JSON lines to a file or kept in memory.

#include "platform/core/Clock.h"
#include "platform/core/Trace.h"

#include <cstdio>
#include <filesystem>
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

class FileTrace final : public ClockedTrace {
public:
    // Throws std::runtime_error naming the file when it cannot be created.
    explicit FileTrace(const std::filesystem::path& file);
    ~FileTrace() override;
    FileTrace(const FileTrace&) = delete;
    FileTrace& operator=(const FileTrace&) = delete;

protected:
    void write(Json record) override;

private:
    std::FILE* out_;
};

}  // namespace sc
