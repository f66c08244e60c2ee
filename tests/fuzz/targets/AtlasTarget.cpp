#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "engine/render/Sprite.h"

namespace fuzz {

int atlasTarget(const uint8_t* data, size_t size) {
    setUpOnce();
    writeInput("fuzz_atlas.plist", data, size);
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    if (frames.addSpriteFramesWithFile("fuzz_atlas.plist")) {
        // Every frame a good file adds must be usable for a sprite.
        if (engine::Sprite* s = engine::Sprite::createWithSpriteFrameName("ipad/images/fuzz.png"))
            s->getContentSize();
    }
    frames.clear();
    endInput();
    return 0;
}

}  // namespace fuzz
