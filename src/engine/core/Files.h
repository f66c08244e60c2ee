// Files of the game's data, opened by bare name through a replaceable list of search
// folders below the data root (first match wins), then the data root itself.
// Names that are absolute or contain ".." are refused (with a log line): no data file
// name can make the game open a file outside the data root.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& instance();

    void setDataRoot(const std::string& root);
    const std::string& getDataRoot() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& folders);
    const std::vector<std::string>& getSearchPaths() const { return paths_; }

    // Full path of a data file, or "" when it is in no search folder nor the root.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // Whole contents, or nullopt when missing, not a regular file or larger than a data
    // file may be (engine/DataLimits.h); `why` then says which (no log line: callers say
    // what they needed).
    std::optional<std::string> readText(const std::string& name, std::string* why = nullptr) const;

    // Finds the data root when none was given: "<exe dir>/data", then the installed data
    // folder seen from the program ("<exe dir>/../share/tessellon" unless the build moved
    // them). "" when neither exists.
    static std::string locateDataRoot();

private:
    std::string root_;
    std::vector<std::string> paths_;
};

}  // namespace engine
