// What whoever built the game chose (CMake options); a build that says nothing keeps the
// game as it ships from source.
#pragma once

// The address the connectivity probe asks; "" when the build turned the probe off (the
// game then never asks and plays offline).
#ifndef TESSELLON_PROBE_URL
#define TESSELLON_PROBE_URL "http://www.google.com/"
#endif

inline constexpr const char* BUILT_PROBE_URL = TESSELLON_PROBE_URL;
inline constexpr bool PROBE_BUILT_IN = BUILT_PROBE_URL[0] != '\0';
