// Persistent store: cost of one durable write (a committed transaction) and of a read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace fs = std::filesystem;

namespace {

std::string freshDir() {
    // mkdtemp overwrites the six X characters in place, so the string it is given must be writable
    // and then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "tessellon-bench-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return ".";
    return pattern;
}

void BM_StoreWrite(benchmark::State& state) {
    engine::logsink::setQuiet(true);
    const std::string dir = freshDir();
    {
        // The inner block ends the store's life before its directory is removed.
        auto store = engine::openSqliteStore(dir);
        int v = 0;
        // The counter makes each write carry a new value, so no iteration repeats the one already
        // stored.
        for (auto _ : state) store->setInteger("Visible_Gold", ++v);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMicrosecond);

void BM_StoreRead(benchmark::State& state) {
    engine::logsink::setQuiet(true);
    const std::string dir = freshDir();
    {
        auto store = engine::openSqliteStore(dir);
        // Written before timing starts, so the loop reads a key that exists.
        store->setInteger("Visible_Gold", 500);
        for (auto _ : state) benchmark::DoNotOptimize(store->getInteger("Visible_Gold"));
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMicrosecond);

void BM_StoreOpen(benchmark::State& state) {
    engine::logsink::setQuiet(true);
    const std::string dir = freshDir();
    engine::openSqliteStore(dir)->setInteger("Visible_Gold", 500);
    // The temporary returned by the call is destroyed at the end of each iteration, so its cleanup
    // is timed along with the opening.
    for (auto _ : state) benchmark::DoNotOptimize(engine::openSqliteStore(dir));
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
