// Base of every drawing object a handle can name. The registry owns the objects; a handle
// is the object's address and is checked against the registry before every use.
#pragma once

#include <cstdint>

enum class GdiKind : uint8_t { pen, brush, bitmap, font };

class GdiObject {
public:
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const GdiKind kind;
    bool stock = false;  // stock objects are never freed
    int selections = 0;  // device contexts holding it; a selected object is never freed
};
