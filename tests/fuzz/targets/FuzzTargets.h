// Fuzz targets of the game's data readers. Each takes one input of any bytes and must
// neither crash nor leak nor throw; a bad input only gives log lines and the reader's
// fallback. The same functions back the libFuzzer programs (TESSELLON_FUZZ) and the
// corpus test of the default test run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The layout loader (a ".csb" text), followed by the layout pass over the tree it built.
int layoutTarget(const uint8_t* data, size_t size);
// The sprite-frame atlas file (its texture is the built atlas picture).
int atlasTarget(const uint8_t* data, size_t size);
// The particle definition file, followed by a few steps of the system it made.
int particlesTarget(const uint8_t* data, size_t size);
// The configuration file.
int configTarget(const uint8_t* data, size_t size);
// The level code reader: nothing but a sound code is accepted, and what it accepts is a
// level whose own code reads back to the same grid.
int sharecodeTarget(const uint8_t* data, size_t size);
// The player's keys file (keys.conf): at most one log line, however bad the file.
int keysTarget(const uint8_t* data, size_t size);

// Called once before the first input: the built data tree as the data root, a scratch
// folder for the inputs that must be files, the log kept off stderr.
void setUpOnce();

}  // namespace fuzz
