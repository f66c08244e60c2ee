#include "game/CommonBase.h"

namespace {

// The desktop build reports the desktop family, which gets the desktop window and the
// same search folders as the phones.
PlatformFamily& family() {
    static PlatformFamily f = PlatformFamily::Desktop;
    return f;
}

}  // namespace

bool CommonBase::isAndroid() { return family() == PlatformFamily::Android; }
bool CommonBase::isIos() { return family() == PlatformFamily::Ios; }
bool CommonBase::isWin32() { return family() == PlatformFamily::Desktop; }

void CommonBase::setPlatformFamily(PlatformFamily f) { family() = f; }
PlatformFamily CommonBase::getPlatformFamily() { return family(); }
