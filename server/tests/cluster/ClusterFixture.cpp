/*
 * Runs a whole test cluster from outside its processes: the cluster script starts and stops it,
 * and command-line tools, pid files and /proc serve to question or kill its parts. The constructor
 * must succeed first, as it fills the table of ports that the later queries look names up in. The
 * kill methods instead find their targets through pid files under the same folder. Node and
 * service numbers count from 1 and become part of the port names and folder names.
 */
#include "ClusterFixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "BoardsFixture.h"
#include "Values.h"

namespace boardstest {

namespace fs = std::filesystem;

namespace {

std::string scriptCommand(const fs::path& dir, const std::string& args) {
    // Limits high enough for a load of one address and many players.
    return "BOARDS_OPTIONS='--requests-per-second 100000 --runs-per-minute 100000' "
           "TESSELLON_BUILD='" +
           std::string(TESSELLON_BINARY_DIR) + "' '" + TESSELLON_SOURCE_DIR +
           "/scripts/boards' cluster " + args + " --fast --dir '" + dir.string() + "' 2>&1";
}

// Gives 0 when the file is missing or doesn't start with a number, which killAndWait ignores. In a
// postmaster.pid, which has several lines, the first number is the server's pid.
long firstNumberIn(const fs::path& file) {
    std::ifstream in(file);
    long n = 0;
    in >> n;
    return n;
}

// Signal 0 only tests that the process exists. A zombie still passes that test, so its state is
// read from /proc too; an empty text means that it went away between the two checks.
bool goneOrZombie(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty() || stat.find(") Z") != std::string::npos;
}

void killAndWait(long pid) {
    // To kill(), 0 means the caller's own process group and -1 nearly every process, so such
    // values must not get through.
    if (pid <= 1) return;
    const auto p = static_cast<pid_t>(pid);
    kill(p, SIGKILL);
    // Reaped by no one here: waited for until it is gone.
    while (!goneOrZombie(p)) sched_yield();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

}  // namespace

Cluster::Cluster() {
    int status = 0;
    const std::string out = capture(scriptCommand(dir_.path(), "up"), &status);
    if (status != 0) {
        // ADD_FAILURE doesn't throw, so the object is still constructed with ok_ false, and its
        // destructor will run "down" on whatever was started.
        ADD_FAILURE() << "scripts/boards cluster up failed:\n" << out;
        return;
    }
    for (const std::string& l : lines(readAll(dir_ / "ports"))) {
        // A line "PG_PORT_1=5433" has eq = 9 and gives the key "PG_PORT_1" with the value 5433.
        const size_t eq = l.find('=');
        if (eq != std::string::npos) ports_[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
    }
    ok_ = ports_.count("PORT_1") && ports_.count("PORT_2");
}

// dir_ is destroyed only after this body, so the script can still use the folder.
Cluster::~Cluster() { capture(scriptCommand(dir_.path(), "down")); }

int Cluster::portOf(const std::string& name) const {
    const auto it = ports_.find(name);
    return it == ports_.end() ? 0 : it->second;
}

int Cluster::port(int service) const { return portOf("PORT_" + std::to_string(service)); }

int Cluster::up() const {
    int status = 0;
    const std::string out = capture(scriptCommand(dir_.path(), "up"), &status);
    if (status != 0) ADD_FAILURE() << out;
    return status;
}

int Cluster::redisPrimary() const {
    for (int s = 1; s <= 3; ++s) {
        const auto answer =
            lines(capture("redis-cli -h 127.0.0.1 -p " +
                          std::to_string(portOf("SENTINEL_PORT_" + std::to_string(s))) +
                          " sentinel get-master-addr-by-name tessellon 2>/dev/null"));
        // A Sentinel that knows the primary answers with two lines, address and port. With any
        // other answer the next Sentinel is asked, so one dead Sentinel doesn't hide the primary.
        if (answer.size() != 2) continue;
        for (int n = 1; n <= 3; ++n)
            if (answer[1] == std::to_string(portOf("REDIS_PORT_" + std::to_string(n)))) return n;
    }
    return 0;
}

int Cluster::pgLeader() const {
    for (int n = 1; n <= 3; ++n) {
        // With -f curl exits non-zero on an HTTP error, which is how Patroni answers /primary on a
        // node that isn't the leader.
        int status = 1;
        capture("curl -sf -o /dev/null http://127.0.0.1:" +
                    std::to_string(portOf("PATRONI_PORT_" + std::to_string(n))) + "/primary",
                &status);
        if (status == 0) return n;
    }
    return 0;
}

void Cluster::killRedis(int node) const {
    killAndWait(firstNumberIn(dir_ / ("redis" + std::to_string(node)) / "redis.pid"));
}

// Patroni is signalled before its server because, left alive, it could start PostgreSQL again.
// Both pids are read before either process is touched.
void Cluster::killPostgresNode(int node) const {
    const fs::path n = dir_ / ("pg" + std::to_string(node));
    const long patroni = firstNumberIn(n / "patroni.pid");
    const long postmaster = firstNumberIn(n / "data/postmaster.pid");
    kill(static_cast<pid_t>(patroni), SIGKILL);
    killAndWait(postmaster);
    killAndWait(patroni);
}

void Cluster::killService(int service) const {
    killAndWait(firstNumberIn(dir_ / ("service" + std::to_string(service)) / "service.pid"));
}

// Scans /proc over and over without a pause; a replay that starts and ends between two scans goes
// unseen.
int Cluster::serviceReplaying(std::chrono::seconds within) const {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
        if (!proc) return 0;
        while (dirent* e = readdir(proc.get())) {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
            std::string cmd = readAll(fs::path("/proc") / e->d_name / "cmdline");
            std::replace(cmd.begin(), cmd.end(), '\0', ' ');
            if (cmd.find("--replay") == std::string::npos) continue;
            for (int s = 1; s <= 2; ++s) {
                // The work folder in the replay's command line tells which service started it.
                const std::string work = (dir_ / ("service" + std::to_string(s)) / "work").string();
                if (cmd.find(work) != std::string::npos) return s;
            }
        }
    }
    return 0;
}

// Given all three hosts, libpq tries them in turn and keeps the one that accepts writes, so no
// leader has to be looked up after a failover. The statement stands in double quotes for the shell
// and must hold no double quote, dollar sign or backquote. Error text is dropped.
std::string Cluster::sql(const std::string& statement) const {
    std::string hosts, ports;
    for (int n = 1; n <= 3; ++n) {
        hosts += std::string(n > 1 ? "," : "") + "127.0.0.1";
        ports +=
            std::string(n > 1 ? "," : "") + std::to_string(portOf("PG_PORT_" + std::to_string(n)));
    }
    std::string out = capture("psql -qtA 'host=" + hosts + " port=" + ports +
                              " user=boards dbname=boards target_session_attrs=read-write "
                              "connect_timeout=2' -c \"" +
                              statement + "\" 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool Cluster::indexEqualsStore() const {
    const int primary = redisPrimary();
    if (primary == 0) return false;
    const std::string redis = "redis-cli -h 127.0.0.1 -p " +
                              std::to_string(portOf("REDIS_PORT_" + std::to_string(primary)));
    for (int b = 0; b < boards::BOARD_COUNT; ++b) {
        const std::string board = boards::boardName(b);
        const auto z = lines(capture(redis + " zrange board:" + board + " 0 -1 withscores"));
        std::vector<std::string> inRedis;
        // Members and scores come on alternate lines: "k" then "900" becomes "k|900", the form the
        // SQL below builds. Both lists are sorted because their orders differ.
        for (size_t i = 0; i + 1 < z.size(); i += 2) inRedis.push_back(z[i] + "|" + z[i + 1]);
        std::sort(inRedis.begin(), inRedis.end());
        auto inStore = lines(
            sql("SELECT player || '|' || value FROM board_values WHERE board = '" + board + "'"));
        std::sort(inStore.begin(), inStore.end());
        if (inRedis != inStore) return false;
    }
    return true;
}

Cluster& cluster() {
    static Cluster c;
    return c;
}

}  // namespace boardstest
