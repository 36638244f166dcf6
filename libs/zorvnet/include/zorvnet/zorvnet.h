// ZorvNet: the TCP server library of the platform's server programs.
//
// A host loads the library, calls init_zorvnet once, creates servers with
// svr_create, sets their callbacks and timers, starts them, and from then on
// sends frames to and closes connections by id from any thread, callbacks
// included. Frames are the suite's wire frames: a 4-byte big-endian count of
// the bytes that follow, 16 to 65535 bytes in all. Texts are narrow texts in
// the ANSI code page. A null server handle makes every call do nothing.
#pragma once

#include <winsock2.h>

#include <stdbool.h>

#ifdef __cplusplus
#define ZORVNET_EXTERN extern "C"
#else
#define ZORVNET_EXTERN
#endif

#if defined(ZORVNET_BUILD_DLL)
#define ZORVNET_API ZORVNET_EXTERN __declspec(dllexport)
#elif defined(ZORVNET_STATIC)
#define ZORVNET_API ZORVNET_EXTERN
#else
#define ZORVNET_API ZORVNET_EXTERN __declspec(dllimport)
#endif

typedef struct zorvnet_impl* svr_handle;  // a server
typedef struct log_object* svr_log_handle;  // the logging library's log handle
typedef unsigned int svr_pamgr_t;         // a packet-memory manager (zorv_mem)

// Callbacks: called with the user pointer first and the server second. start
// and stop run on the server's own thread, the others on its worker threads,
// never with a library lock held. The frame given to handle_pack points into
// the connection's receive buffer and is valid only during the call.
typedef bool (*svr_start_cb)(void* user, svr_handle server);
typedef void (*svr_stop_cb)(void* user, svr_handle server);
typedef bool (*svr_init_worker_cb)(void* user, svr_handle server, const char* worker_name);
typedef void (*svr_uninit_worker_cb)(void* user, svr_handle server, const char* worker_name);
typedef int (*svr_handle_pack_cb)(void* user, svr_handle server, int id, const char* frame, int length);
typedef int (*svr_timer_cb)(void* user, svr_handle server, int timer_id);
typedef int (*svr_connect_cb)(void* user, svr_handle server, int id);
typedef void (*svr_disconnect_cb)(void* user, svr_handle server, int id);

// Library start-up and shut-down. flag, a and b go to the crash reporter.
ZORVNET_API bool init_zorvnet(unsigned int unused, bool flag, unsigned int a, unsigned int b);
ZORVNET_API void uninit_zorvnet(void);

ZORVNET_API const char* svr_proc_dir(void);
ZORVNET_API const char* svr_log_dir(void);
ZORVNET_API void svr_set_log_dir(const char* dir);
ZORVNET_API const char* svr_cfg_path(void);
ZORVNET_API void svr_set_cfg_path(const char* path);
ZORVNET_API svr_log_handle svr_log(void);
ZORVNET_API int svr_debug_level(void);

// address null or empty, port 0, worker_count 0: the "config.ini" values.
ZORVNET_API svr_handle svr_create(svr_pamgr_t mgr, const char* name, const char* address, int port,
                                  int worker_count);
// Destroys a stopped server. Refused, with a log line, on the server's own
// threads (from its callbacks).
ZORVNET_API void svr_release(svr_handle server);
ZORVNET_API void svr_start(svr_handle server);
ZORVNET_API void svr_stop(svr_handle server, bool wait);

ZORVNET_API svr_pamgr_t svr_pamgr(svr_handle server);
ZORVNET_API const char* svr_name(svr_handle server);
ZORVNET_API const char* svr_ip(svr_handle server);
ZORVNET_API int svr_port(svr_handle server);
ZORVNET_API int svr_worker_count(svr_handle server);

// Timer ids below 1000; periods in whole seconds, given in milliseconds.
// Set before svr_start.
ZORVNET_API void svr_set_timer(svr_handle server, int timer_id, int period_ms);

ZORVNET_API void svr_set_start_cb(svr_handle server, svr_start_cb fn, void* user);
ZORVNET_API void svr_set_stop_cb(svr_handle server, svr_stop_cb fn, void* user);
ZORVNET_API void svr_set_init_worker_cb(svr_handle server, svr_init_worker_cb fn, void* user);
ZORVNET_API void svr_set_uninit_worker_cb(svr_handle server, svr_uninit_worker_cb fn, void* user);
ZORVNET_API void svr_set_handle_pack_cb(svr_handle server, svr_handle_pack_cb fn, void* user);
ZORVNET_API void svr_set_timer_cb(svr_handle server, svr_timer_cb fn, void* user);
ZORVNET_API void svr_set_connect_cb(svr_handle server, svr_connect_cb fn, void* user);
ZORVNET_API void svr_set_disconnect_cb(svr_handle server, svr_disconnect_cb fn, void* user);

// The frame is copied; a refused frame is logged and dropped.
ZORVNET_API void svr_send_packet(svr_handle server, int id, const char* frame, int length);
ZORVNET_API void svr_sock_close(svr_handle server, int id, bool graceful);
ZORVNET_API SOCKET svr_sock_handle(svr_handle server, int id);
// Seconds from the connection's acceptance after which it is closed; 0: never.
ZORVNET_API void svr_set_nodata_timeout(svr_handle server, int id, int seconds);
ZORVNET_API void svr_def_connect_cb(svr_handle server, int id);
