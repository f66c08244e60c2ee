#include "powerups/ItemKinds.h"

const char* itemKindName(int kind) {
    // The word each falling picture "ipad/images/item_<word>_playing.png" is named with.
    switch (kind) {
        case ITEM_MAGNET: return "magnet";
        case ITEM_MANTA: return "threeballs";
        case ITEM_LONG_BADLE: return "paddlelonger";
        case ITEM_SHORT_BADLE: return "paddleshorter";
        case ITEM_BIG_BALL: return "boost";
        case ITEM_FAST_BALL: return "ballfaster";
        case ITEM_SLOW_BALL: return "ballslow";
        case ITEM_SCURITY: return "shield";
        case ITEM_LIFE: return "heart";
        case ITEM_GOLD: return "coin";
        case ITEM_BOMB: return "boom";
        case ITEM_BULLET: return "bullet";
        default: return "";
    }
}
