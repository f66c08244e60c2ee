// Runs of the game program for the level-code tests: a level from --level N and from the
// code --level-code N prints must give the same autoplay report.
#pragma once

#include <string>

struct CodeRun {
    int exitCode = -1;
    std::string output;  // what it printed (stdout and stderr)
};

// Runs the game with `args` (and --headless, --data, its own --save under `tag`).
CodeRun runTessellon(const std::string& args, const std::string& tag);
// The autoplay reports of classic level `level` and of its code, with `seed`, agree in
// every field but "mode" and "level"; gtest failures say where not.
void expectSameRunAsClassic(int level, int seed, const std::string& tag);
