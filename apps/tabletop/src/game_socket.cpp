/*
 * Connects to the match server, sends serialized protocol messages and turns the I/O-thread
 * callbacks into window messages for the owner. The closed_ event and the report_ flag tie
 * Connect, CloseGracefully and on_disconnect together: on_disconnect signals the event that
 * CloseGracefully waits on, and passes report_ as lParam.
 */
#include "game_socket.h"

namespace tabletop {

void game_socket::Connect(const char* address, std::uint16_t port, int timeoutSeconds) {
    // report_ is cleared only while the old connection closes, so that close reaches the owner
    // with lParam 0. The event is reset afterwards, so a later CloseGracefully waits for this
    // connection's close and not the old one's.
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
    wirepack::IMsgWriter* writer = wirepack::NewMsgWriter();
    // A failed writer allocation drops the message without a log.
    if (!writer) return;
    message.ToWriter(writer);
    if (serial) writer->SetSerial(*serial);
    writer->Serialize();
    clt_send_packet(handle_, writer->GetBuffer(), writer->GetLength());
    writer->Release();
}

void game_socket::on_connect(clt_handle sock, int result) {
    cltsock::clt_socket::on_connect(sock, result);
    ::PostMessageW(owner_, WM_SOCKET_CONNECTED, 0, result);
}

void game_socket::on_packet(clt_handle, const void* frame, std::uint32_t length) {
    cltsock::PostFrame(owner_, WM_SOCKET_MESSAGE, 0, frame, length, &wirepack::NewMsgReader);
}

void game_socket::on_disconnect(clt_handle) {
    ::SetEvent(closed_);
    ::PostMessageW(owner_, WM_SOCKET_DISCONNECTED, 0, report_ ? 1 : 0);
}

}  // namespace tabletop
