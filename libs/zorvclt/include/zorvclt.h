// The client networking library: TCP connections that exchange frames whose
// first 4 bytes (big-endian) count the bytes that follow. Each connection has
// its own I/O thread, which runs the callbacks, except that a callback caused
// by the program's own call (a connect that fails at once, a close, a send
// that fails) runs on the calling thread. Callbacks run with no lock of the
// library held, so they may call back into it and take the program's own
// locks; the callbacks of one socket never overlap, and one caused from
// inside another runs right after it on the same thread. A null socket
// handle is accepted everywhere and does nothing. No exception leaves these
// functions.
#pragma once

#include "log.h"
#include "zorv_mem.h"

#include <winsock2.h>

#include <cstdint>

#ifdef ZORVCLT_BUILD_DLL
#define ZORVCLT_API extern "C" __declspec(dllexport)
#elif defined(ZORVCLT_STATIC)
#define ZORVCLT_API extern "C"
#else
#define ZORVCLT_API extern "C" __declspec(dllimport)
#endif

typedef struct clt_sock* clt_handle;  // one client_socket

// Callbacks: function plus user pointer, user pointer first; results ignored.
// connect: 0 connected, 10060 the connect time-out passed, else the Winsock
// error that ended the attempt (11001 when the host text does not resolve).
typedef void(__cdecl* clt_connect_cb)(void* user, clt_handle sock, int result);
typedef void(__cdecl* clt_disconnect_cb)(void* user, clt_handle sock);
typedef void(__cdecl* clt_io_error_cb)(void* user, clt_handle sock, int error);
// frame: the whole frame, header included, valid only during the call.
typedef void(__cdecl* clt_handle_pack_cb)(void* user, clt_handle sock, const void* frame,
                                          std::uint32_t length);

// Frame limits, for receiving and sending.
enum : std::uint32_t { CLT_MIN_FRAME = 16, CLT_MAX_FRAME = 0x3FFFF };

ZORVCLT_API bool init_zorvclt(log_handle log);
// Refused, with a log line, while sockets exist: release them first.
ZORVCLT_API void uninit_zorvclt();
ZORVCLT_API log_handle clt_log();

// Null before init_zorvclt or with a manager of 0.
ZORVCLT_API clt_handle clt_create_sock(pa_mgr mgr);
// Closes at once, waits for the I/O thread and frees the socket. Not from the
// socket's own callbacks (refused there, with a log line). A connect asked
// for meanwhile (by the disconnect callback) starts nothing and is logged.
ZORVCLT_API void clt_release_sock(clt_handle sock);
ZORVCLT_API pa_mgr clt_pamgr(clt_handle sock);

// The setters may be called at any time, also while the socket runs.
ZORVCLT_API void clt_set_connect_cb(clt_handle sock, clt_connect_cb cb, void* user);
ZORVCLT_API void clt_set_disconnect_cb(clt_handle sock, clt_disconnect_cb cb, void* user);
ZORVCLT_API void clt_set_io_error_cb(clt_handle sock, clt_io_error_cb cb, void* user);
ZORVCLT_API void clt_set_handle_pack_cb(clt_handle sock, clt_handle_pack_cb cb, void* user);
// Called in place of a connect callback that was not set; does nothing.
ZORVCLT_API void clt_def_connect_cb(clt_handle sock, int result);

// Starts connecting to host (dotted IPv4 address or host name, ANSI code
// page) and port; timeout in seconds, 0 for none. The outcome comes through
// the connect callback.
ZORVCLT_API void clt_connect(clt_handle sock, const char* host, std::uint16_t port, int timeout);
ZORVCLT_API bool clt_is_connected(clt_handle sock);
ZORVCLT_API SOCKET clt_sock_handle(clt_handle sock);
// graceful: half-close once everything queued is sent (the disconnect comes
// when the peer closes); otherwise close now and wait for the I/O thread
// (not waiting when called on it). A connect the close's own disconnect
// callback asks for starts once that thread has ended; the close does not
// wait for it.
ZORVCLT_API void clt_sock_close(clt_handle sock, bool graceful);
// Checks the frame (16 to 262143 bytes, length word + 4 = length), copies it
// and queues it; refused frames are logged and dropped.
ZORVCLT_API void clt_send_packet(clt_handle sock, const void* frame, std::uint32_t length);
