/*
 * Builds the folder's path as a string from the environment or the user's password entry; it
 * creates nothing on disk.
 */
#include "engine/core/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

std::string xdgFolder(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tessellon";
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, otherwise the path would start at the root.
    std::string homeDir = home && home[0] ? home : "";
    if (homeDir.empty()) {
        if (const passwd* pw = getpwuid(getuid())) homeDir = pw->pw_dir ? pw->pw_dir : "";
    }
    if (homeDir.empty()) homeDir = ".";
    return homeDir + "/" + underHome + "/tessellon";
}

}  // namespace engine
