// Every public call of the platform layer in one include.
#pragma once

#include "platform/WinTypes.h"
#include "platform/Kernel.h"
#include "platform/User.h"
#include "platform/Gdi.h"
#include "platform/Module.h"
#include "platform/Ole.h"
#include "platform/Shell.h"
