#include <cstdlib>
#include <string>
#include <vector>

#include "game/LevelGrid.h"
#include "game/ShareCode.h"
#include "targets/FuzzTargets.h"

namespace fuzz {

int sharecodeTarget(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sharecode::Decoded d = sharecode::decode(text);
    if (!d.ok()) {
        // A refusal always says why.
        if (d.message.empty()) std::abort();
        return 0;
    }
    // Accepted: the text is "TS1." and base64url only (spaces around it aside) ...
    const size_t first = text.find_first_not_of(" \t\r\n");
    const std::string code = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (code.rfind("TS1.", 0) != 0) std::abort();
    for (size_t i = 4; i < code.size(); ++i) {
        const char ch = code[i];
        const bool inAlphabet = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                                (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (!inAlphabet) std::abort();
    }
    // ... its cells make bricks, and the grid's own code reads back to the same grid.
    std::vector<levelgrid::Brick> bricks;
    if (!levelgrid::placeBricks(d.grid, bricks)) std::abort();
    const sharecode::Decoded again = sharecode::decode(sharecode::encode(d.grid));
    if (!again.ok() || !(again.grid == d.grid)) std::abort();
    return 0;
}

}  // namespace fuzz
