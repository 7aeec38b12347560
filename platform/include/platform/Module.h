// Modules and their bitmap resources. A module handle is the load base address of the
// shared object (or program) that contains a given address; resources are registered per
// module at load time by the module's own generated resource code.
#pragma once

#include "platform/WinTypes.h"

// [any; no lock] The handle of the module containing the address; null if none does.
PLATFORM_API HINSTANCE PlatformModuleFromAddress(const void* anyAddressInModule);

// [any; takes its own lock] Keeps a copy of a BMP file's bytes as bitmap resource id of the
// module, replacing an earlier one of the same number. FALSE for a null module or no bytes,
// and when the copy cannot be made (out of memory); it never throws.
PLATFORM_API BOOL PlatformRegisterBitmapResource(HINSTANCE module, WORD id,
                                                 const void* bmpFileBytes, size_t size);

// [any; takes its own lock] Forgets every resource of the module (a module about to be
// unloaded).
PLATFORM_API void PlatformUnregisterModuleResources(HINSTANCE module);

// [any; takes the drawing lock] Decodes BMP file bytes into a new colour bitmap; null when the
// bytes are not a BMP this layer reads (1, 4, 8, 16, 24 or 32 bits; uncompressed or bit fields)
// or are truncated. Bytes are never read beyond size.
PLATFORM_API HBITMAP PlatformCreateBitmapFromBmp(const void* bmpFileBytes, size_t size);
