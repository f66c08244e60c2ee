// The typed readers of a layout file's fields (see LayoutFields.h).
#include "engine/render/LayoutFields.h"

#include <cmath>

#include "engine/core/DataLimits.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine::layoutfields {

// Reads single fields of a layout's JSON objects and checks type and range before a value reaches
// the caller. The read functions share one contract: an absent key gives false silently, a bad
// value gives false with a log line from skip(), and a good one is written to the output and gives
// true. Number ranges come from rangeOf() by field name, are tested by inRange() and put into
// words by rangeText(). readPicture() also asks pictureExists() whether the picture can be found.
constexpr double COORD = datalimits::MAX_COORDINATE;
// A key not listed gets the widest range, plus or minus COORD, so a new number field needs a line
// here only if it must be tighter. The percent fields are fractions of the parent: 1 is its full
// size, and 100 is a hundred times that.
Range rangeOf(const std::string& key) {
    if (key == "anchor" || key == "percentPosition" || key == "percentSize") return {-100, 100};
    if (key == "scale") return {-1000, 1000};
    if (key == "size" || key == "maxLineWidth") return {0, COORD};
    if (key == "fontSize" || key == "titleFontSize") return {0, 1000};
    return {-COORD, COORD};  // position, rotation (degrees)
}
std::string rangeText(const Range& r) {
    // to_string writes six decimals, so 100 comes as "100.000000". Cutting the trailing zeros
    // stops at the point, which keeps the zeros of the whole part, and the point is then dropped:
    // "100".
    auto num = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return num(r.lo) + " to " + num(r.hi);
}
// The value must already be known to be a number, since get<double>() throws on other types such
// as strings; the callers test is_number() first.
bool inRange(const json& v, const Range& r) {
    return datalimits::finiteWithin(v.get<double>(), r.lo, r.hi);
}

// Only logs. The caller has to return nullptr itself to stop the build.
void FieldReader::fatal(const std::string& path, const std::string& what) const {
    log("layout %s: %s: %s", file_.c_str(), path.c_str(), what.c_str());
}

void FieldReader::skip(const std::string& path, const std::string& field,
                       const std::string& what) const {
    log("layout %s: %s: \"%s\" %s; skipped", file_.c_str(), path.c_str(), field.c_str(),
        what.c_str());
}

// A pair is written [a, b], {"x": a, "y": b} or {"width": a, "height": b}.
bool FieldReader::readVec2(const json& j, const char* key, const std::string& path, Vec2& out) {
    if (!j.contains(key)) return false;
    const json& v = j[key];
    // Exactly two members are required, so {"x": 1, "y": 2, "z": 3} is refused. contains() comes
    // before v[a] because indexing a const object by a missing key is not allowed.
    auto pairOf = [&](const char* a, const char* b) {
        return v.is_object() && v.size() == 2 && v.contains(a) && v.contains(b) &&
               v[a].is_number() && v[b].is_number();
    };
    const json *a = nullptr, *b = nullptr;
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        a = &v[0], b = &v[1];
    } else if (pairOf("x", "y")) {
        a = &v["x"], b = &v["y"];
    } else if (pairOf("width", "height")) {
        a = &v["width"], b = &v["height"];
    } else {
        skip(path, key, "should be [a, b], {\"x\": a, \"y\": b} or {\"width\": a, \"height\": b}");
        return false;
    }
    const Range r = rangeOf(key);
    // Both numbers have to fit: one bad component skips the whole pair, and out keeps what it
    // held.
    if (!inRange(*a, r) || !inRange(*b, r)) {
        skip(path, key, "should be two numbers from " + rangeText(r));
        return false;
    }
    out = {a->get<float>(), b->get<float>()};
    return true;
}

bool FieldReader::readNumber(const json& j, const char* key, const std::string& path, float& out) {
    if (!j.contains(key)) return false;
    if (!j[key].is_number()) {
        skip(path, key, "should be a number");
        return false;
    }
    const Range r = rangeOf(key);
    if (!inRange(j[key], r)) {
        skip(path, key, "should be a number from " + rangeText(r));
        return false;
    }
    out = j[key].get<float>();
    return true;
}

