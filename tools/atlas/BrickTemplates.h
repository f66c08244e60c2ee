// Expands a brick manifest ("bricks.json") into one SVG per brick picture.
//
// The manifest names one SVG template per shape and tables of fill-ins: each colour and
// each damage step is a set of @TOKEN@ -> text replacements, and "grey" is the set for the
// unbreakable look. Frame names come from the "frame" and "greyFrame" patterns with
// {shape}, {colour} and {step} filled in. A token left unfilled is an error.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct GeneratedSvg {
    std::string frameName;
    std::string sourceName;  // the template and the picture, for error messages
    std::string svgText;
};

class BrickTemplates {
public:
    // Appends the manifest's pictures to `out`; false and `error` on a bad manifest.
    static bool expand(const std::filesystem::path& manifest, std::vector<GeneratedSvg>& out,
                       std::string& error);
};
