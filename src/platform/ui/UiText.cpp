#include "platform/ui/UiText.h"

namespace sc::ui {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the UTF-8 character that starts at `i`.
size_t nextChar(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && isContinuation(s[i])) ++i;
    return i;
}

}  // namespace

std::vector<TextLine> wrapText(std::string_view text, float width, const TextMeasure& measure) {
    std::vector<TextLine> lines;
    if (text.empty()) return lines;
    const char* base = text.data();
    auto emit = [&](size_t begin, size_t end) {
        while (end > begin && text[end - 1] == ' ') --end;
        lines.push_back(TextLine{begin, end - begin, measure(base + begin, base + end)});
    };
    auto fits = [&](size_t begin, size_t end) { return width <= 0 || measure(base + begin, base + end) <= width; };

    for (size_t paragraph = 0;;) {
        size_t stop = text.find('\n', paragraph);
        if (stop == std::string_view::npos) stop = text.size();
        const size_t before = lines.size();
        size_t line = paragraph;  // start of the line being filled
        size_t fitted = line;     // end of what fits on it so far
        size_t i = paragraph;     // start of the next word (or of the leading spaces)
        while (i < stop) {
            size_t wordEnd = i;
            while (wordEnd < stop && text[wordEnd] != ' ') ++wordEnd;
            if (fits(line, wordEnd)) {
                fitted = wordEnd;
                i = wordEnd;
                while (i < stop && text[i] == ' ') ++i;
            } else if (fitted > line) {  // the word starts the next line
                emit(line, fitted);
                line = fitted = i;
            } else {  // a word wider than a whole line: cut it where it stops fitting
                size_t cut = nextChar(text, line);
                while (cut < wordEnd && fits(line, nextChar(text, cut))) cut = nextChar(text, cut);
                emit(line, cut);
                line = fitted = i = cut;
            }
        }
        if (fitted > line || lines.size() == before) emit(line, fitted);
        if (stop == text.size()) break;
        paragraph = stop + 1;
    }
    return lines;
}

}  // namespace sc::ui
