/*
 * Turns a loose argument value into text by visiting the variant. Strings gain quotes, so text "3"
 * and number 3 read differently; floats go through a stream, printing 0.5, not 0.500000.
 */
#include "platform/core/Value.h"

#include <sstream>

namespace sc {

std::string describe(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            std::ostringstream s;
            s << f;
            return s.str();
        }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace sc
