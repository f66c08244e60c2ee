// The screen the scene graph is drawn on: the frame (the window's or the off-screen
// picture's size, in pixels) and the design area (the size, in design points, the game is
// authored for), with the larger-ratio rule between them: the design area is scaled until
// it covers the frame and centred, so the visible part has the frame's shape. The
// application sets both (App::setFrameSize, App::setDesignResolutionSize); scenes and
// layers take the design size, the renderer the design-to-frame mapping.
#pragma once

#include "engine/core/Types.h"

namespace engine::screen {

Size frameSize();
void setFrameSize(const Size& s);
// None ({0, 0}) until the application's configuration gives it.
Size designSize();
void setDesignSize(const Size& s);

// The part of the design area the frame shows, and where it starts.
Size visibleSize();
Vec2 visibleOrigin();
// Frame pixels (origin top left) to design points and back.
Vec2 frameToDesign(const Vec2& framePixel);
Vec2 designToFrame(const Vec2& design);

}  // namespace engine::screen
