#include "lobby/message_markup.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

MessagePart Plain(const char16_t* text, bool lineBreak = false) { return {text, {}, false, lineBreak}; }
MessagePart Link(const char16_t* text, const char16_t* url, bool lineBreak = false) { return {text, url, true, lineBreak}; }

TEST(MessageMarkup, Forms) {
    struct Case {
        const char16_t* text;
        bool lineBreak;
        std::vector<MessagePart> parts;
    } cases[] = {
        {u"", true, {}},
        {u"欢迎来到大厅", true, {Plain(u"欢迎来到大厅", true)}},
        // plain, sign form, plain: one line, the break only before the first part
        {u"请看[sign:活动|http://a/b?x=1]详情", true,
         {Plain(u"请看", true), Link(u"活动", u"http://a/b?x=1"), Plain(u"详情")}},
        {u"[sign:活动|http://a/]", true, {Link(u"活动", u"http://a/", true)}},
        {u"url:http://a/|", false, {Link(u"http://a/", u"http://a/")}},
        {u"去url:http://a/|看看", true, {Plain(u"去", true), Link(u"http://a/", u"http://a/"), Plain(u"看看")}},
        // the text after a form is read again
        {u"[sign:一|http://1/]和[sign:二|http://2/]", false,
         {Link(u"一", u"http://1/"), Plain(u"和"), Link(u"二", u"http://2/")}},
        {u"[sign:一|http://1/] url:http://2/|", false, {Link(u"一", u"http://1/"), Plain(u" "), Link(u"http://2/", u"http://2/")}},
        // the link text splits at the first bar
        {u"[sign:a|b|c]", false, {Link(u"a", u"b|c")}},
        // unclosed or empty markup stays plain
        {u"[sign:活动|http://a/", false, {Plain(u"[sign:活动|http://a/")}},
        {u"[sign:活动]", false, {Plain(u"[sign:活动]")}},
        {u"url:http://a/", false, {Plain(u"url:http://a/")}},
        {u"url:|后面", true, {Plain(u"url:|后面", true)}},
        // a sign form without link text shows its address
        {u"[sign:|http://a/]", false, {Link(u"http://a/", u"http://a/")}},
        {u"[sign:|]后", true, {Plain(u"后", true)}},
    };
    int row = 0;
    for (const auto& c : cases) EXPECT_EQ(SplitMessage(c.text, c.lineBreak), c.parts) << "row " << row++;
}

TEST(MessageMarkup, LongTextsAreCut) {
    const std::u16string longText(kMaxMessageChars + 100, u'x');
    const auto parts = SplitMessage(longText, false);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].text.size(), kMaxMessageChars);
    // Many forms in a row stay bounded by the text.
    std::u16string many;
    for (int i = 0; i < 2000; ++i) many += u"url:h|";
    EXPECT_LE(SplitMessage(many, false).size(), kMaxMessageChars / 6 + 1);
}

}  // namespace
}  // namespace lobby
