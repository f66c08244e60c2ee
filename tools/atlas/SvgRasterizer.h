// Turns SVG text into a Picture at the SVG's own pixel size (its width and height
// attributes; the viewBox maps the drawing onto them).
#pragma once

#include <string>

#include "Picture.h"

class SvgRasterizer {
public:
    // `sourceName` names the SVG in error messages. On failure returns false and sets
    // `error` to "<sourceName>: <what librsvg said>" (librsvg names the line of XML errors).
    static bool render(const std::string& svgText, const std::string& sourceName, Picture& out,
                       std::string& error);
};
