/* The one door to the platform. Installer and codec code reach every system
 * call and constant through this header, under its Win32 name: on Windows the
 * mingw-w64 headers, on the host our simulated desktop (tests/sim). */
#ifndef QUORBELL_PLATFORM_H
#define QUORBELL_PLATFORM_H

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
/* comctl32 is not linked into the installer: its entry (win_main.cpp) loads
 * the system directory's copy, so a comctl32.dll planted beside the package
 * is never used. The core keeps calling InitCommonControlsEx by its name. */
BOOL systemInitCommonControlsEx(const INITCOMMONCONTROLSEX *controls);
#define InitCommonControlsEx systemInitCommonControlsEx
#else
#include "win32_api.h"
#endif

#endif
