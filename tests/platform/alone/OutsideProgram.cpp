// A program built outside the project, against the installed headers and the library only:
// every public header together, and calls that must reach the library's own definitions.
#include "platform/Desktop.h"
#include "platform/Fonts.h"
#include "platform/Platform.h"

int main() {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    return brush != nullptr && DeleteObject(brush) ? 0 : 1;
}
