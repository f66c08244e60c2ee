/*
 * Drives the running App from a text script and turns live input back into such a script.
 * ScriptRunner parses the whole text into commands first; a frame hook then runs them in order,
 * pausing at waits, until the list ends, a quit is reached or a command fails. Nodes are found by
 * name path, and expectations are checked against the same Json that the dump command writes.
 * ScriptRecorder observes App's input and writes matching lines, with waits for the frames between
 * them. Both sides share one key-name table, so recorded key names parse again.
 */
#include "engine/Script.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace engine {

using Json = nlohmann::ordered_json;

// -- finding nodes -----------------------------------------------------------------------

namespace {

// Every descendant of `node` in draw order (children with z < 0 before their parent).
void collectDrawOrder(Node* node, std::vector<Node*>& out, bool includeSelf) {
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z: the loop stops at the first child with z of 0 or
    // more, and the rest are drawn after the parent.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(children[i], out, true);
    if (includeSelf) out.push_back(node);
    for (; i < children.size(); ++i) collectDrawOrder(children[i], out, true);
}

// Empty parts are dropped, so "/menu//play" gives the same two names as "menu/play".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/')) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

// Each name is looked up among all descendants of the node found so far, so a path may skip
// levels: "menu/play" finds a "play" at any depth under "menu". There is no backtracking: if the
// topmost "menu" has no "play", the search fails even if another "menu" has one. The root itself
// is never matched by name, and an empty path returns it.
Node* findNodeByPath(Node* root, const std::string& path) {
    Node* current = root;
    for (const std::string& name : splitPath(path)) {
        // Covers both a null root (no running scene) and an earlier name that was not found.
        if (!current) return nullptr;
        std::vector<Node*> order;
        collectDrawOrder(current, order, false);
        Node* found = nullptr;
        for (Node* n : order) {
            if (n->getName() == name) found = n;  // later in draw order lies on top
        }
        current = found;
    }
    return current;
}

// -- the dump ----------------------------------------------------------------------------

namespace {

Json pair(float a, float b) { return Json::array({a, b}); }

// The result is nested under "body" in a node's entry, which is why expect reaches these values as
// "body.velocity" or "body.size".
Json bodySummary(const PhysicsBody& body) {
    Json j;
    j["shape"] = body.shapeName();
    const Size s = body.getShapeSize();
    j["size"] = pair(s.width, s.height);
    j["dynamic"] = body.isDynamic();
    const Vec2 v = body.getVelocity();
    j["velocity"] = pair(v.x, v.y);
    j["category"] = body.getCategoryBitmask();
    j["collision"] = body.getCollisionBitmask();
    j["contactTest"] = body.getContactTestBitmask();
    return j;
}

// Appends to `out` recursively. A negative indent selects the one-line form; otherwise depth times
// indent gives the margin. It stands in for Json's own dump so that floats come out with two
// decimals.
void formatInto(const Json& v, int indent, int depth, std::string& out) {
    const bool pretty = indent >= 0;
    // `pad` is the margin of the elements and `padEnd` that of the closing bracket: with indent 2
    // at depth 1 they are 4 and 2 spaces.
    const std::string pad = pretty ? std::string(static_cast<size_t>(indent * (depth + 1)), ' ') : "";
    const std::string padEnd = pretty ? std::string(static_cast<size_t>(indent * depth), ' ') : "";
    switch (v.type()) {
        case Json::value_t::number_float: {
            char buf[64];
            double d = v.get<double>();
            // JSON has no notation for NaN or infinity, so these print as 0.00.
            if (!std::isfinite(d)) d = 0.0;
            if (std::fabs(d) < 0.005) d = 0.0;  // no "-0.00"
            std::snprintf(buf, sizeof buf, "%.2f", d);
            out += buf;
            break;
        }
        case Json::value_t::array: {
            // Short arrays of numbers (points, sizes) stay on one line.
            bool flat = true;
            // Length does not matter here: one nested array or object is enough to break the
            // lines. An empty array stays flat and prints as "[]".
            for (const Json& e : v) flat = flat && e.is_primitive();
            out += '[';
            bool first = true;
            for (const Json& e : v) {
                if (!first) out += flat || !pretty ? ", " : ",";
                if (!flat && pretty) out += "\n" + pad;
                formatInto(e, indent, depth + 1, out);
                first = false;
            }
            if (!flat && pretty && !v.empty()) out += "\n" + padEnd;
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += pretty ? "," : ", ";
                if (pretty) out += "\n" + pad;
                // Going through a Json string gives the key its quotes and escapes.
                out += Json(it.key()).dump();
                out += ": ";
                formatInto(it.value(), indent, depth + 1, out);
                first = false;
            }
            if (pretty && !v.empty()) out += "\n" + padEnd;
            out += '}';
            break;
        }
        default: out += v.dump(); break;
    }
}

}  // namespace

