// Running a parsed script from the App's frame hook.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/Script.h"
#include "engine/input/ScriptKeys.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"

namespace engine {

using Json = nlohmann::ordered_json;
using scriptkeys::keyFromName;

// The hook holds `this` and is not removed here, so the runner must live as long as the App may
// call it.
void ScriptRunner::install() {
    App::instance().addFrameHook([this] { onFrame(); });
}

// Sets the exit code before asking the App to end. `stopped_` turns later frames into no-ops, but
// the caller must still return false to leave the current one.
void ScriptRunner::fail(const Command& c, const std::string& message, int exitCode) {
    std::fprintf(stderr, "%s:%d: %s\n", source_.c_str(), c.line, message.c_str());
    log("script %s:%d: %s", source_.c_str(), c.line, message.c_str());
    App::instance().setExitCode(exitCode);
    App::instance().end();
    stopped_ = true;
}

void ScriptRunner::onFrame() {
    if (stopped_) return;
    // With "wait 3" run in frame 10, the count drops to 2 and 1 in frames 11 and 12, and the
    // script goes on in frame 13. This matches the frame differences ScriptRecorder writes.
    if (waitLeft_ > 0 && --waitLeft_ > 0) return;
    // Commands run one after another within the same frame until one of them returns false.
    while (next_ < commands_.size()) {
        // `next_` moves on before the command runs, which is why a pending waitfor has to step it
        // back.
        const Command& c = commands_[next_++];
        // While `waiting_` is set, this is another try of the same waitfor line, which has already
        // been announced.
        if (onCommand_ && !waiting_) onCommand_(c.line, c.verb);
        if (!execute(c)) return;
        if (stopped_) return;
    }
    // The last line done: the run ends with this frame.
    stopped_ = true;
    App::instance().end();
}

namespace {

// The tolerance is half a step of the dump's two decimals, so a number copied from a dump matches:
// 1.2345 is dumped as 1.23 and differs by 0.0045. The extra 1e-9 lets an exact half step through.
bool approxEqual(const Json& found, const Json& expected) {
    if (found.is_number() && expected.is_number())
        return std::fabs(found.get<double>() - expected.get<double>()) < 0.005 + 1e-9;
    if (found.is_array() && expected.is_array()) {
        if (found.size() != expected.size()) return false;
        for (size_t i = 0; i < found.size(); ++i) {
            if (!approxEqual(found[i], expected[i])) return false;
        }
        return true;
    }
    if (found.is_object() && expected.is_object()) {
        // With equal sizes, finding each expected key proves the key sets equal, in whatever order
        // they stand.
        if (found.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!found.contains(it.key()) || !approxEqual(found[it.key()], it.value()))
                return false;
        }
        return true;
    }
    // Strings, booleans, null and values of different kinds must match exactly.
    return found == expected;
}

// "body.velocity" reaches into nested objects.
const Json* property(const Json& node, const std::string& name) {
    // The result points into `node`, so the caller must keep that object alive while using it.
    const Json* cur = &node;
    std::istringstream in(name);
    std::string part;
    while (std::getline(in, part, '.')) {
        // The key is checked first because operator[] on a const object requires it to exist.
        if (!cur->is_object() || !cur->contains(part)) return nullptr;
        cur = &(*cur)[part];
    }
    return cur;
}

}  // namespace

// "" when `path`'s `prop` is `value` (as expect compares), otherwise what was found.
std::string ScriptRunner::mismatch(const Command& c) const {
    // parse() guarantees the three arguments of expect and waitfor.
    const std::string& path = c.args[0];
    const std::string& prop = c.args[1];
    const std::string& value = c.args[2];
    Node* n = findNodeByPath(App::instance().getRunningScene(), path);
    const std::string said = c.verb + " " + path + " " + prop + ": expected " + value + ", found ";
    // Handled before the null test below, since a missing node is a valid answer to this property
    // alone.
    if (prop == "exists") {
        const std::string found = n ? "true" : "false";
        return found == value
                   ? ""
                   : c.verb + " " + path + " exists: expected " + value + ", found " + found;
    }
    if (!n) return said + "no such node";
    // Taken without children, so "children" is not a property a script can test.
    const Json entry = dumpNode(n, false);
    const Json* found = property(entry, prop);
    if (!found) return said + "no such property";
    bool ok;
    // Exceptions are off: text that is not JSON, such as Play, comes back as discarded and is
    // compared as a plain string.
    const Json expected = Json::parse(value, nullptr, false);
    if (!expected.is_discarded())
        ok = approxEqual(*found, expected);
    else
        ok = found->is_string() && found->get<std::string>() == value;
    // A label showing 12 holds a string, while the script's 12 parses as a number; comparing the
    // raw text as well lets them match.
    if (!ok && found->is_string()) ok = found->get<std::string>() == value;
    return ok ? "" : said + formatDump(*found, -1);
}

