// Screens whose data is still on its way (the browser fetches the levels' pictures and the
// music while the player is on the main menu): what leads to them waits for it.
#pragma once

#include <functional>

namespace engine {
class Node;
}

namespace datawait {

// The sign on the running scene while a button's screen waits for its data.
inline constexpr const char* SIGN = "data_wait";
inline constexpr const char* SIGN_TEXT = "Loading…";

// Runs `then` at once when all the data is there. Else the running scene shows the sign
// ("Loading…", pulsing) and `then` runs at the first frame after the data has arrived; a
// second call before then replaces the first one's `then`. A scene left meanwhile takes its
// sign and its `then` with it.
void thenGo(std::function<void()> then);

// As thenGo, without a sign and on `owner` (a screen being made is not running yet): for
// what the player does not ask for (the menu's music).
void quietly(engine::Node* owner, std::function<void()> then);

}  // namespace datawait
