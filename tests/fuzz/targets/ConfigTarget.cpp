#include <string>

#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "game/GameConfig.h"

namespace fuzz {

int configTarget(const uint8_t* data, size_t size) {
    setUpOnce();
    const GameConfig c =
        GameConfig::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    // Every value read is a string of its own (no view into the freed document).
    size_t total = c.probeUrl.size();
    for (const std::string& id : c.leaderboardsAndroid) total += id.size();
    (void)total;
    endInput();
    return 0;
}

}  // namespace fuzz
