// ZorvelHelper::myString: two small string helpers.
#pragma once

#include <string>

namespace ZorvelHelper {

class myString {
public:
    // The difference of the first differing characters (as signed 8-bit values); 0 when equal.
    static int strcmp(std::string a, std::string b);
    // The digits of `s` read as one decimal number; every other character is skipped
    // ("1a2" gives 12, "-5" gives 5). No overflow check.
    static int stringToInt(std::string s);
};

}  // namespace ZorvelHelper
