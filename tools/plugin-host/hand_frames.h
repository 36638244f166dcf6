// The wire frames of one Niu-Niu hand at a table of three (seats 1, 3 and
// 5; the player, id 5003, at seat 3; the banker at seat 5), built with the
// codec from the message classes, for replaying into the plug-in.
#pragma once

#include "protocol/cmd_base.h"
#include "protocol/player_records.h"

#include <cstdint>
#include <string>
#include <vector>

struct HandFrame {
    std::vector<std::uint8_t> bytes;  // a whole frame, length word first
    unsigned delayMs;                 // wait before handing it over
    const char* stage;                // non-null: the table shows this stage once it is handed over
};

std::vector<HandFrame> OneHandFrames();

// A message as the frame puts it on the wire.
std::vector<std::uint8_t> WireFrame(const protocol::CMD_base& m);
// A player record with the fields the table shows.
protocol::PlayerData HandPlayer(std::int64_t id, int seat, std::int64_t health, const char16_t* name, int head);
