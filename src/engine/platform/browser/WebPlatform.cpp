// The browser platform. The browser owns the frame loop: emscripten_set_main_loop calls one
// windowed frame per display frame and nothing in a frame waits. A hidden page is the
// background (the game pauses as when its window loses focus, and stops stepping); a page
// shown again is the foreground. The store's folder is the browser's IndexedDB (the page
// mounts it before the program starts): every committed write asks the page to copy the
// folder to IndexedDB, so progress survives a reload and a closed tab.
#ifdef __EMSCRIPTEN__

#include "engine/platform/browser/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <sqlite3.h>

#include <string>

#include "engine/core/LaterData.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/Script.h"
#include "engine/input/TextField.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"

namespace engine {

namespace {

void (*g_frame)(App&) = nullptr;

void browserFrame(void* app) { g_frame(*static_cast<App*>(app)); }

int pageEvents(void* userdata, SDL_Event* e) {
    App& app = *static_cast<App*>(userdata);
    if (e->type != SDL_WINDOWEVENT) return 0;
    if (e->window.event == SDL_WINDOWEVENT_HIDDEN) {
        app.controls().focusLost();
        app.enterBackground();
        EM_ASM({
            if (Module.onGameHidden) Module.onGameHidden();
        });
    } else if (e->window.event == SDL_WINDOWEVENT_SHOWN) {
        app.enterForeground();
        EM_ASM({
            if (Module.onGameShown) Module.onGameShown();
        });
    }
    return 0;
}

// Runs inside the commit; the page copies the folder once the frame has returned.
int committed(void*) {
    EM_ASM({
        if (Module.saveProgress) Module.saveProgress();
    });
    return 0;
}

int watchCommits(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, &committed, nullptr);
    return SQLITE_OK;
}

// Every database opened from now on tells the page of its commits.
[[maybe_unused]] const bool g_commitsWatched = [] {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchCommits));
    return true;
}();

}  // namespace

void runBrowserLoop(App& app, void (*frame)(App& app)) {
    g_frame = frame;
    SDL_AddEventWatch(&pageEvents, &app);
    log("app: the browser runs the frame loop");
    // The page may fetch the levels' data and the music while the main menu shows: it says
    // so, then calls tessellon_data_arrived.
    if (EM_ASM_INT({ return Module.dataLater ? 1 : 0; })) laterdata::expect();
    EM_ASM({
        if (Module.onGameStarted) Module.onGameStarted();
    });
    // 0: the browser's own frame rate; true: this call does not return.
    emscripten_set_main_loop_arg(&browserFrame, &app, 0, true);
    __builtin_unreachable();
}

void pageTextInput(TextField* field) {
    if (field) {
        const std::string text = field->getText();
        EM_ASM(
            {
                if (Module.textInput) Module.textInput.open(UTF8ToString($0));
            },
            text.c_str());
    } else {
        EM_ASM({
            if (Module.textInput) Module.textInput.close();
        });
    }
}

}  // namespace engine

// What the page (and its browser test) may ask the running game, as JSON text.
extern "C" {

// The node at a script PATH (docs/scripts.md): its dump entry without children, with
// "centre": its middle in frame pixels, origin top left. "null" when there is none.
EMSCRIPTEN_KEEPALIVE const char* tessellon_node(const char* path) {
    static std::string out;
    engine::App& app = engine::App::instance();
    engine::Node* n = engine::findNodeByPath(app.getRunningScene(), path ? path : "");
    if (!n) return "null";
    nlohmann::ordered_json j = engine::dumpNode(n, false);
    const engine::Size s = n->getContentSize();
    const engine::Vec2 middle{s.width * 0.5f, s.height * 0.5f};
    const engine::Vec2 p = app.designToFrame(n->convertToWorldSpace(middle));
    j["centre"] = {p.x, p.y};
    out = engine::formatDump(j, -1);
    return out.c_str();
}

// The running scene's whole node tree (the script's dump).
EMSCRIPTEN_KEEPALIVE const char* tessellon_scene() {
    static std::string out;
    engine::Scene* scene = engine::App::instance().getRunningScene();
    out = scene ? engine::formatDump(engine::dumpNode(scene, true), -1) : "null";
    return out.c_str();
}

// The rest of the data tree is in place (the page wrote it into the file system).
EMSCRIPTEN_KEEPALIVE void tessellon_data_arrived() { engine::laterdata::arrive(); }

// The page's input for the focused field: `action` 0 gives the input's whole text (the
// field keeps what it may of it), 1 confirms the field, 2 cancels it. The field's text
// after it, for the page to show; "" when no field has the focus.
EMSCRIPTEN_KEEPALIVE const char* tessellon_text(const char* text, int action) {
    static std::string out;
    engine::TextField* field = engine::TextField::focused();
    if (!field) return "";
    if (action == 0)
        field->replaceText(text ? text : "");
    else if (action == 1)
        field->submit();
    else if (action == 2)
        field->cancel();
    out = field->getText();
    return out.c_str();
}

// The frame: its size in pixels and how many frames have run.
EMSCRIPTEN_KEEPALIVE const char* tessellon_frame() {
    static std::string out;
    engine::App& app = engine::App::instance();
    const engine::Size f = app.getFrameSize();
    nlohmann::ordered_json j = {
        {"width", f.width}, {"height", f.height}, {"frames", app.getTotalFrames()}};
    out = j.dump();
    return out.c_str();
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