// The keys set here are also the property names that expect accepts, so renaming one breaks
// scripts that use it. The ordered Json type keeps them in the order of assignment. `node` must
// not be null.
Json dumpNode(Node* node, bool withChildren) {
    Json j;
    j["type"] = node->typeName();
    j["name"] = node->getName();
    j["tag"] = node->getTag();
    j["z"] = node->getLocalZOrder();
    j["position"] = pair(node->getPositionX(), node->getPositionY());
    const Vec2 w = node->getWorldPosition();
    j["worldPosition"] = pair(w.x, w.y);
    j["size"] = pair(node->getContentSize().width, node->getContentSize().height);
    j["scale"] = pair(node->getScaleX(), node->getScaleY());
    j["rotation"] = node->getRotation();
    j["visible"] = node->isVisible();
    j["opacity"] = node->getOpacity();
    // These keys exist only for buttons, as "text" does only for labels and "body" only for nodes
    // with a physics body. Expecting one on another node fails as "no such property".
    if (auto* button = dynamic_cast<Button*>(node)) {
        j["enabled"] = button->isEnabled();
        j["bright"] = button->isBright();
    }
    if (auto* label = dynamic_cast<Label*>(node)) j["text"] = label->getString();
    if (PhysicsBody* body = node->getPhysicsBody()) j["body"] = bodySummary(*body);
    if (withChildren) {
        Json children = Json::array();
        for (Node* child : node->getChildren()) children.push_back(dumpNode(child, true));
        j["children"] = std::move(children);
    }
    return j;
}

std::string formatDump(const Json& value, int indent) {
    std::string out;
    formatInto(value, indent, 0, out);
    return out;
}

// -- parsing -----------------------------------------------------------------------------

namespace {

// Splits off the first `count` words; the rest of the line (trimmed) is the last item.
std::vector<std::string> words(const std::string& line, size_t count, std::string* rest) {
    // Returns fewer than `count` items when the line runs out, so callers check the size. For
    // "expect a/b text Hello  World", taking one word and then two from the rest leaves "Hello
    // World", with its inner spaces kept.
    std::vector<std::string> out;
    size_t i = 0;
    while (out.size() < count) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    if (rest) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t end = line.size();
        while (end > i && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
        *rest = line.substr(i, end - i);
    }
    return out;
}

bool toFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The whole text must be consumed, so "12px" is refused, as are "nan", "inf" and values too
    // large for a float. The empty check is needed because strtof would leave `end` at the
    // terminator there and look successful.
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

// Accepts zero and positive decimal counts; "-1", "3 4" and "2.5" are refused.
bool toCount(const std::string& s, long& out) {
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && out >= 0;
}

// The key names of the script language.
const std::pair<const char*, KeyCode> KEY_NAMES[] = {
    {"back", KeyCode::Back}, {"enter", KeyCode::Enter}, {"space", KeyCode::Space},
    {"left", KeyCode::Left}, {"right", KeyCode::Right}, {"up", KeyCode::Up},
    {"down", KeyCode::Down}, {"a", KeyCode::A},         {"d", KeyCode::D},
    {"p", KeyCode::P},       {"f11", KeyCode::F11}};

// The match is exact and case-sensitive. `key` is left untouched when the name is unknown.
bool keyFromName(const std::string& name, KeyCode& key) {
    for (const auto& [n, k] : KEY_NAMES) {
        if (name == n) {
            key = k;
            return true;
        }
    }
    return false;
}

// The inverse of keyFromName; null means the script language cannot express this key.
const char* keyName(KeyCode key) {
    for (const auto& [n, k] : KEY_NAMES)
        if (k == key) return n;
    return nullptr;
}

}  // namespace

// An unreadable file only sets error_; commands parsed earlier stay in place, because parse() is
// not reached.
bool ScriptRunner::load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        error_ = file + ": cannot read the script";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file);
}

