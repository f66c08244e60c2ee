// The browser's side of the platform: the frame loop handed to the browser, the page's
// visibility, and the saved progress kept in the browser's IndexedDB.
#pragma once

namespace engine {

class App;
class TextField;

// Gives the frame loop to the browser (one frame per display frame); never returns.
[[noreturn]] void runBrowserLoop(App& app, void (*frame)(App& app));

// The page's own text input follows the focused field: a hidden input in the page takes
// the keyboard (on a phone, its on-screen keyboard comes up) and gives what is typed to
// the field (tessellon_text). nullptr: no field has the focus, the page's input lets go.
void pageTextInput(TextField* field);

}  // namespace engine
