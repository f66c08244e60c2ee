/*
 * Keeps one heap instance in a function-local static, initialised on the first call.
 */
#include "powerups/myEffect.h"

namespace ZorvelHelper {

myEffect* myEffect::getInstance() {
    static myEffect* instance = new myEffect();
    return instance;
}

}  // namespace ZorvelHelper
