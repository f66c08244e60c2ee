// A whole cluster for a test: `scripts/boards cluster up` in a folder of the test's own
// (etcd, three PostgreSQL servers kept by Patroni, three Redis with three Sentinels, two
// services, all on free loopback ports), and the means to find and kill its parts.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace boardstest {

class Cluster {
public:
    Cluster();
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;
    bool ok() const { return ok_; }
    // The base port of service 1 or 2.
    int port(int service) const;
    // `scripts/boards cluster up` again (starts what was killed); its exit status.
    int up() const;
    // The Redis node (1..3) the Sentinels name as the primary; 0 when they name none of ours.
    int redisPrimary() const;
    // The PostgreSQL node (1..3) whose Patroni says it is the primary; 0 when none is.
    int pgLeader() const;
    // SIGKILL to a part, then waits until the process is gone (or a zombie).
    void killRedis(int node) const;
    void killPostgresNode(int node) const;  // Patroni and its PostgreSQL server
    void killService(int service) const;
    // The service (1 or 2) whose verifier has a replay running, looked for up to `within`;
    // 0 when none was seen.
    int serviceReplaying(std::chrono::seconds within) const;
    // Every board in the Redis primary holds exactly the values PostgreSQL holds.
    bool indexEqualsStore() const;
    // One statement on the PostgreSQL primary; its result as psql's unaligned text.
    std::string sql(const std::string& statement) const;

private:
    int portOf(const std::string& name) const;
    test::TempDir dir_{"cluster"};
    std::map<std::string, int> ports_;
    bool ok_ = false;
};

// The file's one cluster, started at the first call and stopped at exit.
Cluster& cluster();

}  // namespace boardstest
