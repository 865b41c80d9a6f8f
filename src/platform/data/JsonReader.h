#pragma once

// Parses the JSON text of the game's own files (scenes, templates, animator graphs, materials,
// scenarios): one error type, naming the file and the line and column of the fault.

#include "platform/core/Trace.h"

#include <string>
#include <string_view>

namespace sc {

// Deeper than any file of the game (the deepest template is 22 levels) by a wide margin, and
// shallow enough that everything that walks a document recursively (copies, the builders of
// object trees, the trace's writer) stays far from the end of its stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses `text`; throws DataError "SOURCE:LINE:COLUMN: what is wrong" on a syntax error, a number
// out of a double's range (1e400) or nesting deeper than kMaxJsonDepth.
Json parseJsonText(std::string_view text, const std::string& source);

}  // namespace sc
