// Sound, fonts, pictures and the network are opened on first use (LazyLibraries.cpp):
// the first frame does not wait for the dynamic linker to load them.
#pragma once

namespace engine {

// Opens those libraries on a thread of its own, so that their first use finds them open.
#ifdef __EMSCRIPTEN__
inline void warmLazyLibraries() {}
#else
void warmLazyLibraries();
#endif

}  // namespace engine
