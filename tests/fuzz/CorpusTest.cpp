// Every committed seed of every fuzz target, fed to the target as the fuzzer would: an
// input that once crashed a reader stays here as a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

// Runs each fuzz target over the files of its own corpus folder, inside one ordinary test process.
// Each entry of the list at the end pairs a folder name with a target function and becomes one
// test, which sorts the folder's files, reads each whole and hands its bytes to the function. The
// targets return 0 on every path, so a broken rule shows as an abort or crash that ends the
// program.
struct Target {
    const char* corpus;
    int (*run)(const uint8_t*, size_t);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EverySeedIsReadWithoutACrash) {
    const fs::path dir = fs::path(TESSELLON_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().corpus;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> seeds;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) seeds.push_back(e.path());
    // Directory order is unspecified; sorting gives the same sequence on each machine, which
    // matters because the targets share process-wide caches.
    std::sort(seeds.begin(), seeds.end());
    // Without this an empty folder would pass with nothing run.
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"layout", fuzz::layoutTarget},
                                           Target{"atlas", fuzz::atlasTarget},
                                           Target{"particles", fuzz::particlesTarget},
                                           Target{"config", fuzz::configTarget},
                                           Target{"sharecode", fuzz::sharecodeTarget},
                                           Target{"keys", fuzz::keysTarget}),
                         [](const auto& param) { return std::string(param.param.corpus); });

}  // namespace
