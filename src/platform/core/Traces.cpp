#include "platform/core/Traces.h"

#include <cmath>
#include <stdexcept>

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

FileTrace::FileTrace(const std::filesystem::path& file) : out_(std::fopen(file.c_str(), "w")) {
    if (!out_) throw std::runtime_error("cannot write the trace file " + file.string());
}

FileTrace::~FileTrace() {
    if (out_) std::fclose(out_);
}

void FileTrace::write(Json record) {
    const std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);  // a crash keeps everything up to the last record
}

}  // namespace sc
