#include "X11Image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

#include "Surface.h"

void X11Image::release() {
    if (!image) return;
    if (shared_) {
        XShmDetach(x.display, &shm);
        XSync(x.display, False);
        shmdt(shm.shmaddr);
    }
    image->data = nullptr;  // the memory is ours (or the segment's), not Xlib's
    XDestroyImage(image);
    image = nullptr;
    shared_ = false;
    plainPixels.clear();
}

void X11Image::make(int width, int height, bool allowShared) {
    release();
    if (allowShared && XShmQueryExtension(x.display) && makeShared(width, height)) return;
    // Xlib works out the row length for the server's pixel size; the memory is ours.
    image = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return;
    plainPixels.assign((static_cast<size_t>(image->bytes_per_line) * height + 3) / 4, 0u);
    image->data = reinterpret_cast<char*>(plainPixels.data());
}

bool X11Image::makeShared(int width, int height) {
    XImage* made =
        XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr, &shm,
                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!made) return false;
    shm.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(made->bytes_per_line) * height, IPC_CREAT | 0600);
    void* at = shm.shmid >= 0 ? shmat(shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (at != reinterpret_cast<void*>(-1)) {
        shm.shmaddr = made->data = static_cast<char*>(at);
        shm.readOnly = False;
        X11Connection::clearError();
        const bool attached = XShmAttach(x.display, &shm);
        XSync(x.display, False);
        // Marked for removal now: the segment goes when both sides let go of it.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (attached && X11Connection::lastError() == 0) {
            image = made;
            shared_ = true;
            return true;
        }
        shmdt(at);
    } else if (shm.shmid >= 0) {
        shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    made->data = nullptr;
    XDestroyImage(made);
    return false;
}

void X11Image::write(const Surface& surface, RECT area) {
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* from = surface.row(y);
        char* row = image->data + static_cast<size_t>(y) * image->bytes_per_line;
        if (image->bits_per_pixel == 16) {
            auto* to = reinterpret_cast<uint16_t*>(row);
            for (int x0 = area.left; x0 < area.right; ++x0)
                to[x0] = static_cast<uint16_t>(x.serverPixel(from[x0]));
        } else {
            auto* to = reinterpret_cast<uint32_t*>(row);
            for (int x0 = area.left; x0 < area.right; ++x0) to[x0] = x.serverPixel(from[x0]);
        }
    }
}

void X11Image::put(::Window xwindow, RECT part, POINT origin) {
    const auto w = static_cast<unsigned>(part.right - part.left);
    const auto h = static_cast<unsigned>(part.bottom - part.top);
    const int dx = part.left - origin.x, dy = part.top - origin.y;
    if (shared_)
        XShmPutImage(x.display, xwindow, x.gc, image, part.left, part.top, dx, dy, w, h, False);
    else
        XPutImage(x.display, xwindow, x.gc, image, part.left, part.top, dx, dy, w, h);
}

void X11Image::finish() {
    if (shared_)
        XSync(x.display, False);
    else
        XFlush(x.display);
}
