/*
 * Ties a zorvclt connection to a clt_socket object and moves received frames to a window's thread.
 * The constructor registers four trampolines with the object as user pointer, so each library
 * callback lands on the object's virtuals until release_connection. A frame's reader passes from
 * PostFrame into the posted message. It is then released by PostedReader in the handler, or by
 * ReleaseQueuedReaders when the window goes.
 */
#include "cltsock/clt_socket.h"

namespace cltsock {
namespace {

// The library's callbacks, user pointer first: forward to the object.
void __cdecl OnConnect(void* user, clt_handle sock, int result) {
    static_cast<clt_socket*>(user)->on_connect(sock, result);
}
void __cdecl OnPacket(void* user, clt_handle sock, const void* frame, std::uint32_t length) {
    static_cast<clt_socket*>(user)->on_packet(sock, frame, length);
}
void __cdecl OnDisconnect(void* user, clt_handle sock) { static_cast<clt_socket*>(user)->on_disconnect(sock); }
void __cdecl OnIoError(void* user, clt_handle sock, int error) {
    static_cast<clt_socket*>(user)->on_io_error(sock, error);
}

}  // namespace

// `this` is the user pointer of all four callbacks, which is why the destructor releases the
// connection before the object is gone.
clt_socket::clt_socket(pa_mgr mgr) : handle_(clt_create_sock(mgr)) {
    clt_set_connect_cb(handle_, &OnConnect, this);
    clt_set_handle_pack_cb(handle_, &OnPacket, this);
    clt_set_disconnect_cb(handle_, &OnDisconnect, this);
    clt_set_io_error_cb(handle_, &OnIoError, this);
}

clt_socket::~clt_socket() { release_connection(); }

void clt_socket::release_connection() {
    clt_release_sock(handle_);
    handle_ = nullptr;
}

void clt_socket::on_connect(clt_handle sock, int result) { clt_def_connect_cb(sock, result); }

bool PostFrame(HWND window, UINT message, WPARAM wParam, const void* frame, std::uint32_t length,
               ReaderFactory newReader) {
    if (!frame || length < wirepack::kHeaderSize || !newReader) return false;
    const auto* bytes = static_cast<const unsigned char*>(frame);
    // The first four bytes are a big-endian count of the bytes after them: a 24-byte frame carries
    // 00 00 00 14, which is 20.
    const std::uint32_t declared = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                                   (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    if (declared + 4 != length) return false;
    wirepack::IMsgReader* reader = newReader();
    if (!reader) return false;
    // Once posted, the reader belongs to the message; a parse failure or a failed post leaves it
    // here, and it is released before returning false.
    if (!reader->Parse(frame) || !::PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(reader))) {
        reader->Release();
        return false;
    }
    return true;
}

int ReleaseQueuedReaders(HWND window, UINT message) {
    int released = 0;
    MSG msg;
    while (::PeekMessageW(&msg, window, message, message, PM_REMOVE)) {
        // A message with a null lParam still counts toward the answer.
        if (auto* reader = reinterpret_cast<wirepack::IMsgReader*>(msg.lParam)) reader->Release();
        ++released;
    }
    return released;
}

bool send_cmd(const protocol::CMD_base& message, clt_handle sock, WriterFactory newWriter) {
    wirepack::IMsgWriter* writer = newWriter ? newWriter() : nullptr;
    if (!writer) return false;
    message.ToWriter(writer);
    writer->Serialize();
    clt_send_packet(sock, writer->GetBuffer(), writer->GetLength());
    // The writer is released after clt_send_packet returns; true means a writer was made, not that
    // the packet arrived.
    writer->Release();
    return true;
}

}  // namespace cltsock
