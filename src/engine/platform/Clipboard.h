// The system clipboard's text (SDL's). In the browser SDL's clipboard stays inside the page:
// the web bridge reaches the browser's own.
#pragma once

#include <string>

namespace engine {

// False when there is no clipboard (no video system).
bool setClipboardText(const std::string& text);
// "" when it holds no text.
std::string clipboardText();

}  // namespace engine
