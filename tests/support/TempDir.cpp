/*
 * Gives a test a folder of its own that goes away with its object, and mirrors the built data tree
 * as real directories holding links.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace test {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& what) {
    // mkdtemp() writes the six characters over the X's in place, so the pattern has to be a
    // writable string.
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

void linkBuiltDataTree(const fs::path& to) {
    const fs::path src(TESSELLON_TEST_DATA_DIR);
    // The iterator yields a folder before its contents, so each directory exists by the time a
    // link goes into it.
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const fs::path there = to / fs::relative(e.path(), src);
        if (e.is_directory())
            fs::create_directories(there);
        else
            fs::create_symlink(e.path(), there);
    }
}

}  // namespace test
