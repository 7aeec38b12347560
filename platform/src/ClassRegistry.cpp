/*
 * Holds the process's window classes in one list and looks them up by name or atom. Adding,
 * removing and finding share one matching routine, which tells an atom from a string by the
 * pointer's value alone. Entries are shared pointers, so a class handed out earlier stays alive
 * after it is removed from the list.
 */
#include "ClassRegistry.h"

#include <strings.h>

#include "platform/Kernel.h"

namespace {
// A class name argument may be an atom: a value below 0x10000 in place of a pointer.
bool isAtom(LPCSTR nameOrAtom) { return reinterpret_cast<uintptr_t>(nameOrAtom) < 0x10000; }
}  // namespace

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

bool ClassRegistry::matches(const WindowClass& c, LPCSTR nameOrAtom) {
    // The atom test has to come first, because an atom is no address and strcasecmp would read
    // through it.
    if (isAtom(nameOrAtom))
        return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
    return strcasecmp(c.name.c_str(), nameOrAtom) == 0;
}

std::shared_ptr<WindowClass> ClassRegistry::add(const WNDCLASSA& wc) {
    // The order matters: the name is read only once it is known to be neither null nor an atom.
    if (!wc.lpszClassName || isAtom(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const auto& c : classes) {
        // Names clash within one module, or across modules when either class is global. Two
        // modules may each hold a local class of the same name.
        if (matches(*c, wc.lpszClassName) &&
            (c->instance == wc.hInstance || c->isGlobal() || (wc.style & CS_GLOBALCLASS))) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return nullptr;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName;
    c->atom = nextAtom++;
    // The counter is 16 bits wide, so after 0xFFFF it wraps to 0 and is sent back to the start of
    // the string atom range.
    if (nextAtom == 0) nextAtom = 0xC000;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtraBytes = wc.cbClsExtra;
    c->windowExtraBytes = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    classes.push_back(c);
    return c;
}

bool ClassRegistry::remove(LPCSTR nameOrAtom, HINSTANCE instance) {
    if (!nameOrAtom) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        // The module must match for global classes too, so only the registering module can remove
        // one.
        if (!matches(**it, nameOrAtom) || (*it)->instance != instance) continue;
        if ((*it)->liveWindows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return false;
        }
        classes.erase(it);
        return true;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return false;
}

std::shared_ptr<WindowClass> ClassRegistry::find(LPCSTR nameOrAtom, HINSTANCE instance) const {
    // A miss sets no last error here, unlike in remove.
    if (!nameOrAtom) return nullptr;
    for (const auto& c : classes)
        if (!c->isGlobal() && c->instance == instance && matches(*c, nameOrAtom)) return c;
    for (const auto& c : classes)
        if (c->isGlobal() && matches(*c, nameOrAtom)) return c;
    return nullptr;
}
