#include <cstdlib>
#include <string>

#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "engine/core/Log.h"
#include "engine/input/KeyBindings.h"

namespace fuzz {

int keysTarget(const uint8_t* data, size_t size) {
    setUpOnce();
    engine::KeyBindings keys;
    keys.loadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz/keys.conf");
    // However many bad lines, a file's problems are one log line.
    if (engine::logsink::captured().size() > 1) std::abort();
    (void)keys.keyFor(0);
    endInput();
    return 0;
}

}  // namespace fuzz
