// CMD_base: the base of every protocol message class, and Message<>, which
// derives a class's reader and writer from its field table.
//
// A message class:
//
//   struct CMD_SalaryGetReq : Message<CMD_SalaryGetReq, 0x0816> {
//       std::int64_t nUserId = 0;
//       std::int64_t nWeek = 0;
//       static auto Fields() {
//           using M = CMD_SalaryGetReq;
//           return fields(field(0, &M::nUserId), field(1, &M::nWeek));
//       }
//   };
//
// FromReader checks the header id against the object's id (never the kind,
// unless the table has require_kind()), then runs the table; ToWriter sets
// the object's kind and id and writes the table (see field_table.h).
#pragma once

#include "protocol/field_table.h"

#include <cstdint>
#include <string>

namespace protocol {

constexpr std::uint16_t MSG_KIND_FRAME_EVENT = wirepack::MSG_KIND_FRAME_EVENT;
constexpr std::uint16_t MSG_KIND_PLATFORM = wirepack::MSG_KIND_PLATFORM;
constexpr std::uint16_t MSG_KIND_TASK = wirepack::MSG_KIND_TASK;
constexpr std::uint16_t MSG_KIND_GOAL = wirepack::MSG_KIND_GOAL;
constexpr std::uint16_t MSG_KIND_GAME = wirepack::MSG_KIND_GAME;

// Objects are built, read and written by one thread at a time. The virtual
// operations keep this slot order (modules hand objects to each other):
// destructor, FromReader, ToWriter.
struct CMD_base {
    std::uint16_t kind = 0;
    std::uint16_t id = 0;
    // Common members: they start at 0 or empty and never travel.
    std::int64_t common_i64_1 = 0;
    std::int32_t common_i32_1 = 0;
    std::int64_t common_i64_2 = 0;
    std::int32_t common_i32_2 = 0;
    std::u16string common_wtext;
    std::int64_t common_i64_3 = 0;
    std::string common_text;
    std::int64_t common_i64_4 = 0;

    CMD_base() = default;
    CMD_base(std::uint16_t kind_, std::uint16_t id_) : kind(kind_), id(id_) {}
    CMD_base(const CMD_base&) = default;
    CMD_base& operator=(const CMD_base&) = default;
    virtual ~CMD_base() = default;

    // Fills the members from a received message; false refuses it (members
    // read before the refusal keep their new values). The base reads nothing.
    virtual bool FromReader(IMsgReader* reader) { return reader != nullptr; }
    // Puts kind, id and the fields into a message being built. The base
    // writes nothing, not even kind and id.
    virtual void ToWriter(IMsgWriter* writer) const { (void)writer; }
};

// The current time in seconds since 1970, low 32 bits: the starting value of
// the time members some classes send unless told otherwise.
std::int32_t CurrentTime32();

// Reads a message into `obj` by its table: the header id must be the
// object's id; then the steps in table order.
template <class Obj>
bool ReadMessage(Obj& obj, IMsgReader* r) {
    if (!r || r->GetId() != obj.id) return false;
    return ReadSteps(obj, r, Obj::Fields());
}

// Writes kind, id and the fields of `obj` by its table.
template <class Obj>
void WriteMessage(const Obj& obj, IMsgWriter* w) {
    if (!w) return;
    w->SetKind(obj.kind);
    w->SetId(obj.id);
    WriteSteps(obj, w, Obj::Fields());
}

// Base of a table-driven class: `Derived::Fields()` is its table.
template <class Derived, std::uint16_t Id, std::uint16_t Kind = MSG_KIND_PLATFORM>
struct Message : CMD_base {
    static constexpr std::uint16_t kId = Id;
    static constexpr std::uint16_t kKind = Kind;

    Message() : CMD_base(Kind, Id) {}

    bool FromReader(IMsgReader* reader) override { return ReadMessage(static_cast<Derived&>(*this), reader); }
    void ToWriter(IMsgWriter* writer) const override { WriteMessage(static_cast<const Derived&>(*this), writer); }
};

}  // namespace protocol
