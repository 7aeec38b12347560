// Where the drawing layer finds its font files. Hosts and tests only: the plug-in never
// calls this. The files are looked for at fixed paths of the system's font folders (for
// instance /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf); a root puts
// those same paths under another folder.
#pragma once

#include "platform/WinTypes.h"

// [any; takes the drawing lock] Looks for font files under root (null or "": the system's own
// folders) from now on; text drawn with a missing file falls back, ending in box glyphs.
PLATFORM_API void PlatformSetFontRoot(LPCSTR root);
