// The client socket base that the lobby, the table frame and the wish
// program derive their connections from, and the road of a received frame
// to the UI thread: parsed on the I/O thread into a new reader, posted to a
// window, dispatched there and released once.
//
// A clt_socket owns one zorvclt connection. Its virtual operations are
// called on the connection's I/O thread (or on the calling thread for the
// program's own closes and failed connects); they must only post.
#pragma once

#include "protocol/cmd_base.h"
#include "zorvclt.h"

#include <windows.h>

#include <cstdint>

namespace cltsock {

using ReaderFactory = wirepack::IMsgReader* (*)();
using WriterFactory = wirepack::IMsgWriter* (*)();

class clt_socket {
public:
    explicit clt_socket(pa_mgr mgr);
    virtual ~clt_socket();  // releases the connection unless a derived destructor did
    clt_socket(const clt_socket&) = delete;
    clt_socket& operator=(const clt_socket&) = delete;

    virtual void on_connect(clt_handle sock, int result);  // clt_def_connect_cb
    virtual void on_packet(clt_handle, const void*, std::uint32_t) {}
    virtual void on_disconnect(clt_handle) {}
    virtual void on_io_error(clt_handle, int) {}

    clt_handle handle() const { return handle_; }

protected:
    // Releases the connection (closing it at once); the callbacks it makes
    // meanwhile reach this object, and none comes later. A derived class
    // whose callbacks use its own members calls it first in its destructor,
    // so that no callback meets them half gone.
    void release_connection();

    clt_handle handle_ = nullptr;
};

// Parses a received frame (its length word must agree with `length`) into a
// new reader and posts `message` (wParam, reader) to the window. A frame
// that does not parse, or a post that fails because the window is gone,
// releases the reader at once. True when posted.
bool PostFrame(HWND window, UINT message, WPARAM wParam, const void* frame, std::uint32_t length,
               ReaderFactory newReader);

// Releases the readers of `message` still queued for the window (call it
// when the window is destroyed, on its thread). Answers how many.
int ReleaseQueuedReaders(HWND window, UINT message);

// The reader of a posted message, released when the handler returns.
class PostedReader {
public:
    explicit PostedReader(LPARAM lParam) : reader_(reinterpret_cast<wirepack::IMsgReader*>(lParam)) {}
    ~PostedReader() {
        if (reader_) reader_->Release();
    }
    PostedReader(const PostedReader&) = delete;
    PostedReader& operator=(const PostedReader&) = delete;
    wirepack::IMsgReader* get() const { return reader_; }
    explicit operator bool() const { return reader_ != nullptr; }

private:
    wirepack::IMsgReader* reader_;
};

// Writes a message object into a new writer, serializes it and queues it on
// the connection. False when no writer could be made.
bool send_cmd(const protocol::CMD_base& message, clt_handle sock, WriterFactory newWriter);

}  // namespace cltsock
