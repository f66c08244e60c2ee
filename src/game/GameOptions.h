// The game's own command-line options (the engine's are engine::AppOptions).
#pragma once

#include <string>

struct GameOptions {
    int startLevel = 0;           // --level N: start classic level N after the loading scene
    bool startEndless = false;    // --endless
    bool startMap = false;        // --map: the classic levels' map after the loading scene
    bool autoplay = false;        // --autoplay
    bool autoplaySimple = false;  // --autoplay=simple: the casual player's style
    bool aim = false;             // --aim: aim on for this run (the stored setting is left alone)
    int spareLives = -1;          // --lives N: spare lives at the start (-1: the game's own)
    bool drops = true;            // item drops on (a later --no-drops may turn them off)
    std::string reportFile;       // --report FILE
    std::string configFile;       // --config FILE ("" : config.json of the data root)
    std::string recordFile;       // --record FILE
    int levelCode = 0;            // --level-code N: print the code of classic level N, then exit
    std::string code;             // --code CODE: play the level of a level code
    bool codeFromLink = false;    // --open-link CODE: the code's item choice; a bad code: the menu

    static GameOptions& instance() {
        static GameOptions options;
        return options;
    }
};
