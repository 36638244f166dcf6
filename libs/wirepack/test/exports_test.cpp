// The exports hand out working objects across the DLL boundary.
#include "wirepack/exports.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(WirepackDll, MessageRoundTripsThroughTheExports) {
    // Every object comes from the DLL's exports and is handed back with Release rather than
    // delete.
    wirepack::IMsgWriter* w = CreateMsgWriter();
    ASSERT_NE(w, nullptr);
    w->SetKind(0x0101);
    w->SetId(260);
    w->AddWText(13, wp_u(L"玩家"));
    // Serialize runs before GetBuffer goes to the reader, which then gives back id 260 and the
    // wide text of field 13.
    w->Serialize();

    wirepack::IMsgReader* r = CreateMsgReader();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Parse(w->GetBuffer()));
    EXPECT_EQ(r->GetId(), 260);
    EXPECT_STREQ(wp_w(r->GetWText(13)), L"玩家");
    r->Release();
    w->Release();
}

TEST(WirepackDll, StreamsRoundTripThroughTheExports) {
    wirepack::IBuffer4Write* out = CreateWriteBuffer();
    out->PutInt32(7);
    out->PutText("x");
    wirepack::IBuffer4Read* in = CreateReadBuffer();
    in->Attach(out->GetData(), out->GetLength());
    std::int32_t v = 0;
    const char* s = nullptr;
    // The Get calls return 0 on success and read in the order of writing: the int 7 first, then
    // the text.
    EXPECT_EQ(in->GetInt32(&v), 0);
    EXPECT_EQ(in->GetText(&s), 0);
    EXPECT_EQ(v, 7);
    EXPECT_STREQ(s, "x");
    in->Release();
    out->Release();
}
