// The instance handle of the loaded plug-in library: its load base address.
#pragma once

#include <platform/WinTypes.h>

// Written by the library's load-time entry; read when resources are loaded and the window
// class is registered.
extern HINSTANCE moduleHandle;
