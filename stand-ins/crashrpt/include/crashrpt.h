// The crash reporter: an unhandled-exception filter that writes a minidump
// of the process (threads, stacks, modules; never the heap) into a folder
// and lets the process end.
#pragma once

#ifdef CRASHRPT_BUILD_DLL
#define CRASHRPT_API extern "C" __declspec(dllexport)
#else
#define CRASHRPT_API extern "C" __declspec(dllimport)
#endif

// The interface version CR_Install2 takes.
enum { CR_VERSION = 2 };

// Installs the filter. version must be CR_VERSION; full_memory asks for the
// process's whole memory, which is never given (the heap holds secrets);
// dump_dir (ANSI code page) is where
// dumps go, null or empty for the "log" folder beside the executable; a and
// b are the host's own values, recorded in each dump's comment. Returns the
// installation's handle, or 0 when refused (wrong version, or a filter of
// ours is already installed).
CRASHRPT_API unsigned int CR_Install2(int version, bool full_memory, const char* dump_dir, unsigned int a,
                                      unsigned int b);
// Removes the installation with this handle and puts back the filter that
// was there before. 0 when done, -1 for a handle that is not installed.
CRASHRPT_API int CR_Uninstall(unsigned int handle);
