/*
 * Brackets every integer or boolean write to the inner store between a begin line and a done line,
 * so a begin without its done marks a write the kill cut short.
 */
#include "LoggedStore.h"

#include <unistd.h>

#include <cstdio>

void LoggedStore::say(const char* what, const std::string& key, int value) const {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%s %s %d\n", what, key.c_str(), value);
    // Anything snprintf had to truncate is dropped whole, as it would lack its newline.
    if (n > 0 && n < static_cast<int>(sizeof line)) {
        [[maybe_unused]] const ssize_t w = ::write(fd_, line, static_cast<size_t>(n));
    }
}

void LoggedStore::setInteger(const std::string& key, int value) {
    say("begin", key, value);
    inner_->setInteger(key, value);
    say("done", key, value);
}

void LoggedStore::setBool(const std::string& key, bool value) {
    say("begin", key, value ? 1 : 0);
    inner_->setBool(key, value);
    say("done", key, value ? 1 : 0);
}