bool ScriptRunner::execute(const Command& c) {
    App& app = App::instance();
    if (c.verb == "wait") {
        // "wait 0" goes on in the same frame; returning false here would cost one.
        if (c.count == 0) return true;
        waitLeft_ = c.count;
        return false;
    }
    if (c.verb == "down")
        app.injectTouchDown({c.x, c.y});
    else if (c.verb == "move")
        app.injectTouchMove({c.x, c.y});
    else if (c.verb == "up")
        app.injectTouchUp({c.x, c.y});
    else if (c.verb == "hover")
        app.injectPointerMove({c.x, c.y});
    else if (c.verb == "tap") {
        app.injectTouchDown({c.x, c.y});
        app.injectTouchUp({c.x, c.y});
    } else if (c.verb == "tapnode") {
        Node* n = findNodeByPath(app.getRunningScene(), c.args[0]);
        if (!n) {
            fail(c, "tapnode " + c.args[0] + ": no such node", EXIT_EXPECT_FAILED);
            return false;
        }
        const Size s = n->getContentSize();
        // The node's centre goes from its own space to world space and then to the frame pixels
        // that injected touches use. A node of 100 by 40 is tapped at its local (50, 20).
        const Vec2 p = app.designToFrame(n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f}));
        app.injectTouchDown(p);
        app.injectTouchUp(p);
    } else if (c.verb == "key") {
        KeyCode k = KeyCode::Unknown;
        keyFromName(c.args[0], k);
        app.pressKey(k);
        app.releaseKey(k);
    } else if (c.verb == "type") {
        app.injectText(c.args[0]);
    } else if (c.verb == "shot") {
        Renderer* r = app.renderer();
        // The order matters: renderNow() has to succeed before savePNG() is tried.
        if (!r || !app.renderNow() || !r->savePNG(c.args[0])) {
            fail(c, "shot " + c.args[0] + ": the frame could not be written", 1);
            return false;
        }
    } else if (c.verb == "dump") {
        Scene* scene = app.getRunningScene();
        std::ofstream out(c.args[0]);
        if (!out) {
            fail(c, "dump " + c.args[0] + ": cannot write the file", 1);
            return false;
        }
        // Without a running scene the file holds an empty object.
        out << formatDump(scene ? dumpNode(scene, true) : Json::object()) << "\n";
        // A full disk shows only when the buffer goes out.
        out.close();
        if (out.fail()) {
            fail(c, "dump " + c.args[0] + ": cannot write the file", 1);
            return false;
        }
    } else if (c.verb == "expect") {
        const std::string wrong = mismatch(c);
        if (!wrong.empty()) {
            fail(c, wrong, EXIT_EXPECT_FAILED);
            return false;
        }
    } else if (c.verb == "waitfor") {
        // What comes from outside the game (an answer from the network) arrives in real
        // time, not in frames: the line is tried again each frame, for a bounded time.
        const auto now = std::chrono::steady_clock::now();
        // The deadline is set on the first try only; setting it on each try would keep moving it
        // away.
        if (!waiting_) {
            waiting_ = true;
            waitDeadline_ = now + std::chrono::seconds(WAITFOR_SECONDS);
        }
        // Compared before the clock is checked, so a match still counts on a try that comes after
        // the deadline.
        const std::string wrong = mismatch(c);
        if (wrong.empty()) {
            // Cleared so that the next command is announced and a later waitfor gets a deadline of
            // its own.
            waiting_ = false;
            return true;
        }
        if (now > waitDeadline_) {
            waiting_ = false;
            fail(c, wrong + " after " + std::to_string(WAITFOR_SECONDS) + " s", EXIT_EXPECT_FAILED);
            return false;
        }
        --next_;  // this line again, next frame
        return false;
    } else if (c.verb == "quit") {
        // The exit code is left as it is, and lines after quit are not run.
        stopped_ = true;
        app.end();
        return false;
    }
    return true;
}

}  // namespace engine
