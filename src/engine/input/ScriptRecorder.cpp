// Recording a run's input as a script (--record).
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/input/Script.h"
#include "engine/input/ScriptKeys.h"
#include "engine/platform/App.h"

namespace engine {

using scriptkeys::keyName;

// stop() removes the observer, whose callback holds `this`. The members go after it, and with
// `alive_` gone the shutdown hook does nothing.
ScriptRecorder::~ScriptRecorder() { stop(); }

// A recording still running is ended first; an existing file of this name is overwritten.
bool ScriptRecorder::start(const std::string& file) {
    stop();
    out_.reset(std::fopen(file.c_str(), "w"));
    if (!out_) {
        log("record: cannot write %s", file.c_str());
        return false;
    }
    App& app = App::instance();
    // A script's first commands run in the frame it starts with.
    lastFrame_ = app.getTotalFrames();
    line("# recorded input; replay with the same --seed and options: --script FILE");
    observer_ = app.addInputObserver(
        [this](App::InputKind kind, const Vec2& p, KeyCode key, const std::string& typed) {
            char text[96];
            const auto at = [&](const char* word) {
                // Nine significant digits are enough for the parser to read back exactly the same
                // float.
                std::snprintf(text, sizeof text, "%s %.9g %.9g", word, p.x, p.y);
            };
            switch (kind) {
                case App::InputKind::Down:
                    at("down");
                    break;
                case App::InputKind::Move:
                    at("move");
                    break;
                case App::InputKind::Up:
                    at("up");
                    break;
                case App::InputKind::Hover:
                    at("hover");
                    break;
                case App::InputKind::KeyPressed:
                    return;  // a script key is pressed and released at once
                case App::InputKind::Text:
                    if (typed.empty()) return;
                    // The wait goes out first, so that the text is replayed in the frame it was
                    // typed in.
                    waitUntilNow();
                    line("type " + typed);
                    return;
                case App::InputKind::KeyReleased: {
                    const char* name = keyName(key);
                    // A key without a script name leaves no trace, not even a wait: `lastFrame_`
                    // stays, and the next recorded event's wait covers the gap.
                    if (!name) return;
                    std::snprintf(text, sizeof text, "key %s", name);
                    break;
                }
            }
            waitUntilNow();
            line(text);
        });
    // The last frame the run steps is frames - 1: the replay quits there.
    app.addShutdownHook([this, alive = std::weak_ptr<int>(alive_)] {
        // `alive` is tested first because reading `out_` needs a living recorder. An empty `out_`
        // means the recording was already stopped.
        if (alive.expired() || !out_) return;
        const uint64_t frames = App::instance().getTotalFrames();
        // The first test keeps the unsigned subtraction from wrapping at zero frames. With the
        // last event in frame 10 and 31 frames in all, "wait 20" is written.
        if (frames > 0 && frames - 1 > lastFrame_)
            line("wait " + std::to_string(frames - 1 - lastFrame_));
        line("quit");
        stop();
    });
    return true;
}

// May be called repeatedly. The observer goes before the file is closed, because line() writes to
// `out_` without checking it.
void ScriptRecorder::stop() {
    if (observer_) App::instance().removeInputObserver(observer_);
    observer_ = 0;
    out_.reset();
}

// Events in the same frame get no wait between them; one in frame 10 and the next in frame 15 get
// "wait 5".
void ScriptRecorder::waitUntilNow() {
    const uint64_t now = App::instance().getTotalFrames();
    if (now > lastFrame_) line("wait " + std::to_string(now - lastFrame_));
    lastFrame_ = now;
}

void ScriptRecorder::line(const std::string& text) {
    std::fputs(text.c_str(), out_.get());
    std::fputc('\n', out_.get());
    std::fflush(out_.get());
}

}  // namespace engine
