// The registered window classes of the process. A local class is found only with the
// module that registered it; a global one with any module. Names compare ignoring case.
#pragma once

#include <memory>
#include <vector>

#include "WindowClass.h"

class ClassRegistry {
public:
    // [ui; no lock] This and every member below.
    static ClassRegistry& instance();

    // The new class, or null (last error set) when the name is taken for that module.
    std::shared_ptr<WindowClass> add(const WNDCLASSA& wc);
    // False (last error set) when missing, of another module, or still used by windows.
    bool remove(LPCSTR nameOrAtom, HINSTANCE instance);
    // The class a window created with this module and name gets: the module's own local
    // class first, then a global class.
    std::shared_ptr<WindowClass> find(LPCSTR nameOrAtom, HINSTANCE instance) const;

private:
    static bool matches(const WindowClass& c, LPCSTR nameOrAtom);
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;  // string atoms live from 0xC000 on
};
