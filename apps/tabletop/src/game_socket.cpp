#include "game_socket.h"

#include "wirepack/qwirepack.h"

#include <ws2tcpip.h>

namespace tabletop {
namespace {

void __cdecl OnConnect(void* user, clt_handle sock, int result) { static_cast<clt_socket*>(user)->on_connect(sock, result); }
void __cdecl OnPacket(void* user, clt_handle sock, const void* frame, std::uint32_t length) {
    static_cast<clt_socket*>(user)->on_packet(sock, frame, length);
}
void __cdecl OnDisconnect(void* user, clt_handle sock) { static_cast<clt_socket*>(user)->on_disconnect(sock); }
void __cdecl OnIoError(void* user, clt_handle sock, int error) { static_cast<clt_socket*>(user)->on_io_error(sock, error); }

}  // namespace

clt_socket::clt_socket(pa_mgr mgr) : handle_(clt_create_sock(mgr)) {
    clt_set_connect_cb(handle_, &OnConnect, this);
    clt_set_handle_pack_cb(handle_, &OnPacket, this);
    clt_set_disconnect_cb(handle_, &OnDisconnect, this);
    clt_set_io_error_cb(handle_, &OnIoError, this);
}

clt_socket::~clt_socket() { clt_release_sock(handle_); }

void game_socket::Connect(const char* address, std::uint16_t port, int timeoutSeconds) {
    report_ = false;
    clt_sock_close(handle_, false);  // returns after the I/O thread has ended
    report_ = true;
    ::ResetEvent(closed_);
    clt_connect(handle_, address, port, timeoutSeconds);
}

void game_socket::CloseGracefully(DWORD waitMs) {
    if (!clt_is_connected(handle_)) return;
    clt_sock_close(handle_, true);
    ::WaitForSingleObject(closed_, waitMs);
}

void game_socket::Send(const protocol::CMD_base& message, const std::uint32_t* serial) {
    auto* writer = new wirepack::QWirepack;
    message.ToWriter(writer);
    if (serial) writer->SetSerial(*serial);
    writer->Serialize();
    clt_send_packet(handle_, writer->GetBuffer(), writer->GetLength());
    writer->Release();
}

std::string game_socket::LocalAddress() const {
    SOCKET s = clt_sock_handle(handle_);
    sockaddr_in local{};
    int size = sizeof local;
    if (s == INVALID_SOCKET || getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) ? text : "";
}

void game_socket::on_connect(clt_handle sock, int result) {
    clt_socket::on_connect(sock, result);
    ::PostMessageW(owner_, WM_SOCKET_CONNECTED, 0, result);
}

void game_socket::on_packet(clt_handle, const void* frame, std::uint32_t length) {
    if (!frame || length < 16) return;
    const auto* b = static_cast<const unsigned char*>(frame);
    const std::uint32_t declared = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    if (declared + 4 != length) return;
    auto* reader = new wirepack::QWirepack;
    if (!reader->Parse(frame) || !::PostMessageW(owner_, WM_SOCKET_MESSAGE, 0, reinterpret_cast<LPARAM>(
                                                     static_cast<wirepack::IMsgReader*>(reader))))
        reader->Release();
}

void game_socket::on_disconnect(clt_handle) {
    ::SetEvent(closed_);
    ::PostMessageW(owner_, WM_SOCKET_DISCONNECTED, 0, report_ ? 1 : 0);
}

}  // namespace tabletop
