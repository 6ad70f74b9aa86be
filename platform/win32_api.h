// <windows.h> as every part of the system includes it on Windows: without the
// macros that would rename the Env's methods (DeleteFile, MessageBox, Yield)
// and without min and max.
#ifndef PLATFORM_WIN32_API_H_
#define PLATFORM_WIN32_API_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef DeleteFile
#undef MessageBox
#undef Yield

#endif  // PLATFORM_WIN32_API_H_
