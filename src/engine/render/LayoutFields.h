// LayoutFields: the typed readers of a layout file's fields, and the ranges its numbers may
// take. Private to the layout loader (Layout.cpp): each reader logs one line naming the file,
// the node's path and the field when a field is present but of the wrong type or out of
// range, and the loader then skips that field.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Types.h"
#include "engine/render/Widgets.h"

namespace engine::layoutfields {

using nlohmann::json;

// The range a number field may take; a value outside it (or not finite) is skipped.
struct Range {
    double lo, hi;
};
Range rangeOf(const std::string& key);
std::string rangeText(const Range& r);
bool inRange(const json& v, const Range& r);
// A colour written [r, g, b] or [r, g, b, a] (0..255 each).
bool colorValue(const json& v, bool withAlpha, Color4B& out);

class FieldReader {
public:
    explicit FieldReader(std::string file) : file_(std::move(file)) {}

protected:
    void fatal(const std::string& path, const std::string& what) const;
    void skip(const std::string& path, const std::string& field, const std::string& what) const;

    // Typed field readers: false (after a log line) when present but of the wrong type.
    bool readVec2(const json& j, const char* key, const std::string& path, Vec2& out);
    bool readNumber(const json& j, const char* key, const std::string& path, float& out);
    bool readInt(const json& j, const char* key, const std::string& path, int lo, int hi, int& out);
    bool readBool(const json& j, const char* key, const std::string& path, bool& out);
    bool readString(const json& j, const char* key, const std::string& path, std::string& out);
    bool readColor(const json& j, const char* key, const std::string& path, bool withAlpha,
                   Color4B& out);
    // A picture reference: a string names an atlas frame; {"frame": n} or {"file": n}.
    bool readPicture(const json& j, const char* key, const std::string& path, std::string& name,
                     TextureResType& type);
    bool pictureExists(const std::string& name, TextureResType type, const std::string& path,
                       const char* key);

    std::string file_;
};

}  // namespace engine::layoutfields
