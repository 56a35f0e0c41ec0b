// <windows.h> for the backend's files, always after the core's own Win32-named vocabulary:
// its RGB macro would otherwise rewrite the core's RGB function. Everything that includes the
// system header does so through this one.
#pragma once

#include "platform/backends/Backend.h"

#include <windows.h>
