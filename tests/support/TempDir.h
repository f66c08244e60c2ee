// A fresh folder under the system's temporary folder for one test (or one suite), removed
// with everything in it when the object goes.
//
//   test::TempDir dir("store");          // tessellon-store-XXXXXX in the temporary folder
//   openSqliteStore(dir.str());
//   std::ofstream(dir / "broken.json") << "{";
#pragma once

#include <filesystem>
#include <string>

namespace test {

class TempDir {
public:
    // `what` names the folder: "tessellon-<what>-" and six unique characters.
    explicit TempDir(const std::string& what = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Fills `to` with the built data tree as links to its files, so that a test can replace
// or remove the few files it is about and leave the build's own tree alone.
void linkBuiltDataTree(const std::filesystem::path& to);

}  // namespace test
