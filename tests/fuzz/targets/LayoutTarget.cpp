#include <string>

#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "engine/render/Layout.h"

namespace fuzz {

int layoutTarget(const uint8_t* data, size_t size) {
    setUpOnce();
    loadGameAtlas();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::Node* root = engine::LayoutLoader::createNodeFromString(text, "fuzz.csb")) {
        // A parent size change re-applies every percentage below it.
        engine::doLayout(root);
        root->setContentSize({1.0f, 1.0f});
        engine::doLayout(root);
    }
    endInput();
    return 0;
}

}  // namespace fuzz
