#include "platform/data/JsonReader.h"

#include "platform/data/Registry.h"

#include <algorithm>

namespace sc {

namespace {

std::string place(std::size_t line, std::size_t column) {
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Finds the first bracket deeper than the limit before the library builds anything: its tree
// builder recurses to free a tree it gave up on, and the place is wanted in the message.
void checkDepth(std::string_view text, const std::string& source) {
    int depth = 0;
    bool inString = false, escaped = false;
    std::size_t line = 1, column = 0;
    for (const char c : text) {
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth)
                throw DataError(source + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels" +
                                place(line, column));
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}

// The library's tree builder, with the fault's place in front of its error.
class PlacedErrors : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    PlacedErrors(Json& result, std::string_view text, const std::string& source)
        : json_sax_dom_parser(result, true), text_(text), source_(source) {}

    // `offset` is the count of bytes read when the fault was seen.
    bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception& e) {
        // The library's messages start with "[json.exception.parse_error.101] parse error at line
        // 3, column 7: " or "[json.exception.out_of_range.406] "; the place is said once, ours.
        std::string what = e.what();
        if (const auto tag = what.find("] "); what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
            what = what.substr(tag + 2);
        if (what.rfind("parse error at line", 0) == 0)
            if (const auto cut = what.find(": "); cut != std::string::npos) what = what.substr(cut + 2);
        const std::string_view read = text_.substr(0, std::min(offset, text_.size()));
        const std::size_t lineStart = read.rfind('\n');
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
        const std::size_t column = lineStart == std::string_view::npos ? read.size() : read.size() - lineStart - 1;
        const std::string at = place(line, std::max<std::size_t>(column, 1));
        // 406: a number beyond a double's range (1e400), valid JSON that no field can hold.
        if (e.id == 406) throw DataError(source_ + ": a number too large" + at + " (" + what + ")");
        throw DataError(source_ + ": not valid JSON" + at + " (" + what + ")");
    }

private:
    std::string_view text_;
    const std::string& source_;
};

}  // namespace

Json parseJsonText(std::string_view text, const std::string& source) {
    checkDepth(text, source);
    Json result;
    PlacedErrors builder(result, text, source);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return result;
}

}  // namespace sc
