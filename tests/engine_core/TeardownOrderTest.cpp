// The App at the end of the process, without reset(): its network worker posts answers to
// the main thread's task queue, so the worker must be stopped while the queue still exists.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "support/TempDir.h"

namespace {

// Writes a word to the file when it goes.
struct Said {
    std::string file, word;
    ~Said() {
        if (FILE* f = std::fopen(file.c_str(), "a")) {
            std::fprintf(f, "%s\n", word.c_str());
            std::fclose(f);
        }
    }
};

class GoingHttp : public engine::HttpClient {
public:
    explicit GoingHttp(const std::string& file) : said_{file, "worker stopped"} {}
    void send(const engine::HttpRequest&, Callback) override {}
    void cancelAll() override {}

private:
    Said said_;
};

TEST(TeardownOrder, TheNetworkWorkerStopsBeforeTheTaskQueueGoes) {
    const test::TempDir dir{"teardown"};
    const std::string file = dir.str() + "/order.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        engine::App& app = engine::App::instance();
        app.setHttp(std::make_unique<GoingHttp>(file));
        auto queued = std::make_shared<Said>();
        queued->file = file;
        queued->word = "queue gone";
        app.postToMainThread([queued] {});
        queued.reset();
        std::exit(0);  // the App goes with the process's statics, no reset()
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Its status is not looked at: a leak checker may judge the statics of the unreset App.
    ASSERT_TRUE(WIFEXITED(status)) << "the process died at its end";
    std::ifstream in(file);
    std::stringstream order;
    order << in.rdbuf();
    EXPECT_EQ(order.str(), "worker stopped\nqueue gone\n");
}

}  // namespace
