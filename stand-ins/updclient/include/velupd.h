// The update client (velupd.dll): brings an installation folder up to date
// with the check list and files served under an address, by staging the
// new files for the updater (renewer.exe) to move in.
//
// Server layout under an address A (ending in "/"): A + "update.cl" is the
// check list (XML, root "checklist", one "file" element per file with
// "path", "size", "ftime" and "md5", the lower-case hex MD5 of the file's
// bytes); A + the path with "/" between folders is the file itself.
//
// What it stages (in the staging folder, emptied first): "<path>.cache" for
// every listed file that is missing or differs from the installed one, and
// "update.cl.cache", the list itself. The updater then moves each
// "<path>.cache" to "<path>" below the installation folder, deletes the
// files that the installed "update.cl" lists and the new one does not, and
// makes "update.cl.cache" the installed "update.cl".
#pragma once

#ifdef VELUPD_BUILD_DLL
#define VELUPD_API extern "C" __declspec(dllexport)
#else
#define VELUPD_API extern "C" __declspec(dllimport)
#endif

// Results of upd_update.
enum {
    UPD_STAGED = 0,           // new files and their check list are staged
    UPD_BAD_ARGS = -1,        // a folder or address missing, or a staging folder that is a root or holds the installation
    UPD_CURRENT = -2,         // the installation is current: nothing staged
    UPD_NO_LIST = -3,         // neither address served a check list
    UPD_BAD_LIST = -4,        // the check list is not one, or names a file outside the installation or without its digest
    UPD_DOWNLOAD_FAILED = -5, // a file could not be fetched, or arrived with another size or digest
    UPD_STAGING_FAILED = -6,  // the staging folder could not be prepared or written
};

// Progress: called on the calling thread as (context, bytes done, bytes to
// fetch) before the first file and after each one; a last call with a
// total of 0 says the check is over (after UPD_STAGED and UPD_CURRENT).
typedef void (*upd_progress_cb)(void* context, long long done, long long total);

// Once at start-up; returns 0.
VELUPD_API int upd_init(void);

// Blocks until the check and any download are over. `local_dir` is the
// installation folder, `url` and `url_alt` the primary and the alternative
// address (either may end without "/"; `url_alt` may be null or empty),
// `stage_dir` the staging folder (created when missing), `progress` may be
// null, `reserved` is 0. Safe to call from several threads at once for
// different staging folders.
VELUPD_API int upd_update(const wchar_t* local_dir, const wchar_t* url, const wchar_t* url_alt,
                          const wchar_t* stage_dir, upd_progress_cb progress, void* context, int reserved);

// Once at shutdown.
VELUPD_API void upd_uninit(void);
