// Data that arrives after the program has started. The browser's page fetches what the logo
// and the main menu show together with the program, and the rest (the levels' pictures and
// layouts, the music) while the player is on the main menu. On the desktop everything is
// there from the start and nothing here changes.
#pragma once

namespace engine::laterdata {

// The platform says that part of the data tree is still on its way.
void expect();
// Its files are in place now.
void arrive();
// True from expect() until arrive().
bool waiting();
// How many times data has arrived: a cache that remembers missing files forgets them when
// this changes.
unsigned arrivals();
// Everything there, as on the desktop (tests).
void reset();

}  // namespace engine::laterdata
