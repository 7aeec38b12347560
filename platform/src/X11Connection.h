// One connection to an X server and what the server is like: its screen, the visual the
// windows use and how that visual lays out a pixel, the atoms the windows speak with, and
// whether the connection broke. Xlib's process-wide error handlers are set so that neither a
// failed request nor a lost server ends the process.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class X11Connection {
public:
    // The named display (null or empty: $DISPLAY), or null when it cannot be opened or its
    // visual is not one the layer draws; *why then says which.
    static std::unique_ptr<X11Connection> open(const char* displayName, std::string* why);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // [any] Set inside whichever Xlib call found the connection broken.
    bool lost() const { return lost_.load(); }
    // The code of the last protocol error since clearError (0: none).
    static int lastError();
    static void clearError();

    // A surface pixel (0x00RRGGBB) as the server's visual holds it.
    uint32_t serverPixel(uint32_t rgb) const;
    // Bits a pixel takes in an image: 16 or 32.
    int bitsPerPixel() const { return bitsPerPixel_; }

    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    Atom protocols = 0, deleteWindow = 0;
    Atom netWmName = 0, utf8String = 0, netWmPid = 0;

private:
    X11Connection() = default;
    static void markLost(Display*, void* connection);

    std::atomic<bool> lost_{false};
    // How a channel's 8 bits become the visual's: the top `bits` of them, moved to `shift`.
    struct Channel {
        int shift = 0;
        int bits = 8;
        uint32_t place(uint32_t value) const { return (value >> (8 - bits)) << shift; }
    };
    static Channel channelOf(unsigned long mask);
    bool plainLayout = true;  // the server's pixels are 0x00RRGGBB like the surfaces'
    Channel red{16, 8}, green{8, 8}, blue{0, 8};
    int bitsPerPixel_ = 32;
};
