// MenuTheme: what the stored theme number changes. The menu screens' backgrounds (main
// menu, level map, item choice) are drawn in the colour set of the theme: themes 0 and 1
// keep the pictures' own colours, theme 2 is a warm evening set. The play field keeps its
// look whatever the theme.
#pragma once

#include "engine/Types.h"

namespace engine {
class Node;
}

class MenuTheme {
public:
    static constexpr engine::Color3B kEveningTint{255, 196, 160};

    // The tint of the background pictures for a theme number.
    static engine::Color3B tintFor(int theme);
    // Tints `background` for the stored theme; nothing for a null node.
    static void tint(engine::Node* background);
};
