/*
 * Sends a log line to two independent places: SDL's log when echo is on, and the trace when one is
 * set. write() does both, splitting the text for SDL but recording it whole in the trace. Off
 * Android it first installs an output function that prints to standard error.
 */
#include "platform/core/Log.h"

#include "platform/core/Trace.h"

#include <SDL_log.h>

#include <cstdio>
#include <mutex>

namespace sc {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

namespace {

#if !defined(__ANDROID__)
// SDL's own output writes "INFO: text"; the game's lines keep the form the tools read.
void writeToStandardError(void*, int, SDL_LogPriority priority, const char* message) {
    // SDL's lower priorities, such as debug, print as info, and critical prints as error.
    const char* level = priority >= SDL_LOG_PRIORITY_ERROR ? "error" : priority == SDL_LOG_PRIORITY_WARN ? "warning"
                                                                                                         : "info";
    std::fprintf(stderr, "[%s] %s\n", level, message);
}
#endif

SDL_LogPriority priorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return SDL_LOG_PRIORITY_INFO;
        case LogLevel::Warning: return SDL_LOG_PRIORITY_WARN;
        case LogLevel::Error: return SDL_LOG_PRIORITY_ERROR;
    }
    return SDL_LOG_PRIORITY_INFO;
}

// SDL cuts a message at SDL_MAX_LOG_MESSAGE bytes (with its end): longer lines go in pieces.
constexpr size_t kLogPiece = SDL_MAX_LOG_MESSAGE - 16;

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    if (echo_) {
#if !defined(__ANDROID__)
        static std::once_flag output;
        // SDL's output function is process-wide, so one installation serves every Log.
        std::call_once(output, [] { SDL_LogSetOutputFunction(writeToStandardError, nullptr); });
#endif
        size_t at = 0;
        // The test comes after the body, so an empty text still writes one line. A text of
        // kLogPiece + 1 bytes makes two pieces, the second one byte long.
        do {
            const std::string_view piece = text.substr(at, kLogPiece);
            SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priorityOf(level), "%.*s", int(piece.size()), piece.data());
            at += kLogPiece;
        } while (at < text.size());
    }
    if (trace_) trace_->record("log", Json{{"level", logLevelName(level)}, {"text", std::string(text)}});
}

}  // namespace sc
