#pragma once
// The debug log: information, warning and error lines to the trace and, echoed, through SDL's
// log (Android's log on a phone; standard error elsewhere, as "[level] text").

#include <string>
#include <string_view>

namespace sc {

class Trace;

enum class LogLevel { Info,
                      Warning,
                      Error };

std::string_view logLevelName(LogLevel level);  // "info", "warning", "error"

class Log {
public:
    // `trace` may be null; `echo` writes lines to SDL's log as well.
    explicit Log(Trace* trace = nullptr, bool echo = true) : trace_(trace), echo_(echo) {}

    void setTrace(Trace* trace) { trace_ = trace; }
    void setEcho(bool echo) { echo_ = echo; }

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

private:
    Trace* trace_;
    bool echo_;
};

}  // namespace sc
