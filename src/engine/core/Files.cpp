/*
 * Turns bare data names into paths below one root folder and reads the text behind them. A name is
 * vetted first, then tried in the search folders in their order, then in the root itself. Reading
 * uses the same lookup and adds the size limit. The root and folder list belong to one shared
 * instance and nothing is cached, so a changed list counts from the next call.
 */
#include "engine/core/Files.h"

#include <unistd.h>

#include <filesystem>

#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"

// Where the install puts the data, seen from the program's folder (the build sets it from
// its install folders: bin -> share/tessellon by default).
#ifndef TESSELLON_INSTALLED_DATA
#define TESSELLON_INSTALLED_DATA "../share/tessellon"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* INSTALLED_DATA_FROM_PROGRAM = TESSELLON_INSTALLED_DATA;
}

FileUtils& FileUtils::instance() {
    static FileUtils files;
    return files;
}

void FileUtils::setDataRoot(const std::string& root) { root_ = root; }

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) { paths_ = folders; }

namespace {

// A data file name must stay below the data root.
bool isSafeName(const std::string& name) {
    if (name.empty()) return false;
    fs::path p(name);
    if (p.is_absolute() || name[0] == '/') return false;
    // Parts are compared whole: "a..b.png" passes, "maps/../x" is refused.
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

bool isRegularFile(const fs::path& p) {
    // With an error code, a missing file gives false instead of an exception.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (!isSafeName(name)) {
        if (!name.empty())
            log("files: refused the name \"%s\" (outside the data root)", name.c_str());
        return "";
    }
    const fs::path root(root_.empty() ? "." : root_);
    for (const std::string& folder : paths_) {
        fs::path candidate = root / folder / name;
        if (isRegularFile(candidate)) return candidate.string();
    }
    fs::path candidate = root / name;
    if (isRegularFile(candidate)) return candidate.string();
    return "";
}

std::optional<std::string> FileUtils::readText(const std::string& name, std::string* why) const {
    const std::string path = fullPathForFilename(name);
    // Stands as the reason when the lookup finds no path.
    std::string problem = "not found";
    std::string text;
    if (!path.empty() &&
        datalimits::readBoundedFile(path, datalimits::MAX_FILE_BYTES, text, problem))
        return text;
    if (why) *why = problem;
    return std::nullopt;
}

std::string FileUtils::locateDataRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path dir = exe.parent_path();
    // The program's own folder is the base, so the working directory does not matter. An absolute
    // INSTALLED_DATA_FROM_PROGRAM would replace `dir`, as operator/ does.
    for (const fs::path& candidate : {dir / "data", dir / INSTALLED_DATA_FROM_PROGRAM}) {
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

}  // namespace engine
