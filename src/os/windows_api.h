// The Windows API as Korvane's Windows code includes it: the lean set of
// headers, and without the min and max macros that break std::min.
#ifndef KORVANE_OS_WINDOWS_API_H_
#define KORVANE_OS_WINDOWS_API_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // KORVANE_OS_WINDOWS_API_H_
