// Lines of a label's text, for any language: breaks where the Unicode line-breaking rules
// allow (libunibreak: after spaces and hyphens, between ideographs, never before "!" or
// after a no-break space), then each line in display order (fribidi), so that a
// right-to-left script reads right. Builds without those libraries (the browser's) break
// at spaces only and keep the logical order.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Splits `text` at '\n', then, when `maxWidth` > 0, wraps each paragraph so that no line
// is wider than `maxWidth` as `width` measures it; a piece that cannot be broken and is
// wider keeps a line of its own. Spaces at a wrapped line's end are dropped. `language`
// ("fr", "ja", ...; "" for none) tunes the breaking rules.
std::vector<std::string> breakLines(const std::string& text, float maxWidth,
                                    const std::function<float(const std::string&)>& width,
                                    const std::string& language);

// One line in the order its characters are drawn, left to right.
std::string displayOrder(const std::string& line);

}  // namespace engine
