/*
 * Walks a name one decoded code point at a time and stops at the first broken rule, leaving the
 * reason in `why`.
 */
#include "game/PlayerName.h"

#include "engine/core/Utf8.h"

bool validPlayerName(const std::string& name, std::string& why) {
    size_t chars = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < name.size();) {
        uint32_t cp = 0;
        const size_t n = engine::utf8::decode(name, i, cp);
        if (n == 0) {
            why = "the name is not valid UTF-8";
            return false;
        }
        // Control characters (C0, DEL, C1), line and paragraph separators, and the marks
        // that turn text around or hide it.
        if (engine::utf8::isHidden(cp)) {
            why = "the name holds a control character";
            return false;
        }
        // Refusing a space at the start or after another space leaves just a single trailing space
        // for the check after the loop.
        if (cp == ' ' && (chars == 0 || previous == ' ')) {
            why = "the name starts with a space or has two in a row";
            return false;
        }
        previous = cp;
        ++chars;
        i += n;
    }
    // `chars` counts code points, not bytes, so 24 characters of four bytes each (96 bytes) still
    // pass.
    if (chars == 0 || chars > PLAYER_NAME_MAX_CHARS) {
        static_assert(PLAYER_NAME_MAX_CHARS == 24, "the words below name the limit");
        why = "the name must be 1 to 24 characters";
        return false;
    }
    if (previous == ' ') {
        why = "the name ends with a space";
        return false;
    }
    return true;
}
