/*
 * Defines the single shared handle, null until load-time code sets it.
 */
#include "host/ModuleHandle.h"

HINSTANCE moduleHandle = nullptr;
