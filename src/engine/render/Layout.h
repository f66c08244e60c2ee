// Layout files (".csb", JSON "tessellon-layout") and the layout pass.
//
// The file format is documented in docs/formats.md. Loading never throws: a missing or
// malformed file gives nullptr and one log line naming the file and what is wrong. A
// picture reference that is absolute or contains ".." is refused with a log line.
#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine {

class LayoutLoader {
public:
    // Builds the node tree of a layout file found through the search folders.
    static Node* createNode(const std::string& file);
    // The same from a JSON text; `sourceName` names it in log lines.
    static Node* createNodeFromString(const std::string& json, const std::string& sourceName);

    // Builds a file's tree now and keeps it for the next createNode(file), which hands it
    // over instead of building one (a popup that may open soon then costs the frame that
    // opens it nothing to build). One tree is kept a file; the one kept is returned (or
    // nullptr when the file gives none), so that it can be got ready to draw meanwhile.
    static Node* buildAhead(const std::string& file);
    // The tree kept for `file`, or nullptr.
    static Node* builtAhead(const std::string& file);
    // Drops every tree kept but `except`'s (a screen that goes takes the popups it could
    // open with it).
    static void dropBuiltAhead(const std::string& except = "");
};

// Re-applies percentage positions and sizes of `root`'s descendants for the current
// content sizes (children are laid out after their parent's size is known).
void doLayout(Node* root);

}  // namespace engine
