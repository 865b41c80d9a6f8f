#include "platform/core/Log.h"

#include "platform/core/Trace.h"

#include <cstdio>

namespace sc {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    if (echo_) {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(logLevelName(level).size()),
                     logLevelName(level).data(), static_cast<int>(text.size()), text.data());
    }
    if (trace_) trace_->record("log", Json{{"level", logLevelName(level)}, {"text", std::string(text)}});
}

}  // namespace sc
