// FontCache: the TTF fonts of labels, opened once per file and point size.
//
// Fonts are named by bare file name and found through the search folders. A font that is
// missing or cannot be opened is said once in the log (naming it) and replaced by the
// first font of the data root's "fonts" folder; an empty name means that first font,
// silently. The fonts stay open until clear(), or until the cache goes at the end of the
// process. Each file is read once and its bytes kept: every size opened from it reads its
// glyphs from memory (opened from the file, each glyph of a new size was a seek and a
// read of it).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace engine {

class FontCache {
public:
    static FontCache& instance();
    ~FontCache() { clear(); }
    // The font for `name` at `pointSize` (pixels of em height), drawing glyphs stroked
    // `outline` pixels wide when that is not 0 (a font object of its own, so that neither
    // loses its rendered glyphs to the other); nullptr when there is no usable font at all.
    _TTF_Font* font(const std::string& name, int pointSize, int outline = 0);
    // Closes every font and forgets what was looked up (a new data root).
    void clear();

private:
    std::string pathFor(const std::string& name);
    std::string firstFontFile(const std::string& except) const;
    _TTF_Font* open(const std::string& path, int pointSize, int outline);

    std::string root_;                                    // the data root of the look-ups
    std::unordered_map<std::string, std::string> paths_;  // name -> file ("" : none)
    struct FontClose {
        void operator()(_TTF_Font* f) const noexcept;
    };
    // (file, size, outline) -> font; nullptr for one that failed to open
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<_TTF_Font, FontClose>> open_;
    std::set<std::string> broken_;  // files that failed to open
    // file -> its bytes, which the fonts opened from it read while they are open
    std::map<std::string, std::vector<unsigned char>> bytes_;
};

}  // namespace engine
