/*
 * Turns a text into the lines a label draws. Each paragraph between newlines is cut into pieces at
 * the allowed break offsets, and the pieces are packed greedily for as long as the caller's
 * measuring function says they fit. Lines are put in display order only after wrapping, because
 * the breaks have to be chosen in reading order.
 */
#include "engine/render/TextLines.h"

#ifdef TESSELLON_HAVE_UNIBREAK
#include <linebreak.h>
#endif
#ifdef TESSELLON_HAVE_FRIBIDI
#include <fribidi.h>
#endif

#include <mutex>

namespace engine {

namespace {

std::string withoutTrailingSpaces(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// The byte offsets after which a line may end, in order; the paragraph's end included.
std::vector<size_t> breakOpportunities(const std::string& para, const std::string& language) {
    std::vector<size_t> at;
#ifdef TESSELLON_HAVE_UNIBREAK
    static std::once_flag ready;
    // The library's tables must be set up before the first query; call_once keeps that to one
    // time, even with several threads.
    std::call_once(ready, [] { init_linebreak(); });
    std::vector<char> brks(para.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(para.data()), para.size(),
                        language.empty() ? nullptr : language.c_str(), brks.data());
    // The break is marked on a character's last byte, so i + 1 never falls inside a UTF-8
    // sequence.
    for (size_t i = 0; i < para.size(); ++i)
        if (brks[i] == LINEBREAK_ALLOWBREAK || brks[i] == LINEBREAK_MUSTBREAK) at.push_back(i + 1);
#else
    static_cast<void>(language);
    for (size_t i = 0; i < para.size(); ++i)
        if (para[i] == ' ') at.push_back(i + 1);
#endif
    // "ab cd" gives 3 and 5. An empty paragraph gives 0 alone, so wrap still has one piece to
    // handle.
    if (at.empty() || at.back() != para.size()) at.push_back(para.size());
    return at;
}

void wrap(const std::string& para, float maxWidth,
          const std::function<float(const std::string&)>& width, const std::string& language,
          std::vector<std::string>& lines) {
    std::string line;
    size_t from = 0;
    for (size_t to : breakOpportunities(para, language)) {
        const std::string piece = para.substr(from, to - from);
        from = to;
        const std::string candidate = line + piece;
        // A line with nothing but spaces takes any piece, so an overlong one stands alone with no
        // blank line before it. Trailing spaces are not measured: at limit 5, one unit a
        // character, "aa bb cc" becomes "aa bb" and "cc".
        if (withoutTrailingSpaces(line).empty() ||
            width(withoutTrailingSpaces(candidate)) <= maxWidth) {
            line = candidate;
        } else {
            lines.push_back(withoutTrailingSpaces(line));
            line = piece;
        }
    }
    lines.push_back(withoutTrailingSpaces(line));
}

}  // namespace

std::vector<std::string> breakLines(const std::string& text, float maxWidth,
                                    const std::function<float(const std::string&)>& width,
                                    const std::string& language) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? nl : nl - start);
        if (maxWidth <= 0.0f)
            lines.push_back(para);
        else
            wrap(para, maxWidth, width, language, lines);
        // Tested after the paragraph is added, so "a\n" gives "a" and an empty line, and an empty
        // text gives one empty line.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (std::string& line : lines) line = displayOrder(line);
    return lines;
}

std::string displayOrder(const std::string& line) {
#ifdef TESSELLON_HAVE_FRIBIDI
    // Only a line with a right-to-left character changes.
    std::vector<FriBidiChar> logical(line.size() + 1);
    const FriBidiStrIndex n =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, line.c_str(),
                                   static_cast<FriBidiStrIndex>(line.size()), logical.data());
    bool rtl = false;
    for (FriBidiStrIndex i = 0; i < n && !rtl; ++i)
        rtl = FRIBIDI_IS_RTL(fribidi_get_bidi_type(logical[static_cast<size_t>(i)]));
    if (!rtl) return line;
    std::vector<FriBidiChar> visual(static_cast<size_t>(n) + 1);
    // No direction is imposed: the line's first strongly directional character decides.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_log2vis(logical.data(), n, &direction, visual.data(), nullptr, nullptr, nullptr))
        return line;
    // A code point takes at most four bytes in UTF-8, plus one for the terminator.
    std::string out(static_cast<size_t>(n) * 4 + 1, '\0');
    const FriBidiStrIndex bytes =
        fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, visual.data(), n, out.data());
    out.resize(static_cast<size_t>(bytes));
    return out;
#else
    return line;
#endif
}

}  // namespace engine
