// atlas_baker: bakes the game's SVG art into the atlas and picture files, and checks and
// copies layout files.
//
//   atlas_baker bake ART_DIR DATA_DIR
//   atlas_baker layout SOURCE.csb DEST.csb
//
// Any problem is printed as "<file>[:line]: <problem>" and the exit status is 1, so the
// build stops.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "AtlasBaker.h"
#include "JsonFile.h"

namespace fs = std::filesystem;

// librsvg's font machinery keeps its caches for the life of the process; in the sanitizer
// build that would read as leaks and fail the bake.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

int copyLayout(const fs::path& src, const fs::path& dst) {
    nlohmann::json doc;
    std::string error;
    if (!JsonFile::read(src, doc, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!doc.is_object() || doc.value("format", "") != "tessellon-layout" ||
        !doc.contains("root") || !doc["root"].is_object()) {
        std::fprintf(
            stderr,
            "%s: not a layout (needs \"format\": \"tessellon-layout\" and a \"root\" node)\n",
            src.string().c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(dst.parent_path(), ec);
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot be written (%s)\n", dst.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs("usage: atlas_baker bake ART_DIR DATA_DIR | layout SOURCE DEST\n", stdout);
        return 0;
    }
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bake" && argc == 4) {
        AtlasBaker baker(argv[2], argv[3]);
        if (baker.bake()) return 0;
        for (const auto& e : baker.errors()) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (mode == "layout" && argc == 4) return copyLayout(argv[2], argv[3]);
    std::fprintf(stderr, "usage: atlas_baker bake ART_DIR DATA_DIR | layout SOURCE DEST\n");
    return 2;
}