// The whole text is checked before anything runs. The first bad line empties commands_ and leaves
// "source:line: reason: text" in error_, so a script is never partly loaded.
bool ScriptRunner::parse(const std::string& text, const std::string& sourceName) {
    source_ = sourceName;
    commands_.clear();
    next_ = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Captures by reference, so the message shows the number and text of the line being read at
    // the time. It returns false so that callers can write `return bad(...)`.
    auto bad = [&](const std::string& what) {
        error_ = sourceName + ":" + std::to_string(number) + ": " + what + ": " + line;
        commands_.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of CRLF files on the line, and it would otherwise
        // appear in error messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string rest;
        std::vector<std::string> w = words(line, 1, &rest);
        // words() yields no empty items, so w[0] has a first character. A '#' starts a comment
        // only at the beginning of a line: "tap 10 20 # ok" is refused because of its tail.
        if (w.empty() || w[0][0] == '#') continue;
        Command c;
        c.line = number;
        c.verb = w[0];
        if (c.verb == "wait") {
            if (!toCount(rest, c.count)) return bad("wait needs a frame count");
        } else if (c.verb == "down" || c.verb == "move" || c.verb == "up" || c.verb == "tap" || c.verb == "hover") {
            std::string tail;
            std::vector<std::string> xy = words(rest, 2, &tail);
            if (xy.size() != 2 || !tail.empty() || !toFloat(xy[0], c.x) || !toFloat(xy[1], c.y))
                return bad(c.verb + " needs X Y in frame pixels");
        } else if (c.verb == "tapnode") {
            // `rest` is already trimmed, so a blank inside it means more than one word.
            if (rest.empty() || rest.find_first_of(" \t") != std::string::npos) return bad("tapnode needs one PATH");
            c.args = {rest};
        } else if (c.verb == "key") {
            KeyCode k;
            if (!keyFromName(rest, k)) return bad("unknown key");
            c.args = {rest};
        } else if (c.verb == "shot" || c.verb == "dump") {
            // The whole rest of the line is the file name, so it may contain spaces.
            if (rest.empty()) return bad(c.verb + " needs a FILE");
            c.args = {rest};
        } else if (c.verb == "expect") {
            std::string value;
            // Path and property are single words; everything after them is the value, spaces
            // included.
            std::vector<std::string> pp = words(rest, 2, &value);
            if (pp.size() != 2 || value.empty()) return bad("expect needs PATH PROPERTY VALUE");
            if (pp[1] == "exists" && value != "true" && value != "false")
                return bad("expect PATH exists needs true or false");
            c.args = {pp[0], pp[1], value};
        } else if (c.verb == "quit") {
            if (!rest.empty()) return bad("quit takes nothing");
        } else {
            return bad("unknown command");
        }
        commands_.push_back(std::move(c));
    }
    error_.clear();
    return true;
}

// -- running -----------------------------------------------------------------------------

void ScriptRunner::install() {
    // The hook holds `this`, so the runner must stay alive as long as App may call its frame
    // hooks.
    App::instance().addFrameHook([this] { onFrame(); });
}

// Ends the run: reports the script line on stderr and in the log, sets the exit code, and sets
// stopped_ so that no further command runs. Callers still have to return false themselves.
void ScriptRunner::fail(const Command& c, const std::string& message, int exitCode) {
    std::fprintf(stderr, "%s:%d: %s\n", source_.c_str(), c.line, message.c_str());
    log("script %s:%d: %s", source_.c_str(), c.line, message.c_str());
    App::instance().setExitCode(exitCode);
    App::instance().end();
    stopped_ = true;
}

void ScriptRunner::onFrame() {
    if (stopped_) return;
    // After "wait 3" the next three frames count 3 to 2, 2 to 1 and 1 to 0, and the third one goes
    // on with the script. So "wait 1" continues in the very next frame.
    if (waitLeft_ > 0 && --waitLeft_ > 0) return;
    while (next_ < commands_.size()) {
        // next_ moves on before the command runs, so a wait resumes at the command after it.
        const Command& c = commands_[next_++];
        if (!execute(c)) return;
        if (stopped_) return;
    }
    // The last line done: the run ends with this frame.
    stopped_ = true;
    App::instance().end();
}

