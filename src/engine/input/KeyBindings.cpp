#include "engine/input/KeyBindings.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/core/DataLimits.h"
#include "engine/core/Log.h"
#include "engine/core/XdgFolders.h"

namespace engine {

const KeyBindings::ControlName KeyBindings::CONTROLS[] = {
    {"left", KeyCode::Left}, {"right", KeyCode::Right},    {"up", KeyCode::Up},
    {"down", KeyCode::Down}, {"launch", KeyCode::Space},   {"pause", KeyCode::P},
    {"back", KeyCode::Back}, {"fullscreen", KeyCode::F11},
};
const int KeyBindings::CONTROL_COUNT = int(sizeof CONTROLS / sizeof CONTROLS[0]);

namespace {

// A keys file is a dozen lines; anything far larger is no keys file.
constexpr size_t MAX_FILE_BYTES = 64 * 1024;
// Bad lines named in full in the file's one log line; the rest are counted.
constexpr int PROBLEMS_SHOWN = 3;

// The control (an entry of CONTROLS) a game key counts as: A and D move as the arrows do,
// Enter launches as Space does.
KeyCode controlOf(KeyCode k) {
    switch (k) {
        case KeyCode::A:
            return KeyCode::Left;
        case KeyCode::D:
            return KeyCode::Right;
        case KeyCode::Enter:
            return KeyCode::Space;
        default:
            return k;
    }
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Key names are words; SDL's names with a space in them ("Keypad Enter", "Left Shift") are
// written with the space or with an underscore.
SDL_Keycode keyFromName(const std::string& word) {
    std::string name = word;
    for (char& c : name)
        if (c == '_') c = ' ';
    return SDL_GetKeyFromName(name.c_str());
}

}  // namespace

KeyBindings::KeyBindings()
    : keys_{{SDLK_LEFT, KeyCode::Left},
            {SDLK_RIGHT, KeyCode::Right},
            {SDLK_UP, KeyCode::Up},
            {SDLK_DOWN, KeyCode::Down},
            {SDLK_a, KeyCode::A},
            {SDLK_d, KeyCode::D},
            {SDLK_SPACE, KeyCode::Space},
            {SDLK_RETURN, KeyCode::Enter},
            {SDLK_KP_ENTER, KeyCode::Enter},
            {SDLK_p, KeyCode::P},
            {SDLK_ESCAPE, KeyCode::Back},
            {SDLK_AC_BACK, KeyCode::Back},
            {SDLK_F11, KeyCode::F11}} {}

bool KeyBindings::load(const std::string& path) {
    std::string content, why;
    if (!datalimits::readBoundedFile(path, MAX_FILE_BYTES, content, why)) {
        // No file is the usual case: the defaults, without a word.
        if (why != "cannot be read" || access(path.c_str(), F_OK) == 0)
            log("keys: %s %s; the default keys stay", path.c_str(), why.c_str());
        return false;
    }
    loadText(content, path);
    return true;
}

void KeyBindings::loadText(const std::string& content, const std::string& path) {
    std::istringstream in(content);
    // The file's problems go into one log line: the first few in full, then a count.
    std::string problems;
    int problemCount = 0;
    // What the file gives: each control the line that named it, each key its control.
    std::unordered_map<int, int> controlLine;                        // control (as int) -> line
    std::unordered_map<SDL_Keycode, std::pair<KeyCode, int>> given;  // key -> control, line
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const std::string line = trim(text.substr(0, text.find('#')));
        if (line.empty()) continue;
        auto bad = [&](const std::string& what) {
            if (++problemCount <= PROBLEMS_SHOWN)
                problems += (problemCount > 1 ? "; " : "") + std::string("line ") +
                            std::to_string(number) + ": " + what;
        };
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            bad("no '=' (write: control = key key ...)");
            continue;
        }
        const std::string name = lower(trim(line.substr(0, eq)));
        const ControlName* control = nullptr;
        for (const ControlName& c : CONTROLS)
            if (name == c.name) control = &c;
        if (!control) {
            bad("unknown control \"" + name +
                "\" (left, right, up, down, launch, pause, back, fullscreen)");
            continue;
        }
        if (auto it = controlLine.find(int(control->key)); it != controlLine.end()) {
            bad(name + " was given its keys on line " + std::to_string(it->second));
            continue;
        }
        std::istringstream words(line.substr(eq + 1));
        std::vector<SDL_Keycode> keys;
        std::string word, problem;
        while (words >> word && problem.empty()) {
            const SDL_Keycode k = keyFromName(word);
            if (k == SDLK_UNKNOWN) {
                problem = "unknown key \"" + word + "\"";
            } else if (auto it = given.find(k); it != given.end()) {
                problem = "the key \"" + word + "\" was given to another control on line " +
                          std::to_string(it->second.second);
            } else {
                keys.push_back(k);
            }
        }
        if (problem.empty() && keys.empty()) problem = "no key for " + name;
        if (!problem.empty()) {
            bad(problem);
            continue;
        }
        controlLine[int(control->key)] = number;
        for (SDL_Keycode k : keys) given[k] = {control->key, number};
    }
    if (problemCount > 0) {
        const int rest = problemCount - PROBLEMS_SHOWN;
        log("keys: %s: %d %s ignored: %s%s", path.c_str(), problemCount,
            problemCount == 1 ? "line is" : "lines are", problems.c_str(),
            rest > 0 ? ("; and " + std::to_string(rest) + " more").c_str() : "");
    }
    // A control the file names loses its default keys; a key the file gives leaves the
    // control it had.
    std::erase_if(keys_,
                  [&](const auto& kv) { return controlLine.count(int(controlOf(kv.second))) > 0; });
    for (const auto& [k, control] : given) keys_[k] = control.first;
}

KeyCode KeyBindings::keyFor(int32_t sdlKey) const {
    auto it = keys_.find(sdlKey);
    return it == keys_.end() ? KeyCode::Unknown : it->second;
}

std::string KeyBindings::defaultPath() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") + "/keys.conf";
}

}  // namespace engine
