// xlatency: input-to-screen latency of a game's window, from outside the game. It sends real
// X events through the XTest extension (pointer moves, key presses, button releases) and
// watches the window's pixels until the first picture that shows the effect, timing each
// sample from the moment the event is flushed to the server. Also frame pacing: the
// intervals between changed pictures of a window whose content moves every frame.
//
//   xlatency WINDOW pointer|key|click SAMPLES     one line per sample (ms), then the median
//   xlatency WINDOW pace SECONDS                   the share of intervals over 25 ms
//
// The band of the window that is watched is found first by moving the paddle with the
// keys (rows that change when it moves, and did not change while nothing was sent). The
// click sample expects a ball resting on the paddle: the button goes down, then the timing
// starts at its release (or at the press when the press alone already changed the picture,
// which the output then says).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XWatcher.h"

namespace {

using namespace xtools;

// Rows that change when the paddle moves and stay still while nothing is sent.
Band findPaddleBand(Display* d, Watcher& w) {
    const int h = w.height();
    std::vector<char> still0 = w.grab(0, h);
    sleepMs(300);
    std::vector<char> still1 = w.grab(0, h);
    key(d, XK_Right, true);
    sleepMs(250);
    key(d, XK_Right, false);
    sleepMs(300);
    std::vector<char> moved = w.grab(0, h);
    key(d, XK_Left, true);
    sleepMs(250);
    key(d, XK_Left, false);
    sleepMs(300);
    const int rb = w.rowBytes();
    Band band{h, 0};
    for (int y = 0; y < h; ++y) {
        const size_t at = size_t(y) * rb;
        const bool idle = std::memcmp(&still0[at], &still1[at], rb) != 0;
        const bool changed = std::memcmp(&still1[at], &moved[at], rb) != 0;
        if (changed && !idle) {
            band.y0 = std::min(band.y0, y);
            band.y1 = std::max(band.y1, y + 1);
        }
    }
    if (band.y1 <= band.y0) band = {h * 3 / 4, h};
    return band;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A pause between samples that also moves the sample's moment across a frame's time.
void between(int i) { sleepMs(180.0 + (i * 7) % 17); }

int pointer(Display* d, Watcher& w, const Band& band, int samples) {
    std::vector<double> got;
    const int y = w.rootY() + (band.y0 + band.y1) / 2;
    for (int i = 0; i < samples; ++i) {
        const int x = w.rootX() + w.width() * (i % 2 ? 35 : 65) / 100;
        const std::vector<char> before = w.grab(band.y0, band.y1);
        const Clock::time_point t = Clock::now();
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XFlush(d);
        const double ms = w.waitForChange(band, before, t, 500.0);
        std::printf("pointer %.2f\n", ms);
        if (ms >= 0) got.push_back(ms);
        between(i);
    }
    std::printf("pointer median %.2f ms of %zu\n", median(got), got.size());
    return 0;
}

int keys(Display* d, Watcher& w, const Band& band, int samples) {
    std::vector<double> got;
    for (int i = 0; i < samples; ++i) {
        const KeySym k = i % 2 ? XK_Left : XK_Right;
        const std::vector<char> before = w.grab(band.y0, band.y1);
        const Clock::time_point t = Clock::now();
        key(d, k, true);
        const double ms = w.waitForChange(band, before, t, 500.0);
        sleepMs(60);
        key(d, k, false);
        std::printf("key %.2f\n", ms);
        if (ms >= 0) got.push_back(ms);
        between(i);
    }
    std::printf("key median %.2f ms of %zu\n", median(got), got.size());
    return 0;
}

int click(Display* d, Watcher& w, const Band& band) {
    // The ball rests above the paddle: watch a taller band.
    const Band tall{std::max(0, band.y0 - (band.y1 - band.y0) * 2 - 20), band.y1};
    XTestFakeMotionEvent(d, -1, w.rootX() + w.width() / 2, w.rootY() + w.height() / 2, CurrentTime);
    XFlush(d);
    sleepMs(400);
    std::vector<char> before = w.grab(tall.y0, tall.y1);
    Clock::time_point t = Clock::now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    double ms = w.waitForChange(tall, before, t, 150.0);
    const char* from = "press";
    if (ms < 0) {
        before = w.grab(tall.y0, tall.y1);
        t = Clock::now();
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        ms = w.waitForChange(tall, before, t, 500.0);
        from = "release";
    } else {
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }
    std::printf("click %.2f from %s\n", ms, from);
    return 0;
}

int pace(Watcher& w, double seconds) {
    // Every change of the whole picture is a new frame; intervals between them.
    std::vector<char> last = w.grab(0, w.height());
    Clock::time_point lastAt = Clock::now();
    const Clock::time_point start = lastAt;
    std::vector<double> intervals;
    while (msSince(start) < seconds * 1000.0) {
        // A short rest between grabs, so the watcher and the server it asks do not take
        // the cores the game runs on; intervals are still seen to about a millisecond.
        sleepMs(0.5);
        std::vector<char> now = w.grab(0, w.height());
        if (now != last) {
            const Clock::time_point at = Clock::now();
            intervals.push_back(std::chrono::duration<double, std::milli>(at - lastAt).count());
            lastAt = at;
            last.swap(now);
        }
    }
    const size_t over = size_t(
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 25.0; }));
    std::printf("pace intervals %zu, median %.2f ms, over 25 ms %zu (%.2f %%), longest %.1f ms\n",
                intervals.size(), median(intervals), over,
                intervals.empty() ? 0.0 : 100.0 * double(over) / double(intervals.size()),
                intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: xlatency WINDOW pointer|key|click|pace COUNT\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xlatency: no display\n");
        return 1;
    }
    int ev, er, major, minor;
    if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
        std::fprintf(stderr, "xlatency: the server has no XTest\n");
        return 1;
    }
    const Window win = std::strtoul(argv[1], nullptr, 0);
    Watcher w(d, win);
    const std::string mode = argv[2];
    const int count = std::atoi(argv[3]);
    if (mode == "pace") return pace(w, count);
    const Band band = findPaddleBand(d, w);
    std::printf("band rows %d..%d of %d\n", band.y0, band.y1, w.height());
    if (mode == "pointer") return pointer(d, w, band, count);
    if (mode == "key") return keys(d, w, band, count);
    if (mode == "click") return click(d, w, band);
    std::fprintf(stderr, "xlatency: unknown mode %s\n", mode.c_str());
    return 2;
}