namespace {

// The number tolerance matches the two decimals of the dump, so a value copied from one compares
// equal: 0.125 prints as 0.12, which is 0.005 away, and the extra 1e-9 absorbs rounding at that
// limit.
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
        if (found.size() != expected.size()) return false;
        // With equal sizes, finding every expected key also rules out extra keys in `found`.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!found.contains(it.key()) || !approxEqual(found[it.key()], it.value())) return false;
        }
        return true;
    }
    return found == expected;
}

// "body.velocity" reaches into nested objects.
const Json* property(const Json& node, const std::string& name) {
    // The returned pointer points into `node`, which must outlive it. Only objects can be entered,
    // so "body.velocity" gives the whole pair and its elements cannot be named separately.
    const Json* cur = &node;
    std::istringstream in(name);
    std::string part;
    while (std::getline(in, part, '.')) {
        if (!cur->is_object() || !cur->contains(part)) return nullptr;
        cur = &(*cur)[part];
    }
    return cur;
}

}  // namespace

// True lets onFrame go on with the next command in the same frame; false stops it for this frame,
// which happens on a wait, a quit or a failure.
bool ScriptRunner::execute(const Command& c) {
    App& app = App::instance();
    if (c.verb == "wait") {
        // "wait 0" must not return false, or it would cost a frame.
        if (c.count == 0) return true;
        waitLeft_ = c.count;
        return false;
    }
    if (c.verb == "down") app.injectTouchDown({c.x, c.y});
    else if (c.verb == "move") app.injectTouchMove({c.x, c.y});
    else if (c.verb == "up") app.injectTouchUp({c.x, c.y});
    else if (c.verb == "hover") app.injectPointerMove({c.x, c.y});
    else if (c.verb == "tap") {
        // Press and release are both injected in the same frame, with no wait between them.
        app.injectTouchDown({c.x, c.y});
        app.injectTouchUp({c.x, c.y});
    } else if (c.verb == "tapnode") {
        Node* n = findNodeByPath(app.getRunningScene(), c.args[0]);
        if (!n) {
            fail(c, "tapnode " + c.args[0] + ": no such node", EXIT_EXPECT_FAILED);
            return false;
        }
        // The middle of the content box is taken in node-local points, then converted to world and
        // to frame pixels, the unit the inject calls take: a 200 by 80 node is tapped at local
        // (100, 40). The input is injected as a point, not handed to the node.
        const Size s = n->getContentSize();
        const Vec2 p = app.designToFrame(n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f}));
        app.injectTouchDown(p);
        app.injectTouchUp(p);
    } else if (c.verb == "key") {
        // parse() has already accepted this name, so the lookup succeeds.
        KeyCode k = KeyCode::Unknown;
        keyFromName(c.args[0], k);
        app.pressKey(k);
        app.releaseKey(k);
    } else if (c.verb == "shot") {
        Renderer* r = app.renderer();
        // The order matters: savePNG writes the last rendered frame, so the scene is drawn first
        // to include the effects of commands run earlier in this frame.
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
        // Without a running scene the file holds an empty object, "{}".
        out << formatDump(scene ? dumpNode(scene, true) : Json::object()) << "\n";
    } else if (c.verb == "expect") {
        const std::string& path = c.args[0];
        const std::string& prop = c.args[1];
        const std::string& value = c.args[2];
        Node* n = findNodeByPath(app.getRunningScene(), path);
        // Handled before the null check below, because a missing node is a valid answer here:
        // "exists false" passes on it.
        if (prop == "exists") {
            const std::string found = n ? "true" : "false";
            if (found != value) {
                fail(c, "expect " + path + " exists: expected " + value + ", found " + found, EXIT_EXPECT_FAILED);
                return false;
            }
            return true;
        }
        if (!n) {
            fail(c, "expect " + path + " " + prop + ": expected " + value + ", found no such node",
                 EXIT_EXPECT_FAILED);
            return false;
        }
        // The entry is built without children, so "children" is not a property that expect can
        // see.
        const Json entry = dumpNode(n, false);
        const Json* found = property(entry, prop);
        if (!found) {
            fail(c, "expect " + path + " " + prop + ": expected " + value + ", found no such property",
                 EXIT_EXPECT_FAILED);
            return false;
        }
        bool ok;
        // Parsing without exceptions returns a discarded value for text that is not JSON. So 12,
        // true and [1, 2] are compared by type, while a bare word such as Start is compared as
        // plain text.
        const Json expected = Json::parse(value, nullptr, false);
        if (!expected.is_discarded()) ok = approxEqual(*found, expected);
        else ok = found->is_string() && found->get<std::string>() == value;
        // Text that happens to be valid JSON gets a second try: a label showing 5 holds the string
        // "5", while the expected 5 was parsed as a number.
        if (!ok && found->is_string()) ok = found->get<std::string>() == value;
        if (!ok) {
            fail(c, "expect " + path + " " + prop + ": expected " + value + ", found " + formatDump(*found, -1),
                 EXIT_EXPECT_FAILED);
            return false;
        }
    } else if (c.verb == "quit") {
        // The exit code is left as it is; only fail() sets it.
        stopped_ = true;
        app.end();
        return false;
    }
    return true;
}