// Both bounds are included. A number written with a decimal point, such as 3.0, is not an integer
// to the parser and is refused. The final cast to int loses nothing, since the value lies between
// two ints by then.
bool FieldReader::readInt(const json& j, const char* key, const std::string& path, int lo, int hi,
                          int& out) {
    if (!j.contains(key)) return false;
    const json& v = j[key];
    // Compared as a double: a value past the range of long long must not wrap into it.
    if (!v.is_number_integer() || v.get<double>() < lo || v.get<double>() > hi) {
        skip(path, key,
             "should be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return false;
    }
    out = int(v.get<long long>());
    return true;
}

bool FieldReader::readBool(const json& j, const char* key, const std::string& path, bool& out) {
    if (!j.contains(key)) return false;
    if (!j[key].is_boolean()) {
        skip(path, key, "should be true or false");
        return false;
    }
    out = j[key].get<bool>();
    return true;
}

bool FieldReader::readString(const json& j, const char* key, const std::string& path,
                             std::string& out) {
    if (!j.contains(key)) return false;
    if (!j[key].is_string()) {
        skip(path, key, "should be a string");
        return false;
    }
    out = j[key].get<std::string>();
    return true;
}

// Does not log, so callers can try a value quietly. Anything but a list counts as length 0 and
// fails; out is written only when all the channels are valid.
bool colorValue(const json& v, bool withAlpha, Color4B& out) {
    const size_t n = v.is_array() ? v.size() : 0;
    bool ok = n == 3 || (withAlpha && n == 4);
    for (size_t i = 0; ok && i < n; ++i)
        ok = v[i].is_number_integer() && v[i].get<long long>() >= 0 && v[i].get<long long>() <= 255;
    if (!ok) return false;
    // Three channels give an opaque colour: [255, 128, 0] becomes (255, 128, 0, 255).
    out = {uint8_t(v[0].get<int>()), uint8_t(v[1].get<int>()), uint8_t(v[2].get<int>()),
           uint8_t(n == 4 ? v[3].get<int>() : 255)};
    return true;
}

bool FieldReader::readColor(const json& j, const char* key, const std::string& path, bool withAlpha,
                            Color4B& out) {
    if (!j.contains(key)) return false;
    if (!colorValue(j[key], withAlpha, out)) {
        skip(path, key,
             withAlpha ? "should be [r, g, b] or [r, g, b, a] of 0..255"
                       : "should be [r, g, b] of 0..255");
        return false;
    }
    return true;
}

// name and type are filled in before the picture is looked for, so they may have changed even when
// the result is false; use them only on true.
bool FieldReader::readPicture(const json& j, const char* key, const std::string& path,
                              std::string& name, TextureResType& type) {
    if (!j.contains(key)) return false;
    const json& v = j[key];
    if (v.is_string()) {
        name = v.get<std::string>();
        type = TextureResType::Plist;
    } else if (v.is_object() && v.size() == 1 && v.contains("frame") && v["frame"].is_string()) {
        name = v["frame"].get<std::string>();
        type = TextureResType::Plist;
    } else if (v.is_object() && v.size() == 1 && v.contains("file") && v["file"].is_string()) {
        name = v["file"].get<std::string>();
        type = TextureResType::Local;
    } else {
        skip(path, key, "should be a frame name or {\"frame\": name} or {\"file\": name}");
        return false;
    }
    return pictureExists(name, type, path, key);
}

bool FieldReader::pictureExists(const std::string& name, TextureResType type,
                                const std::string& path, const char* key) {
    // The name is checked before any lookup, so a refused name never reaches the file search.
    if (!TextureCache::isSafeName(name)) {
        skip(path, key, "names \"" + name + "\", which is refused (absolute or contains \"..\")");
        return false;
    }
    if (type == TextureResType::Plist) {
        // The frame has to be in an atlas loaded by now: a layout built before its atlas loses the
        // picture, with a log line.
        if (!SpriteFrameCache::instance().getSpriteFrameByName(name)) {
            skip(path, key, "names frame \"" + name + "\", which is in no loaded atlas");
            return false;
        }
    } else if (!FileUtils::instance().isFileExist(name)) {
        skip(path, key, "names picture file \"" + name + "\", which is not found");
        return false;
    }
    return true;
}

}  // namespace engine::layoutfields
