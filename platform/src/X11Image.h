// The pixels one top-level window sends the server, in the server's format: through a
// shared-memory segment where the server takes one, as a plain image otherwise.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "X11Connection.h"
#include "platform/WinTypes.h"

struct Surface;

class X11Image {
public:
    explicit X11Image(X11Connection& connection) : x(connection) {}
    ~X11Image() { release(); }
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // A fresh image of the size; shared memory only when allowed and the server takes it.
    void make(int width, int height, bool allowShared);
    void release();
    bool ready() const { return image != nullptr; }
    bool shared() const { return shared_; }
    // Converts the surface's pixels inside area (image coordinates) into the image.
    void write(const Surface& surface, RECT area);
    // Sends part (image coordinates) to the X window, whose (0, 0) lies at origin.
    void put(::Window xwindow, RECT part, POINT origin);
    // After the puts of one update: a shared image must have been read before it is written
    // again; plain images only need to leave.
    void finish();

private:
    X11Connection& x;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared_ = false;
    std::vector<uint32_t> plainPixels;  // the image's memory without shared memory
    bool makeShared(int width, int height);
};
