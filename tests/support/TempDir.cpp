#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& what) {
    std::string pattern = (fs::temp_directory_path() / ("tessellon-" + what + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) {
        path_ = pattern;
        return;
    }
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    path_ = fs::temp_directory_path() / ("tessellon-" + what);
    std::error_code ec;
    fs::create_directories(path_, ec);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace test
