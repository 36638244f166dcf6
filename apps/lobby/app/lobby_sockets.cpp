/*
 * Turns the connection library's callbacks into messages posted to the owner window, and gives the
 * lobby a quiet close and a counted reconnect. connect and close_by_lobby clear report_ before
 * closing, so a disconnect caused by that close is posted with lParam 0. connect sets report_
 * again only after the close has returned and generation_ has been raised. Packets go out as
 * frames tagged with the connection.
 */
#include "lobby_sockets.h"

#include "lobby_messages.h"

void lobby_connection::connect(const std::string& host, int port, int timeoutSeconds) {
    // Cleared before the close, so the disconnect callback it may cause reads report_ as false.
    report_.store(false);
    clt_sock_close(handle_, false);  // waits for the I/O thread: no old disconnect comes later
    // Raised only after the close has returned, so a disconnect from the old connection carries
    // the old count.
    ++generation_;
    report_.store(true);
    clt_connect(handle_, host.c_str(), static_cast<std::uint16_t>(port), timeoutSeconds);
}

void lobby_connection::close_by_lobby(bool graceful) {
    report_.store(false);
    clt_sock_close(handle_, graceful);
}

void lobby_connection::send(const protocol::CMD_base& message) {
    cltsock::send_cmd(message, handle_, &wirepack::NewMsgWriter);
}

void lobby_connection::on_packet(clt_handle, const void* frame, std::uint32_t length) {
    // The tag in wParam tells the dispatcher which server sent the frame; frames still queued when
    // the window is destroyed are released by OnNcDestroy.
    cltsock::PostFrame(owner_.load(), WM_SOCKET_MESSAGE, static_cast<WPARAM>(tag_), frame, length, &wirepack::NewMsgReader);
}

void lobby_socket::on_connect(clt_handle sock, int result) {
    // The library's default connect handling runs before the owner hears of the result.
    clt_def_connect_cb(sock, result);
    ::PostMessageW(owner_.load(), WM_SOCKET_CONNECTED, 0, result);
}

void lobby_socket::on_disconnect(clt_handle) {
    ::PostMessageW(owner_.load(), WM_SOCKET_DISCONNECTED, generation_.load(), report_.load() ? 1 : 0);
}

void custom_socket::on_connect(clt_handle sock, int result) {
    clt_def_connect_cb(sock, result);
    ::PostMessageW(owner_.load(), connectedMessage_.load(), connectWParam_.load(), result);
}

void custom_socket::on_disconnect(clt_handle) {
    ::PostMessageW(owner_.load(), disconnectedMessage_.load(), 0, report_.load() ? 1 : 0);
}

void send_cmd(const protocol::CMD_base& message, lobby_connection* socket) {
    if (socket) socket->send(message);
}

std::string AddressText(std::int32_t word) {
    const auto w = static_cast<std::uint32_t>(word);
    return std::to_string(w & 255) + "." + std::to_string((w >> 8) & 255) + "." + std::to_string((w >> 16) & 255) +
           "." + std::to_string(w >> 24);
}
