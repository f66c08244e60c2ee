/*
 * Holds the process's one bridge in a function-local static, builds the default at the first need,
 * and supplies clipboard versions of level sharing and text questions for bridges that don't
 * override them.
 */
#include "bridge/PlatformBridge.h"

#include "bridge/DesktopBridge.h"
#include "engine/platform/Clipboard.h"
#ifdef __EMSCRIPTEN__
#include "bridge/WebBridge.h"
using DefaultBridge = WebBridge;
#else
using DefaultBridge = DesktopBridge;
#endif

namespace {

std::unique_ptr<PlatformBridge>& installed() {
    static std::unique_ptr<PlatformBridge> bridge;
    return bridge;
}

}  // namespace

PlatformBridge& PlatformBridge::get() {
    std::unique_ptr<PlatformBridge>& bridge = installed();
    // Also runs after install(nullptr), so the reference returned below has an object behind it.
    if (!bridge) bridge = std::make_unique<DefaultBridge>();
    return *bridge;
}

PlatformBridge* PlatformBridge::install(std::unique_ptr<PlatformBridge> bridge) {
    installed() = std::move(bridge);
    return &get();
}

bool PlatformBridge::shareLevel(const std::string& code, const std::string& link) {
    return engine::setClipboardText(code + "\n" + link);
}

std::string PlatformBridge::askText(const std::string&, const std::string&) {
    return engine::clipboardText();
}
