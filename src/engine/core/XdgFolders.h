// The game's folder under one of the freedesktop base directories (data, configuration).
#pragma once

#include <string>

namespace engine {

// "$<variable>/tessellon" when the variable holds an absolute path (relative values are
// ignored, as the base-directory rules say); otherwise "<home>/<underHome>/tessellon",
// with the home folder from $HOME, the password database or, failing both, ".".
//   xdgFolder("XDG_DATA_HOME", ".local/share")   ~/.local/share/tessellon
std::string xdgFolder(const char* variable, const char* underHome);

}  // namespace engine
