#include "platform/core/Traces.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace sc {

void ClockedTrace::record(std::string_view kind, const Json& fields) {
    Json r = Json::object();
    const double t = clock_ ? clock_->unscaledTime : 0.0;
    r["t"] = std::round(t * 1000.0) / 1000.0;
    r["frame"] = clock_ ? clock_->frameCount : 0;
    r["kind"] = std::string(kind);
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) r[it.key()] = it.value();
    write(std::move(r));
}

std::vector<Json> MemoryTrace::ofKind(std::string_view kind) const {
    std::vector<Json> out;
    for (const Json& r : records_)
        if (r["kind"] == kind) out.push_back(r);
    return out;
}

FileTrace::FileTrace(const std::filesystem::path& file) : file_(file), out_(std::fopen(file.c_str(), "w")) {
    if (!out_) {
        throw std::runtime_error("cannot write the trace file " + file.string() + " (" + std::strerror(errno) + ")");
    }
}

FileTrace::~FileTrace() {
    if (out_) std::fclose(out_);
}

void FileTrace::onFailure(std::function<void(const std::string&)> handler) {
    onFailure_ = std::move(handler);
    if (error_ && onFailure_) onFailure_(*error_);
}

void FileTrace::write(Json record) {
    if (error_) return;
    const std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    errno = 0;
    // Flushed at once: a crash keeps everything up to the last record, and a failed write shows here.
    if (std::fputs(line.c_str(), out_) < 0 || std::fputc('\n', out_) == EOF || std::fflush(out_) != 0) {
        const int fault = errno;
        // Cut the half-written record off, so that every line of the file is a whole record. The
        // stream goes first: closing it could otherwise still write what it holds after the cut.
        const int fd = ::dup(::fileno(out_));
        std::fclose(out_);
        out_ = nullptr;
        if (fd >= 0) {
            // On a device this fails, and there is nothing to cut.
            [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(written_));
            ::close(fd);
        }
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", record.value("t", 0.0));
        error_ = "cannot write the trace file " + file_.string() + " (" +
                 (fault ? std::strerror(fault) : "write failed") + "): the records from t = " + at + " s on are lost";
        if (onFailure_) onFailure_(*error_);
        return;
    }
    written_ += line.size() + 1;
}

}  // namespace sc
