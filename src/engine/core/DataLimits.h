// DataLimits: what a data file (layout, level, particle definition, atlas, config, script)
// may hold before the game reads it, so that no number or shape in a file can reach the
// physics or the renderer in a form they assert on, and no file can take the memory or
// the stack. Each reader says in one log line, naming the file, which limit was passed.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace engine::datalimits {

// Far above every file of the game (the largest layout is under 50 KB).
constexpr size_t MAX_FILE_BYTES = 4u << 20;
// Objects and lists inside each other; the game's layouts go 8 deep.
constexpr int MAX_NESTING = 64;
// The largest picture side the game holds (the atlas is 2048 wide); both sides are checked
// in the file's header before any pixel is decoded.
constexpr int MAX_PICTURE_SIDE = 8192;
// Positions, sizes and distances in design points; speeds in points per second.
constexpr double MAX_COORDINATE = 100000;

// True for a finite value in [lo, hi].
inline bool finiteWithin(double v, double lo, double hi) { return v >= lo && v <= hi; }

enum class ParseResult { Ok, Malformed, TooDeep };
// Parses JSON text, refusing nesting deeper than MAX_NESTING (found while parsing, before
// the reader walks the tree). `detail` tells what was wrong.
ParseResult parseJson(const std::string& text, nlohmann::json& out, std::string& detail);

// Reads a whole file that must be a regular file of at most `maxBytes`; false with the
// reason ("is not a regular file", "is 5000000 bytes, more than the 4194304 ...").
bool readBoundedFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why);
// The same checks without reading.
bool isBoundedRegularFile(const std::string& path, size_t maxBytes, std::string& why);

// The size of a PNG or WebP picture (the browser's data has WebP under the PNG names) from
// its header; false with the reason when the file is neither or cannot be read.
bool pictureSize(const std::string& path, int& width, int& height, std::string& why);

}  // namespace engine::datalimits
