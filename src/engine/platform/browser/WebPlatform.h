// The browser's side of the platform: the frame loop handed to the browser, the page's
// visibility, and the saved progress kept in the browser's IndexedDB.
#pragma once

namespace engine {

class App;

// Gives the frame loop to the browser (one frame per display frame); never returns.
[[noreturn]] void runBrowserLoop(App& app, void (*frame)(App& app));

}  // namespace engine
