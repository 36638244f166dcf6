/*
 * Converts protocol messages to and from wire frames through the wirepack codec. Encode serializes
 * a message and, when asked, re-parses it and copies every field into a fresh writer with one
 * field's type changed. TextForm parses a received frame and copies it with password fields
 * replaced by a fixed mask, then prints the copy for logging. MessageName and FrameId give
 * readable names and ids for frames.
 */
#include "platform/wire.h"
#include "wirepack/frame.h"

#include "protocol/lobby_messages.h"
#include "protocol/registry.h"
#include "protocol/session_messages.h"
#include "text/ansi.h"

#include <algorithm>

namespace platform {
namespace {

using wirepack::IMsgReader;
using wirepack::IMsgWriter;
using wirepack::MsgRef;

// Fields that carry a password or a password proof; never logged in the clear.
struct SecretField {
    std::uint16_t message;
    std::uint8_t field;
};
// Each entry pairs a message id with a field id, and IsSecret matches both, so the same field id
// in another message is logged as is.
constexpr SecretField kSecretFields[] = {
    {protocol::CMD_LoginReq::kId, 3},    // the password proof
    {protocol::CMD_Login_Rsp::kId, 21},  // a guest's password
};

bool IsSecret(std::uint16_t message, std::uint8_t field) {
    return std::any_of(std::begin(kSecretFields), std::end(kSecretFields),
                       [&](const SecretField& s) { return s.message == message && s.field == field; });
}

enum class Edit { Copy, Retype, Mask };

// Copies every field of `from` into `to`, applying `edit(id)`.
template <class EditOf>
void CopyFields(IMsgReader* from, IMsgWriter* to, EditOf edit) {
    to->SetKind(from->GetKind());
    to->SetId(from->GetId());
    to->SetSerial(from->MessageSerial());
    // Probes all 256 possible field ids, so fields are re-added to `to` in ascending id order.
    for (int i = 0; i < 256; ++i) {
        const auto id = std::uint8_t(i);
        const Edit e = edit(id);
        if (!from->HasField(id)) {
            // A retyped field is emitted even when `from` lacks it, as int32 0.
            if (e == Edit::Retype) to->AddInt32(id, 0);
            continue;
        }
        if (e == Edit::Mask) {
            to->AddWText(id, u"***");
            continue;
        }
        switch (from->GetFieldType(id)) {
        case wirepack::FT_INT32:
            if (e == Edit::Retype) to->AddInt64(id, from->GetInt32(id));
            else to->AddInt32(id, from->GetInt32(id));
            break;
        case wirepack::FT_INT64:
            // Narrowed by a plain cast, so only the low 32 bits survive: 2^32+5 becomes 5.
            if (e == Edit::Retype) to->AddInt32(id, std::int32_t(from->GetInt64(id)));
            else to->AddInt64(id, from->GetInt64(id));
            break;
        case wirepack::FT_UTF16LE:
        case wirepack::FT_UTF16BE:
            if (e == Edit::Retype) to->AddInt32(id, 0);
            else to->AddWText(id, from->GetWText(id));
            break;
        case wirepack::FT_TEXT:
            if (e == Edit::Retype) to->AddInt32(id, 0);
            else to->AddText(id, from->GetText(id));
            break;
        default:
            if (e == Edit::Retype) to->AddInt32(id, 0);
            else to->AddBinary(id, from->GetFieldLen(id), from->GetBinary(id));
            break;
        }
    }
}

Frame FrameOf(IMsgWriter* w) {
    w->Serialize();
    const auto* p = static_cast<const std::uint8_t*>(w->GetBuffer());
    return Frame(p, p + w->GetLength());
}

}  // namespace

Frame Encode(const protocol::CMD_base& message, int retypeField) {
    MsgRef<IMsgWriter> w(wirepack::NewMsgWriter());
    if (!w) return {};
    message.ToWriter(w.get());
    // Any id outside 0..255, such as -1, means no field is retyped and the frame goes out exactly
    // as ToWriter built it.
    if (retypeField < 0 || retypeField > 255) return FrameOf(w.get());

    // Round-trips through the serialized bytes so CopyFields can read the fields back with a
    // reader.
    w->Serialize();
    MsgRef<IMsgReader> r(wirepack::NewMsgReader());
    MsgRef<IMsgWriter> edited(wirepack::NewMsgWriter());
    if (!r || !edited || !r->Parse(w->GetBuffer())) return {};
    CopyFields(r.get(), edited.get(),
               [&](std::uint8_t id) { return id == retypeField ? Edit::Retype : Edit::Copy; });
    return FrameOf(edited.get());
}

bool FrameLengthOk(const void* frame, std::size_t length) { return wirepack::FrameLengthAgrees(frame, length); }

std::string TextForm(const void* frame, std::size_t length) {
    // A frame whose header length disagrees with `length` yields an empty string, as does one the
    // reader cannot parse.
    if (!FrameLengthOk(frame, length)) return {};
    MsgRef<IMsgReader> r(wirepack::NewMsgReader());
    MsgRef<IMsgWriter> masked(wirepack::NewMsgWriter());
    if (!r || !masked || !r->Parse(frame)) return {};
    const std::uint16_t message = r->GetId();
    CopyFields(r.get(), masked.get(),
               [&](std::uint8_t id) { return IsSecret(message, id) ? Edit::Mask : Edit::Copy; });
    // The codec prints texts in the ANSI code page; the log is UTF-8.
    return text::to_utf8(text::from_ansi(masked->ToText()));
}

std::string MessageName(std::uint16_t id) {
    std::string name;
    protocol::ForEachMessageWithId(id, [&](const protocol::MessageEntry& e) {
        // Several entries may share an id, and the first one reported wins; an id with no entry,
        // such as 42, gives "id 42".
        if (name.empty()) name = e.name;
    });
    return name.empty() ? "id " + std::to_string(id) : name;
}

std::uint16_t FrameId(const Frame& frame) {
    // Reads the message id big-endian from header bytes 10 and 11; a frame shorter than the header
    // gives 0.
    return frame.size() >= wirepack::kHeaderSize ? std::uint16_t((frame[10] << 8) | frame[11]) : 0;
}

}  // namespace platform
