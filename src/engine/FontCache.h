// FontCache: the TTF fonts of labels, opened once per file and point size.
//
// Fonts are named by bare file name and found through the search folders. A font that is
// missing or cannot be opened is said once in the log (naming it) and replaced by the
// first font of the data root's "fonts" folder; an empty name means that first font,
// silently. The fonts stay open until clear(), or until the cache goes at the end of the
// process.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

struct _TTF_Font;

namespace engine {

class FontCache {
public:
    static FontCache& instance();
    ~FontCache() { clear(); }
    // The font for `name` at `pointSize` (pixels of em height); nullptr when there is no
    // usable font at all.
    _TTF_Font* font(const std::string& name, int pointSize);
    // Closes every font and forgets what was looked up (a new data root).
    void clear();

private:
    std::string pathFor(const std::string& name);
    std::string firstFontFile(const std::string& except) const;
    _TTF_Font* open(const std::string& path, int pointSize);

    std::string root_;                                   // the data root of the look-ups
    std::unordered_map<std::string, std::string> paths_;  // name -> file ("" : none)
    struct FontClose {
        void operator()(_TTF_Font* f) const noexcept;
    };
    // nullptr for a file and size that failed to open
    std::map<std::pair<std::string, int>, std::unique_ptr<_TTF_Font, FontClose>> open_;
    std::set<std::string> broken_;                        // files that failed to open
};

}  // namespace engine
