#pragma once
// Fills a plain record from a JSON object by member name, the way the game reads documents it
// downloads: names match exactly (case included), members come in any order, members the record
// does not name are ignored, and a field whose member is missing gets its zero value (empty text,
// false, 0). A member of the wrong kind (a text where a switch belongs, a number beyond 32 bits)
// also leaves its field at zero and is named in the result's notes, so the caller can say so.
//
// Game code names its fields once and never sees the JSON library:
//   sc::JsonRecord record;
//   record.text("ServerBanner_ID", &data.ServerBanner_ID).flag("ShowTopBanner", &data.ShowTopBanner);
//   if (auto result = record.read(body); !result.ok()) ...

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sc {

class JsonRecord {
public:
    struct Result {
        std::string error;               // set when the text is not one JSON object: nothing was read
        std::vector<std::string> notes;  // members of the wrong kind, e.g. "Adtime: not a 32-bit whole number"
        bool ok() const { return error.empty(); }
    };

    JsonRecord& text(std::string name, std::string* field);
    JsonRecord& flag(std::string name, bool* field);
    JsonRecord& integer(std::string name, int* field);  // 32-bit signed

    // Sets every named field: from the document where it has the member, zero otherwise. When
    // the text is not a JSON object, every field is left as it was.
    Result read(std::string_view jsonText) const;

private:
    struct Field {
        std::string name;
        std::variant<std::string*, bool*, int*> target;
    };
    std::vector<Field> fields_;
};

}  // namespace sc
