#include "bridge/PlatformBridge.h"

#include "bridge/DesktopBridge.h"

namespace {

std::unique_ptr<PlatformBridge>& installed() {
    static std::unique_ptr<PlatformBridge> bridge;
    return bridge;
}

}  // namespace

PlatformBridge& PlatformBridge::get() {
    std::unique_ptr<PlatformBridge>& bridge = installed();
    if (!bridge) bridge = std::make_unique<DesktopBridge>();
    return *bridge;
}

PlatformBridge* PlatformBridge::install(std::unique_ptr<PlatformBridge> bridge) {
    installed() = std::move(bridge);
    return &get();
}
