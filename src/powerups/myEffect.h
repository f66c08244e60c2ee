// ZorvelHelper::myEffect: an empty effect helper, created on first use and kept.
#pragma once

namespace ZorvelHelper {

class myEffect {
public:
    static myEffect* getInstance();

private:
    myEffect() = default;
};

}  // namespace ZorvelHelper
