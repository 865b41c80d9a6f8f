#pragma once
// The trace: one JSON line per thing that happened, for tests, bots and bug reports.
// Every record carries the unscaled run time and the frame number of the clock the
// trace was made with; callers add the kind and the kind's own fields.

#include <nlohmann/json.hpp>

#include <string_view>

namespace sc {

using Json = nlohmann::json;

class Trace {
public:
    virtual ~Trace() = default;

    // Writes one record. `fields` must be a JSON object (or null for none).
    virtual void record(std::string_view kind, const Json& fields) = 0;
};

// A trace that keeps nothing: the default when no --trace file is given.
class NullTrace final : public Trace {
public:
    void record(std::string_view, const Json&) override {}
};

}  // namespace sc
