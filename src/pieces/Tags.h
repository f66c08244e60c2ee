// The one table of the play field's node tags and physics masks.
//
// A node's tag names the kind of piece; the contact handler and the power-up dispatch
// switch on it. Falling items use their item kind (powerups/ItemKinds.h) as their tag:
// the range TAG_ITEM_FIRST .. TAG_ITEM_LAST is theirs, and a compile-time check there keeps
// every kind inside it. Masks are 32-bit category / collision / contact-test sets; a body that
// sets none keeps the engine default (all, all, none).
//
// Who bounces off whom with these values:
//   ball - wall, paddle, brick, shield piece       bounce
//   ball - ball, item, bullet                       pass through
//   item - paddle, wall                             bounce
//   item - brick, shield piece, item, bullet        pass through
//   bullet - brick, wall, paddle, shield piece      bounce
//   bullet - bullet                                 pass through
// Every category has bit 2 set and every contact-test mask is 2, so every pair is
// reported to the contact callback, also the pairs that pass through.
#pragma once

#include <cstdint>

enum PieceTag {
    TAG_WALL = 0,      // a side wall: a child of the play layout named with "wall"
    TAG_TOP_WALL = 1,  // the top wall "wall_2", which is also the score bar
    TAG_BRICK = 2,     // a brick of the level layout
    TAG_BALL = 3,
    TAG_PADDLE = 4,
    TAG_ITEM_FIRST = 5,  // falling items, tagged with their kind, up to TAG_ITEM_LAST
    TAG_ITEM_LAST = 63,
    TAG_BULLET = 64,  // a bullet fired by the paddle
    TAG_SHIELD = 65,  // a piece of the shield
};

inline constexpr uint32_t CONTACT_TEST_MASK = 2;
inline constexpr uint32_t BRICK_MASK = 6;  // category and collision of bricks and shield pieces
inline constexpr uint32_t BALL_CATEGORY_MASK = 3;
inline constexpr uint32_t BALL_COLLISION_MASK = 12;
inline constexpr uint32_t ITEM_CATEGORY_MASK = 3;
inline constexpr uint32_t ITEM_COLLISION_MASK = 8;