// -- ScriptRecorder ----------------------------------------------------------------------

ScriptRecorder::~ScriptRecorder() { stop(); }

// Closes a recording still in progress, then overwrites `file`. Input is written as it arrives,
// until stop() or App's shutdown.
bool ScriptRecorder::start(const std::string& file) {
    stop();
    out_ = std::fopen(file.c_str(), "w");
    if (!out_) {
        log("record: cannot write %s", file.c_str());
        return false;
    }
    App& app = App::instance();
    // A script's first commands run in the frame it starts with.
    lastFrame_ = app.getTotalFrames();
    line("# recorded input; replay with the same --seed and options: --script FILE");
    observer_ = app.addInputObserver([this](App::InputKind kind, const Vec2& p, KeyCode key) {
        char text[96];
        switch (kind) {
            // Nine significant digits are enough for a float to read back as exactly the same
            // value.
            case App::InputKind::Down: std::snprintf(text, sizeof text, "down %.9g %.9g", p.x, p.y); break;
            case App::InputKind::Move: std::snprintf(text, sizeof text, "move %.9g %.9g", p.x, p.y); break;
            case App::InputKind::Up: std::snprintf(text, sizeof text, "up %.9g %.9g", p.x, p.y); break;
            case App::InputKind::Hover: std::snprintf(text, sizeof text, "hover %.9g %.9g", p.x, p.y); break;
            case App::InputKind::KeyPressed: return;  // a script key is pressed and released at once
            case App::InputKind::KeyReleased: {
                const char* name = keyName(key);
                // parse() would refuse an unnamed key, so it is left out. Returning before
                // waitUntilNow() keeps lastFrame_ unchanged, and the elapsed frames go into the
                // next wait.
                if (!name) return;
                std::snprintf(text, sizeof text, "key %s", name);
                break;
            }
        }
        // The wait must come before the event's own line. Events of the same frame follow each
        // other without a wait and so replay in one frame.
        waitUntilNow();
        line(text);
    });
    // The last frame the run steps is frames - 1: the replay quits there.
    app.addShutdownHook([this, alive = std::weak_ptr<int>(alive_)] {
        // stop() does not remove this hook, so it can run after the recorder is gone. The weak
        // pointer tells so and must be tested before out_, which is read through `this`. A null
        // out_ means the recording was already closed.
        if (alive.expired() || !out_) return;
        const uint64_t frames = App::instance().getTotalFrames();
        // With the last event in frame 10 and 15 frames in total, this writes "wait 4", and the
        // replay quits in frame 14. The test for frames > 0 keeps the unsigned subtraction from
        // wrapping.
        if (frames > 0 && frames - 1 > lastFrame_) line("wait " + std::to_string(frames - 1 - lastFrame_));
        line("quit");
        stop();
    });
    return true;
}

// Can be called repeatedly, and start() and the destructor rely on that. The observer goes first,
// so that no later input reaches line() with the file closed.
void ScriptRecorder::stop() {
    if (observer_) App::instance().removeInputObserver(observer_);
    observer_ = 0;
    if (out_) std::fclose(out_);
    out_ = nullptr;
}

// Writes the frames passed since the last recorded event: from frame 100 to 103 gives "wait 3",
// and within the same frame nothing.
void ScriptRecorder::waitUntilNow() {
    const uint64_t now = App::instance().getTotalFrames();
    if (now > lastFrame_) line("wait " + std::to_string(now - lastFrame_));
    lastFrame_ = now;
}

// Needs an open out_. Flushing each line keeps what was recorded so far in the file even if the
// program crashes later.
void ScriptRecorder::line(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace engine
