// MenuTheme: what the stored theme number changes. The menu screens' backgrounds (main
// menu, level map, item choice) come in two sets: themes 0 and 1 show the layouts' own
// pictures, theme 2 the second set (app/FrameNames.h). The play field keeps its look
// whatever the theme.
#pragma once

namespace engine {
class Node;
}

class MenuTheme {
public:
    static constexpr int kSecondSetTheme = 2;

    // True when the stored theme asks for the second set of backgrounds.
    static bool isSecondSet();
    // The picture file of a background: `firstSet` or, under the second theme, `secondSet`.
    static const char* picture(const char* firstSet, const char* secondSet);
    // Shows `secondSet` on the sprite `background` under the second theme; nothing for a
    // null node, another node type, or a picture that cannot be loaded.
    static void apply(engine::Node* background, const char* secondSet);
};
