/*
 * Opens fonts by name, size and outline and keeps them, together with the file bytes they read,
 * until the data root changes or the cache is cleared. A request resolves the name to a path, then
 * looks for an open font under path, size and outline, and reads the file only when its bytes are
 * not held yet. Names that cannot be found and files that cannot be opened fall back to another
 * file in fonts/. Returned pointers stay owned by the cache, so clearing it ends them.
 */
#include "engine/render/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Handles.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

namespace engine {

FontCache& FontCache::instance() {
    static FontCache cache;
    return cache;
}

void FontCache::FontClose::operator()(_TTF_Font* f) const noexcept { FreeWith<TTF_CloseFont>()(f); }

void FontCache::clear() {
    open_.clear();  // before the bytes they read
    bytes_.clear();
    paths_.clear();
    broken_.clear();
}

// Sorted by path, since directory order is unspecified: the same files give the same substitute.
// Files already known as broken are passed over, and "" means none is left.
std::string FontCache::firstFontFile(const std::string& except) const {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path dir = fs::path(FileUtils::instance().getDataRoot()) / "fonts";
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if ((ext == ".ttf" || ext == ".otf" || ext == ".ttc") && it->is_regular_file(ec))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (f != except && !broken_.count(f)) return f;
    return "";
}

std::string FontCache::pathFor(const std::string& name) {
    if (auto it = paths_.find(name); it != paths_.end()) return it->second;
    std::string path;
    if (!name.empty() && TextureCache::isSafeName(name))
        path = FileUtils::instance().fullPathForFilename(name);
    if (path.empty()) {
        path = firstFontFile("");
        if (!name.empty()) {
            if (path.empty())
                log("font %s: not found, and no font in fonts/ to use instead", name.c_str());
            else
                log("font %s: not found, using %s", name.c_str(),
                    std::filesystem::path(path).filename().string().c_str());
        }
    }
    // The substitute, or an empty path, is remembered too, so a missing name is searched for and
    // logged once until clear().
    paths_[name] = path;
    return path;
}

_TTF_Font* FontCache::open(const std::string& path, int pointSize, int outline) {
    auto key = std::make_tuple(path, pointSize, outline);
    if (auto it = open_.find(key); it != open_.end()) return it->second.get();
    // The entry exists before the font does: a failed open leaves a null that later calls get back
    // without another try.
    auto& f = open_[key];
    auto bytes = bytes_.find(path);
    if (bytes == bytes_.end()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) data.clear();
        bytes = bytes_.emplace(path, std::move(data)).first;
    }
    if (bytes->second.empty()) {  // unreadable or empty: no font
        // Gives font() a reason to log, as TTF_GetError reads SDL's error text.
        SDL_SetError("cannot read the file");
        return nullptr;
    }
    // SDL reads these bytes in place, without a copy, so they must outlive the font.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->second.data(), int(bytes->second.size()));
    if (rw) f.reset(TTF_OpenFontRW(rw, 1, pointSize));
    // The outline is state of the font itself, hence its place in the key.
    if (f && outline > 0) TTF_SetFontOutline(f.get(), outline);
    return f.get();
}

_TTF_Font* FontCache::font(const std::string& name, int pointSize, int outline) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        // The empty path stands for the library here, so its failure is logged once.
        if (broken_.insert("").second)
            log("font: cannot start the font library: %s", TTF_GetError());
        return nullptr;
    }
    const std::string& root = FileUtils::instance().getDataRoot();
    if (root != root_) {
        clear();
        root_ = root;
    }
    // Sizes 0 and -5 both become 1 and share one entry.
    pointSize = std::max(1, pointSize);
    std::string path = pathFor(name);
    if (path.empty()) return nullptr;
    if (TTF_Font* f = open(path, pointSize, outline)) return f;

    // A file that is there but is no font: say so once, then use the first good one.
    if (broken_.insert(path).second)
        log("font %s: cannot be opened: %s", path.c_str(), TTF_GetError());
    const std::string other = firstFontFile(path);
    // Later calls for this name go straight to the substitute.
    paths_[name] = other;
    return other.empty() ? nullptr : open(other, pointSize, outline);
}

}  // namespace engine
