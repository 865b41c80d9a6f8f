/*
 * Fills caller-owned variables from the members of one JSON document. The registering calls only
 * store a name and a typed pointer in fields_; read() later parses the text, refuses anything but
 * an object, and then visits each stored pointer. The pointers must therefore still be valid
 * whenever read() runs, and one record can read several documents in turn.
 */
#include "platform/data/JsonRecord.h"

#include "platform/data/JsonReader.h"
#include "platform/data/Registry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace sc {

// The pointer's type picks the alternative of Field::target, and through it the branch read()
// takes for this member.
JsonRecord& JsonRecord::text(std::string name, std::string* field) {
    fields_.push_back({std::move(name), field});
    return *this;
}

JsonRecord& JsonRecord::flag(std::string name, bool* field) {
    fields_.push_back({std::move(name), field});
    return *this;
}

JsonRecord& JsonRecord::integer(std::string name, int* field) {
    fields_.push_back({std::move(name), field});
    return *this;
}

JsonRecord::Result JsonRecord::read(std::string_view jsonText) const {
    Result result;
    // The game's one JSON reader, with its nesting limit: a hostile document nested a million
    // levels deep would otherwise take the parser's recursive clean-up past the end of the stack.
    nlohmann::json doc;
    try {
        doc = parseJsonText(jsonText, "body");
    } catch (const DataError& e) {
        result.error = std::string("not JSON (") + e.what() + ")";
        return result;
    }
    // Checked before the loop so that a list or a bare number changes no field; the text [1] gives
    // "a JSON array, not an object".
    if (!doc.is_object()) {
        result.error = std::string("a JSON ") + doc.type_name() + ", not an object";
        return result;
    }
    for (const Field& f : fields_) {
        const auto member = doc.find(f.name);
        const bool present = member != doc.end();
        std::visit(
            [&](auto* target) {
                using T = std::remove_pointer_t<decltype(target)>;
                *target = T{};
                // The zero is already assigned here, so a missing member is silent, while a null
                // one counts as present and earns a note.
                if (!present) return;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (member->is_string()) *target = member->template get<std::string>();
                    else result.notes.push_back(f.name + ": not a text");
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (member->is_boolean()) *target = member->template get<bool>();
                    else result.notes.push_back(f.name + ": not true or false");
                } else {
                    // Stays false for texts and for numbers written with a fraction or exponent,
                    // so 3.0 is noted rather than converted.
                    bool fits = false;
                    if (member->is_number_integer()) {
                        // Large values need the unsigned test: 18446744073709551615 taken as
                        // int64_t would be -1 and seem to fit.
                        if (member->is_number_unsigned()) {
                            const auto v = member->template get<uint64_t>();
                            fits = v <= uint64_t(std::numeric_limits<int>::max());
                            if (fits) *target = int(v);
                        } else {
                            const auto v = member->template get<int64_t>();
                            fits = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
                            if (fits) *target = int(v);
                        }
                    }
                    if (!fits) result.notes.push_back(f.name + ": not a 32-bit whole number");
                }
            },
            f.target);
    }
    return result;
}

}  // namespace sc
