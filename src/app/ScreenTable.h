// The start-up wiring of the game's screens: fills the scene factory's table of creators
// (every scene id and popup id) and the game state's routes to the factory and the play
// field. Called by Common::initGame; doing it again changes nothing.
#pragma once

void registerScreens();
