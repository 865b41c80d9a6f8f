#pragma once
// Line breaking for UI texts: pure, so it is tested without a font or a window.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace sc::ui {

struct TextLine {
    size_t begin = 0;   // byte offset in the text
    size_t length = 0;  // bytes, trailing spaces left out
    float width = 0;    // as measured, pixels
};

// Width in pixels of the UTF-8 bytes [begin, end).
using TextMeasure = std::function<float(const char* begin, const char* end)>;

// Breaks `text` into lines no wider than `width` pixels: at every '\n', and between words. A word
// too long for a line of its own is cut between characters. A width of 0 or less breaks only
// at '\n'. An empty text has no lines.
std::vector<TextLine> wrapText(std::string_view text, float width, const TextMeasure& measure);

}  // namespace sc::ui
