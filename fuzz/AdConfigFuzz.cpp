// Fuzz target of the remote ad configuration reader: any body a server may send is read into the
// record without a crash, a hang or undefined behaviour, and a text that is not a JSON object
// leaves the record as it was.

#include "ads/Data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    Data data;
    data.Adtime = 300;
    data.ServerBanner_ID = "kept";
    const sc::JsonRecord::Result result = Data::read(text, data);
    if (!result.ok() && (data.Adtime != 300 || data.ServerBanner_ID != "kept")) std::abort();
    return 0;
}
