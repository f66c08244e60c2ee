// The window watcher of the X tools under bench/latency: reads a window's pixels (through
// MIT-SHM when the server offers it) and sends XTest events to it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <thread>
#include <vector>

namespace xtools {

using Clock = std::chrono::steady_clock;

struct Band {
    int y0 = 0, y1 = 0;  // rows watched, y1 excluded
};

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

inline void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(long(ms * 1000)));
}

class Watcher {
public:
    Watcher(Display* d, Window w) : dpy_(d), win_(w) {
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, win_, &a);
        width_ = a.width;
        height_ = a.height;
        Window child;
        XTranslateCoordinates(dpy_, win_, DefaultRootWindow(dpy_), 0, 0, &rootX_, &rootY_, &child);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    int rootX() const { return rootX_; }
    int rootY() const { return rootY_; }

    ~Watcher() { dropShared(); }

    // The rows [y0, y1) of the window, as bytes: through shared memory when the server
    // offers it (a full window in a fraction of a millisecond), else a plain XGetImage.
    std::vector<char> grab(int y0, int y1) {
        std::vector<char> out;
        if (sharedFor(y1 - y0) && XShmGetImage(dpy_, win_, shared_, 0, y0, AllPlanes)) {
            rowBytes_ = shared_->bytes_per_line;
            out.assign(shared_->data, shared_->data + size_t(rowBytes_) * shared_->height);
            return out;
        }
        XImage* img = XGetImage(dpy_, win_, 0, y0, width_, y1 - y0, AllPlanes, ZPixmap);
        if (!img) return out;
        out.assign(img->data, img->data + size_t(img->bytes_per_line) * img->height);
        rowBytes_ = img->bytes_per_line;
        XDestroyImage(img);
        return out;
    }
    int rowBytes() const { return rowBytes_; }

    // Waits until the band differs from `before`; ms since `start`, or -1 after `timeoutMs`.
    double waitForChange(const Band& b, const std::vector<char>& before, Clock::time_point start,
                         double timeoutMs) {
        while (msSince(start) < timeoutMs) {
            if (grab(b.y0, b.y1) != before) return msSince(start);
        }
        return -1.0;
    }

private:
    bool sharedFor(int rows) {
        if (shared_ && shared_->height == rows) return true;
        dropShared();
        if (!XShmQueryExtension(dpy_)) return false;
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, win_, &a);
        shared_ =
            XShmCreateImage(dpy_, a.visual, a.depth, ZPixmap, nullptr, &segment_, width_, rows);
        if (!shared_) return false;
        segment_.shmid =
            shmget(IPC_PRIVATE, size_t(shared_->bytes_per_line) * rows, IPC_CREAT | 0600);
        segment_.shmaddr = shared_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        XShmAttach(dpy_, &segment_);
        shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        return true;
    }
    void dropShared() {
        if (!shared_) return;
        XShmDetach(dpy_, &segment_);
        XDestroyImage(shared_);
        shmdt(segment_.shmaddr);
        shared_ = nullptr;
    }

    Display* dpy_;
    Window win_;
    XImage* shared_ = nullptr;
    XShmSegmentInfo segment_{};
    int width_ = 0, height_ = 0, rootX_ = 0, rootY_ = 0, rowBytes_ = 0;
};

inline void key(Display* d, KeySym k, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), down ? True : False, CurrentTime);
    XFlush(d);
}

}  // namespace xtools
