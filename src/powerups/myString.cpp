#include "powerups/myString.h"

#include <cstdint>

namespace ZorvelHelper {

int myString::strcmp(std::string a, std::string b) {
    // c_str() gives both a terminating NUL to stop on.
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    size_t i = 0;
    while (pa[i] != '\0' && pa[i] == pb[i]) ++i;
    return static_cast<int8_t>(pa[i]) - static_cast<int8_t>(pb[i]);
}

int myString::stringToInt(std::string s) {
    unsigned result = 0;  // wraps like the plain loop it is, never traps
    for (char c : s) {
        if (c >= '0' && c <= '9') result = result * 10u + static_cast<unsigned>(c - '0');
    }
    return static_cast<int>(result);
}

}  // namespace ZorvelHelper
