/*
 * Keeps one flag and one counter for data that comes late: arrive() logs only while the flag is
 * set, but counts each call.
 */
#include "engine/core/LaterData.h"

#include "engine/core/Log.h"

namespace engine::laterdata {

namespace {
bool g_waiting = false;
unsigned g_arrivals = 0;
}  // namespace

void expect() { g_waiting = true; }

void arrive() {
    if (g_waiting) log("data: the rest of the data has arrived");
    g_waiting = false;
    ++g_arrivals;
}

bool waiting() { return g_waiting; }
unsigned arrivals() { return g_arrivals; }

void reset() {
    g_waiting = false;
    g_arrivals = 0;
}

}  // namespace engine::laterdata
