// Messages as frames: encoding a protocol object (optionally with one field
// of the wrong type, for fault injection), and the text form of a frame for
// the message log, with the password fields masked.
#pragma once

#include "protocol/cmd_base.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using Frame = std::vector<std::uint8_t>;

// Serializes a message object. With `retypeField` >= 0 that field goes out
// with a type its reader does not expect: i32 as i64, i64 as i32, a text or
// a list as an i32 0; an absent field is added as an i32 0.
Frame Encode(const protocol::CMD_base& message, int retypeField = -1);

// True when the frame's length word agrees with its length (16 bytes at least).
bool FrameLengthOk(const void* frame, std::size_t length);

// The codec's text form of a frame, in UTF-8; the password and
// password-proof fields read "***". Empty when the frame does not parse.
std::string TextForm(const void* frame, std::size_t length);

// The class name registered for a message id, or "id N".
std::string MessageName(std::uint16_t id);

// The id of a frame (0 when it is too short).
std::uint16_t FrameId(const Frame& frame);

}  // namespace platform
