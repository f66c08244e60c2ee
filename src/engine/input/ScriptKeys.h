// The key names of the script language, shared by the script's parser, its runner and the
// recorder that writes scripts. Internal to the script files.
#pragma once

#include <string>
#include <utility>

#include "engine/input/Input.h"

namespace engine::scriptkeys {

inline constexpr std::pair<const char*, KeyCode> KEY_NAMES[] = {
    {"back", KeyCode::Back}, {"enter", KeyCode::Enter}, {"space", KeyCode::Space},
    {"left", KeyCode::Left}, {"right", KeyCode::Right}, {"up", KeyCode::Up},
    {"down", KeyCode::Down}, {"a", KeyCode::A},         {"d", KeyCode::D},
    {"p", KeyCode::P},       {"f11", KeyCode::F11},     {"backspace", KeyCode::Delete}};

inline bool keyFromName(const std::string& name, KeyCode& key) {
    for (const auto& [n, k] : KEY_NAMES) {
        if (name == n) {
            key = k;
            return true;
        }
    }
    return false;
}

inline const char* keyName(KeyCode key) {
    for (const auto& [n, k] : KEY_NAMES)
        if (k == key) return n;
    return nullptr;
}

}  // namespace engine::scriptkeys
