// xfollow: plays a game's window as a person at a desk would, from outside the game. It reads
// the window's pixels, finds the ball (a small, nearly white spot that moves), and moves the
// pointer after it through XTest a reaction time late; a ball that has not risen for a while
// (resting on the paddle at the start or after a lost life) gets a click to launch it.
//
//   xfollow WINDOW SECONDS [DELAY_MS [HAND]]
//
// HAND (default 0) is how far off a hand places the pointer, as a share of the window's
// width: each time the ball starts to come down, a new offset is drawn evenly from
// -HAND to +HAND and kept until the next descent.
//
// It stops after SECONDS, or once no ball has moved for 8 s (the level is over and its popup
// stands), and prints one line: the seconds from the first seen ball to the last, the clicks
// it sent, and the share of grabs in which it saw a ball.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "XWatcher.h"

namespace {

using namespace xtools;

struct Seen {
    double ms;  // since the start
    double x, y;
};

struct Spot {
    double x, y;
};

// The nearly white pixels that changed since the last picture, gathered into spots of about
// a ball's size (a falling item can be one too).
std::vector<Spot> findSpots(const std::vector<char>& now, const std::vector<char>& before,
                            int rowBytes, int w, int h) {
    const int top = h / 14;  // below the score bar
    std::vector<unsigned char> mask(size_t(w) * size_t(h), 0);
    for (int y = top; y < h; ++y) {
        const unsigned char* row =
            reinterpret_cast<const unsigned char*>(now.data()) + size_t(y) * rowBytes;
        const unsigned char* old =
            reinterpret_cast<const unsigned char*>(before.data()) + size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + 4 * x;
            const int lo = std::min({int(p[0]), int(p[1]), int(p[2])});
            const int hi = std::max({int(p[0]), int(p[1]), int(p[2])});
            if (lo >= 200 && hi - lo <= 40 && std::memcmp(p, old + 4 * x, 3) != 0)
                mask[size_t(y) * w + x] = 1;
        }
    }
    const int ball = std::max(6, w / 30);  // the ball's size on screen, about
    std::vector<Spot> spots;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (mask[size_t(start)] != 1) continue;
        int n = 0, x0 = w, x1 = 0, y0 = h, y1 = 0;
        double sx = 0, sy = 0;
        stack.assign(1, start);
        mask[size_t(start)] = 2;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            ++n;
            sx += x;
            sy += y;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (const int j : {i - 1, i + 1, i - w, i + w}) {
                if (j >= 0 && j < w * h && mask[size_t(j)] == 1 && std::abs(j % w - x) <= 1) {
                    mask[size_t(j)] = 2;
                    stack.push_back(j);
                }
            }
        }
        const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        if (n < ball * ball / 6 || bw > ball * 2 || bh > ball * 2) continue;
        spots.push_back({sx / n, sy / n});
    }
    return spots;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xfollow WINDOW SECONDS [DELAY_MS [HAND]]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xfollow: no display\n");
        return 1;
    }
    const Window win = std::strtoul(argv[1], nullptr, 0);
    const double seconds = std::atof(argv[2]);
    const double delay = argc > 3 ? std::atof(argv[3]) : 150.0;
    const double hand = argc > 4 ? std::atof(argv[4]) : 0.0;
    std::mt19937 rng(1);
    double handOffset = 0;
    bool comingDown = false;
    Watcher w(d, win);
    const int width = w.width(), height = w.height();
    // A hand on a mouse: at most two and a half widths a second.
    const double maxSpeed = 2.5 * width / 1000.0;  // pixels per ms
    const double paddleY = height * 0.86;
    double pointerX = width / 2.0;
    std::deque<Seen> seen;
    const Clock::time_point start = Clock::now();
    double lastMs = 0, firstBall = -1, lastBall = -1, lastClick = -1e9, lastHigh = 0;
    long grabs = 0, found = 0, clicks = 0;
    std::vector<char> before = w.grab(0, height);
    FILE* trace =
        std::getenv("XFOLLOW_TRACE") ? std::fopen(std::getenv("XFOLLOW_TRACE"), "w") : nullptr;
    while (true) {
        sleepMs(4);
        const double ms = msSince(start);
        if (ms > seconds * 1000.0) break;
        if (lastBall >= 0 ? ms - lastBall > 8000.0 : ms > 20000.0) break;
        std::vector<char> now = w.grab(0, height);
        if (now.size() != before.size()) break;  // the window is gone
        ++grabs;
        // The ball: the spot that carries on the ball's track (an eye keeps to the ball it
        // follows, not to an item falling past), else the lowest.
        double bx = 0, by = 0;
        const std::vector<Spot> spots = findSpots(now, before, w.rowBytes(), width, height);
        const bool tracking = !seen.empty() && ms - seen.back().ms < 250.0;
        bool have = false;
        double best = 0;
        for (const Spot& s : spots) {
            const double score =
                tracking ? -std::hypot(s.x - seen.back().x, s.y - seen.back().y) : s.y;
            if (tracking && -score > width * 0.3) continue;
            if (!have || score > best) bx = s.x, by = s.y, best = score, have = true;
        }
        if (!have && tracking && !spots.empty()) {
            // Lost the track: take the lowest spot again.
            for (const Spot& s : spots) {
                if (!have || s.y > by) bx = s.x, by = s.y, have = true;
            }
        }
        if (have && !seen.empty()) {
            const bool down = by > seen.back().y;
            if (down && !comingDown) {
                handOffset = std::uniform_real_distribution<double>(-hand, hand)(rng) * width;
            }
            comingDown = down;
        }
        if (have) {
            ++found;
            seen.push_back({ms, bx, by});
            if (firstBall < 0) firstBall = ms;
            lastBall = ms;
        }
        if (trace)
            std::fprintf(trace, "%.0f %d %.0f %.0f %.0f\n", ms,
                         int(!seen.empty() && seen.back().ms == ms), bx, by, pointerX);
        before.swap(now);
        while (seen.size() > 2 && seen[1].ms < ms - delay - 40.0) seen.pop_front();
        // What the eye took in a reaction time ago, carried on the way it was going then.
        double target = pointerX;
        if (!seen.empty() && seen.front().ms <= ms - delay && ms - seen.back().ms < 300.0) {
            const Seen& a = seen.front();
            const Seen* b = nullptr;
            for (const Seen& s : seen) {
                if (s.ms > a.ms + 15.0 && s.ms <= ms - delay + 20.0) {
                    b = &s;
                    break;
                }
            }
            target = a.x;
            if (b) target = b->x + (b->x - a.x) / (b->ms - a.ms) * (ms - b->ms);
            target = std::clamp(target + handOffset, 0.0, double(width - 1));
        }
        const double step = maxSpeed * (ms - lastMs);
        pointerX += std::clamp(target - pointerX, -step, step);
        lastMs = ms;
        XTestFakeMotionEvent(d, -1, w.rootX() + int(pointerX), w.rootY() + int(paddleY),
                             CurrentTime);
        XFlush(d);
        // A ball in play rises above the bricks' lowest row after every paddle hit; one not
        // seen up there for 2.5 s rests on the paddle (with aim on its launch arrow moves
        // with the pointer, so "not moving" would not do): launch it.
        if (have && by < height * 0.62) lastHigh = ms;
        if (ms - lastHigh > 2500.0 && ms - lastClick > 1500.0) {
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XFlush(d);
            sleepMs(60);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XFlush(d);
            lastClick = ms;
            ++clicks;
        }
    }
    std::printf("follow played %.1f s, clicks %ld, ball seen in %.0f %% of %ld grabs\n",
                firstBall < 0 ? 0.0 : (lastBall - firstBall) / 1000.0, clicks,
                grabs ? 100.0 * double(found) / double(grabs) : 0.0, grabs);
    return 0;
}
