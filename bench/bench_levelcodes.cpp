// Level codes: reading and checking a code (the budget is 1 ms), the winnability check over
// a grid (5 ms), and making a code. Run on the largest shipped level's code and on a full
// grid of grey walls and boxes, the check's worst kind of grid.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/LevelCheck.h"
#include "game/LevelGrid.h"
#include "game/ShareCode.h"

namespace {

levelgrid::Grid shipped(int level) {
    std::ifstream in(std::string(TESSELLON_TEST_DATA_DIR) + "/ipad/layers/Level_" +
                     std::to_string(level - 1) + ".csb");
    std::ostringstream text;
    text << in.rdbuf();
    levelgrid::Grid grid;
    levelgrid::gridFromLayout(text.str(), grid);
    return grid;
}

// Every other cell grey in a chequer of boxes: many walls, many sealed bricks.
levelgrid::Grid maze() {
    levelgrid::Grid grid;
    const int grey = levelgrid::kindId({levelgrid::SQUARE, -1, 0});
    const int brick = levelgrid::kindId({levelgrid::SQUARE, 1, 2});
    for (int r = 0; r < levelgrid::ROWS; ++r)
        for (int c = 0; c < levelgrid::COLUMNS; ++c) grid.set(c, r, (r + c) % 2 ? grey : brick);
    return grid;
}

void BM_DecodeAndCheck(benchmark::State& state) {
    const std::string code = sharecode::encode(shipped(37));
    for (auto _ : state) {
        const sharecode::Decoded d = sharecode::decode(code);
        benchmark::DoNotOptimize(levelcheck::check(d.grid).ok());
    }
}
BENCHMARK(BM_DecodeAndCheck)->Unit(benchmark::kMicrosecond);

void BM_WinnabilityCheck(benchmark::State& state) {
    const levelgrid::Grid grid = maze();
    for (auto _ : state) benchmark::DoNotOptimize(levelcheck::check(grid).sealed.size());
}
BENCHMARK(BM_WinnabilityCheck)->Unit(benchmark::kMicrosecond);

void BM_Encode(benchmark::State& state) {
    const levelgrid::Grid grid = shipped(37);
    for (auto _ : state) benchmark::DoNotOptimize(sharecode::encode(grid));
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
