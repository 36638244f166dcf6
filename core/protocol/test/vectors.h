// Golden packets, worked out by hand from each class's id and fields:
// header (length, magic 63 68 00 00 as an x86 sender writes it, kind, id, serial),
// then field records (id, type, big-endian length, data) in ascending id.
// Each group of classes adds its own vectors below.
#pragma once

namespace vectors {

// ---- Lobby (kind 01 01) ----

// CMD_HeartBeat: the header alone.
inline constexpr const char* kHeartBeat = "0000000C 63680000 0101 0107 00000000";

// CMD_TokenReq, request value 0.
inline constexpr const char* kTokenReq =
    "00000016 63680000 0101 0101 00000000"
    "00 02 00000004 00000000";

// CMD_SignUpReq: nWho 0x1234, nPlanId 0x100000002, room 0, withdraw (1),
// field 4 0, nMatchId 1001, fee type 3, fee count 50, the rest 0.
inline constexpr const char* kSignUpReq =
    "000000A6 63680000 0101 0501 00000000"
    "00 03 00000008 0000000000001234"
    "01 03 00000008 0000000100000002"
    "02 02 00000004 00000000"
    "03 02 00000004 00000001"
    "04 03 00000008 0000000000000000"
    "06 03 00000008 00000000000003E9"
    "07 02 00000004 00000003"
    "08 03 00000008 0000000000000032"
    "09 02 00000004 00000000"
    "0A 03 00000008 0000000000000000"
    "0C 02 00000004 00000000"
    "0D 02 00000004 00000000"
    "0E 02 00000004 00000000";

// CMD_LeftZoneIdList: one zone {3, "牛", order 5, currency 6, game 4105}.
// The stream: i32 3 | wtext LE 5B72 0000 | i32 5 | i32 6 | i32 0x1009.
inline constexpr const char* kLeftZoneIdList =
    "00000039 63680000 0101 051C 00000000"
    "00 02 00000004 00000001"
    "01 01 0000001D"
    "  02 00000003  04 00000004 5B72 0000  02 00000005  02 00000006  02 00001009";

// CMD_SysBroadcast: "hi", field 1 = 7.
inline constexpr const char* kSysBroadcast =
    "00000022 63680000 0101 8880 00000000"
    "00 04 00000006 6800 6900 0000"
    "01 02 00000004 00000007";

// CMDMS_HasRight: user 1, match 2, right true.
inline constexpr const char* kHasRight =
    "00000032 63680000 0101 047D 00000000"
    "00 03 00000008 0000000000000001"
    "01 03 00000008 0000000000000002"
    "02 02 00000004 00000001";

// CMD_FundAgentMoneyInfoRsp: user 0x10, one wallet entry {3, 100}, result 0,
// empty text, no second list (count 0, no field 7).
inline constexpr const char* kFundAgentMoneyInfoRsp =
    "00000062 63680000 0101 0804 00000000"
    "00 03 00000008 0000000000000000"
    "01 03 00000008 0000000000000010"
    "02 02 00000004 00000001"
    "03 01 0000000E  02 00000003  03 0000000000000064"
    "04 02 00000004 00000000"
    "05 04 00000002 0000"
    "06 02 00000004 00000000";

// CMD_Login_Rsp: result 0, session token 0x0102030405060708, 60 s online,
// field 11 0; user 42, account "a", nickname "b", head picture 1, no guest
// password, fields 22/23 at their defaults 0/1, birth date 20000101
// (0x01312D65), empty text 43, flags 4 (real name).
inline constexpr const char* kLoginRsp =
    "000000D6 63680000 0101 0104 00000000"
    "00 02 00000004 00000000"
    "01 03 00000008 0102030405060708"
    "02 02 00000004 0000003C"
    "0B 03 00000008 0000000000000000"
    "0C 03 00000008 000000000000002A"
    "0D 04 00000004 6100 0000"
    "0E 04 00000004 6200 0000"
    "0F 02 00000004 00000000"
    "10 02 00000004 00000000"
    "11 02 00000004 00000001"
    "12 02 00000004 00000000"
    "13 03 00000008 0000000000000000"
    "14 02 00000004 00000000"
    "15 04 00000002 0000"
    "16 02 00000004 00000000"
    "17 02 00000004 00000001"
    "1A 02 00000004 01312D65"
    "2B 04 00000002 0000"
    "2E 02 00000004 00000004";

// ---- Table service (kind 01 01) ----

// CMDMS_ChatAct: sender 42, the rest 0, the line "ok".
inline constexpr const char* kChatAct =
    "0000004F 63680000 0101 047B 00000000"
    "00 02 00000004 00000000"
    "01 03 00000008 000000000000002A"
    "02 03 00000008 0000000000000000"
    "03 02 00000004 00000000"
    "04 02 00000004 00000000"
    "05 06 00000003 6F 6B 00";

// CMDMS_TakeSeatInfo: two seats, ids 7 and 0, seat 0 taken (bit 1), field 4
// at its default 1.
inline constexpr const char* kTakeSeatInfo =
    "00000050 63680000 0101 047A 00000000"
    "00 03 00000008 0000000000000000"
    "01 02 00000004 00000002"
    "02 01 00000012  03 0000000000000007  03 0000000000000000"
    "03 02 00000004 00000002"
    "04 02 00000004 00000001";

// CMD_UpdatePlayerData: one player: seat 3, seated and flag 3 (flag word
// 0x102), id 0x10, 100 points, rank 2, head image 1, nickname "A", tails
// 1 to 4 (tail 3 travels before tail 2), the rest 0 or empty.
inline constexpr const char* kUpdatePlayerData =
    "0000008B 63680000 0101 0466 00000000"
    "00 02 00000004 00000001"
    "01 01 0000006F"
    "  02 00000000  02 00000003  02 00000102"
    "  03 0000000000000010  03 0000000000000064  03 0000000000000000"
    "  02 00000002  03 0000000000000000  02 00000000  02 00000001"
    "  04 00000002 0000  04 00000004 4100 0000"
    "  02 00000001  02 00000003  02 00000002  02 00000004"
    "  03 0000000000000000";

// CMDMS_Rank: 5 players, one row (id 7, 9 points, no health stream), no
// ranking list, state 1 (promoted) of a player still playing (0x81).
inline constexpr const char* kRank =
    "0000004F 63680000 0101 0464 00000000"
    "00 02 00000004 00000005"
    "01 02 00000004 00000001"
    "02 01 00000009  03 0000000000000007"
    "03 01 00000009  03 0000000000000009"
    "05 02 00000004 00000000"
    "07 01 00000001 81";

// ---- In-game messages (kind 10 09) and the plug-in's table actions ----

// pro_spell_cards as the plug-in sends it: seat 0, no cards (the empty
// narrow text, one zero byte), hand type 1.
inline constexpr const char* kSpellCards =
    "00000027 63680000 1009 03F0 00000000"
    "00 02 00000004 00000000"
    "01 06 00000001 00"
    "02 02 00000004 00000001";

// pro_bet_money: seat 0, 500.
inline constexpr const char* kBetMoney =
    "00000020 63680000 1009 03EF 00000000"
    "00 02 00000004 00000000"
    "01 02 00000004 000001F4";

// pro_send_card: five cards each, the own cards 1, 14, 27, 40, 52.
inline constexpr const char* kSendCard =
    "00000021 63680000 1009 03F3 00000000"
    "00 02 00000004 00000005"
    "01 01 00000005 01 0E 1B 28 34";

// pro_game_end: one record: seat 2, score -10, cards 1 to 5, hand type 3.
inline constexpr const char* kGameEnd =
    "0000003F 63680000 1009 03ED 00000000"
    "00 02 00000004 00000001"
    "01 01 00000023"
    "  02 00000002  02 FFFFFFF6  01 00000005 0102030405  02 00000003  02 00000000  02 00000000";

// CMD_CastMagic_Req as constructed: 1, 1, 2.
inline constexpr const char* kCastMagicReq =
    "0000002A 63680000 0101 010D 00000000"
    "00 02 00000004 00000001"
    "01 02 00000004 00000001"
    "02 02 00000004 00000002";

// ---- Task service (kind 01 0D) and goal service (kind 01 0E) ----

// CMDTK_TaskActionReq: token 0x0102030405060708, user 1000, accept task 70
// of goal 7 with task value 0x1122334455; the note always travels, empty.
inline constexpr const char* kTaskActionReq =
    "0000005C 63680000 010D 1005 00000000"
    "00 03 00000008 0102030405060708"
    "01 03 00000008 00000000000003E8"
    "02 02 00000004 00000000"
    "03 02 00000004 00000046"
    "04 02 00000004 00000007"
    "05 03 00000008 0000001122334455"
    "06 04 00000002 0000";

// CMDGA_interest_act_Req: token 5, user 6, stop following goal 9.
inline constexpr const char* kInterestActReq =
    "0000003C 63680000 010E 0009 00000000"
    "00 03 00000008 0000000000000005"
    "01 03 00000008 0000000000000006"
    "02 02 00000004 00000001"
    "03 02 00000004 00000009";

// CMD_IDtaskgoodsReq: token 0, user 6, goal ids 3 and 4.
inline constexpr const char* kIDtaskgoodsReq =
    "00000042 63680000 010E 000D 00000000"
    "00 03 00000008 0000000000000000"
    "01 03 00000008 0000000000000006"
    "02 02 00000004 00000002"
    "03 01 0000000A  02 00000003  02 00000004";

// CMD_RreshCountReq: token 5, user 6, nothing else.
inline constexpr const char* kRreshCountReq =
    "00000028 63680000 010E 000B 00000000"
    "00 03 00000008 0000000000000005"
    "01 03 00000008 0000000000000006";

}  // namespace vectors
