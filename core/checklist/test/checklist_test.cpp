/*
 * Unit tests for the checklist library: case-insensitive path comparison, the rules that decide
 * whether a relative path stays inside the installation folder, parsing of the checklist XML into
 * a map keyed by path, and the one-line record of a file set aside. The List and File helpers
 * build each document, so each reader test only has to state its entries. On Windows one extra
 * test checks the library's per-unit case folding against the system's own upcase routine.
 */
#include "checklist/aside.h"
#include "checklist/checklist.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

using namespace checklist;

namespace {

// Wraps already formatted entry lines in an XML declaration and a checklist root element, each
// line ending in CRLF.
std::string List(const std::string& files) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<checklist>\r\n" + files + "</checklist>\r\n";
}

// One file element with a fixed size of 10 and ftime of 20; extra is pasted inside the tag before
// the closing slash, so it must start with a space.
std::string File(const std::string& path, const std::string& extra = "") {
    return "\t<file path=\"" + path + "\" size=\"10\" ftime=\"20\"" + extra + " />\r\n";
}

}  // namespace

// Equal paths match whatever the separator and letter case, folding one UTF-16 unit to one unit.
// The false rows are pairs that only special or title casing would join, and a trailing space or
// an extra character keeps two paths apart.
TEST(CheckListPaths, ComparedAsWindowsComparesFileNames) {
    const struct {
        std::u16string a, b;
        bool same;
    } cases[] = {
        {u"Data\\Lobby.DLL", u"data\\lobby.dll", true},
        {u"a/b.txt", u"A\\B.TXT", true},
        {u"ÄÖÜ.txt", u"äöü.TXT", true},
        {u"Привет.txt", u"привет.txt", true},
        {u"ΣΟΦΙΑ", u"σοφια", true},
        {u"ＡＢＣ", u"ａｂｃ", true},
        {u"牛牛.cfg", u"牛牛.cfg", true},
        {u"ǎ.txt", u"Ǎ.txt", true},                // Latin Extended-B
        {u"ɓɛ", u"ƁƐ", true},                      // IPA letters with capitals
        {u"ѣԁ", u"ѢԀ", true},                      // Cyrillic extended
        {u"աբ", u"ԱԲ", true},                      // Armenian
        {u"ⴀ", u"Ⴀ", true},                        // Georgian
        {u"ạỳ", u"ẠỲ", true},                      // Vietnamese
        {u"ἀᾳ", u"Ἀᾼ", true},                      // Greek extended
        {u"ⅰⅻ", u"ⅠⅫ", true},                      // Roman numerals
        {u"ⓐⓩ", u"ⒶⓏ", true},                      // circled letters
        {u"ⰰ", u"Ⰰ", true},                        // Glagolitic
        {u"ꭰ", u"Ꭰ", true},                        // Cherokee
        {u"ꙁ", u"Ꙁ", true},                        // Cyrillic Extended-B
        {u"ı", u"İ", false},                       // no letter pairs with dotless i
        {u"ı", u"I", false},
        {u"ſ", u"S", false},                       // long s
        {u"µ", u"Μ", false},                       // micro sign
        {u"ς", u"Σ", false},                       // final sigma
        {u"ǅ", u"Ǆ", false},                       // title case
        {u"ß", u"ẞ", false},
        {u"a.txt", u"a.txt ", false},
        {u"a.txt", u"b.txt", false},
        {u"a", u"ab", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SamePath(c.a, c.b), c.same) << std::string(c.a.begin(), c.a.end());
    // Ordering also ignores case: "a" sorts before "B" even though the unit 'B' is smaller than
    // 'a'.
    EXPECT_LT(ComparePaths(u"a", u"B"), 0);
    EXPECT_GT(ComparePaths(u"b", u"A"), 0);
}

#ifdef _WIN32
// Every UTF-16 unit folds as the system folds it in file names.
TEST(CheckListPaths, FoldingAgreesWithTheSystemTable) {
    using Upcase = WCHAR(NTAPI*)(WCHAR);
    // RtlUpcaseUnicodeChar is looked up in ntdll at run time, and the test stops if it is not
    // found.
    const auto upcase = reinterpret_cast<Upcase>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")));
    ASSERT_TRUE(upcase);
    int differ = 0;
    // Walks all 65536 UTF-16 units, surrogate halves included. It reports at most the first ten
    // that disagree but still counts every one for the final check.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const char16_t system = char16_t(upcase(WCHAR(c)));
        if (FoldPathCase(char16_t(c)) != system && ++differ <= 10)
            ADD_FAILURE() << std::hex << "U+" << c << " folds to U+" << unsigned(FoldPathCase(char16_t(c)))
                          << ", the system folds it to U+" << unsigned(system);
    }
    EXPECT_EQ(differ, 0);
}
#endif

// The rows pin which problem CheckRelativePath reports. A part ending in a dot or space gives
// stripped_end, but a part that is exactly '.' or '..' gives dot_part, while '...' falls back to
// stripped_end. An empty part from a leading, doubled or trailing separator gives rooted, and any
// colon gives drive. Length counts UTF-8 bytes, so 255 ASCII letters or 85 three-byte characters
// pass.
TEST(CheckListPaths, OnlyPathsInsideTheFolderAreUsable) {
    const struct {
        std::u16string path;
        PathProblem why;
    } cases[] = {
        {u"lobby.exe", PathProblem::none},
        {u"Data\\Sub\\New.TXT", PathProblem::none},
        {u"Data/Sub/New.TXT", PathProblem::none},
        {u"a..b\\c.d", PathProblem::none},
        {u" a\\ b", PathProblem::none},
        {u"a..b\\c.d..", PathProblem::stripped_end},
        {u"lobby.exe.", PathProblem::stripped_end},
        {u"lobby.exe ", PathProblem::stripped_end},
        {u"lobby.exe. . ", PathProblem::stripped_end},
        {u"Data.\\a.txt", PathProblem::stripped_end},
        {u"Data \\a.txt", PathProblem::stripped_end},
        {u"...\\a.txt", PathProblem::stripped_end},
        {u" ", PathProblem::stripped_end},
        {u"a/ /b", PathProblem::stripped_end},
        {u"lobby.exe\\.", PathProblem::dot_part},
        {u"牛牛\\设置.ini", PathProblem::none},
        {u"", PathProblem::empty},
        {u"..\\evil.dll", PathProblem::dot_part},
        {u"a\\..\\..\\evil.dll", PathProblem::dot_part},
        {u"a/../evil.dll", PathProblem::dot_part},
        {u".\\a", PathProblem::dot_part},
        {u"..", PathProblem::dot_part},
        {u"\\Windows\\evil.dll", PathProblem::rooted},
        {u"/etc/passwd", PathProblem::rooted},
        {u"\\\\server\\share\\x", PathProblem::rooted},
        {u"a\\\\b", PathProblem::rooted},
        {u"a\\", PathProblem::rooted},
        {u"C:\\Windows\\evil.dll", PathProblem::drive},
        {u"C:evil.dll", PathProblem::drive},
        {u"lobby.exe:stream", PathProblem::drive},
        {u"a?.txt", PathProblem::bad_character},
        {u"a*.txt", PathProblem::bad_character},
        {u"a\tb", PathProblem::bad_character},
        {std::u16string(u"a\0b", 3), PathProblem::bad_character},
        {std::u16string(255, u'x'), PathProblem::none},
        {std::u16string(256, u'x'), PathProblem::too_long},
        {std::u16string(85, u'牛'), PathProblem::none},      // 255 bytes of UTF-8
        {std::u16string(86, u'牛'), PathProblem::too_long},  // 258 bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRelativePath(c.path), c.why) << std::string(c.path.begin(), c.path.end());
}

// Each entry is looked up under a spelling that differs in case and separator, so the list's keys
// must fold both. The md5 digest is stored in lower case, a size of 12x keeps its leading number,
// a negative ftime is kept and entities are decoded. The stored path uses backslashes, and a
// missing size reads as 0.
TEST(CheckListReader, ReadsEntriesAndCarriesSizeAndTime) {
    CheckList list;
    ASSERT_TRUE(ParseCheckList(List(File("lobby.exe", " md5=\"0123456789ABCDEF0123456789abcdef\"") +
                                    "\t<file path=\"Data/a&amp;b.txt\" size=\"12x\" ftime=\"-5\" />\r\n"
                                    "\t<file path=\"&#x725B;.cfg\" />\r\n"),
                               list));
    ASSERT_EQ(list.size(), 3u);
    const CheckListEntry& exe = list.at(u"LOBBY.EXE");
    EXPECT_EQ(exe.path, u"lobby.exe");
    EXPECT_EQ(exe.size, 10);
    EXPECT_EQ(exe.ftime, 20);
    EXPECT_EQ(exe.md5, "0123456789abcdef0123456789abcdef");
    const CheckListEntry& amp = list.at(u"data\\A&B.txt");
    EXPECT_EQ(amp.path, u"Data\\a&b.txt");
    EXPECT_EQ(amp.size, 12);
    EXPECT_EQ(amp.ftime, -5);
    EXPECT_TRUE(amp.md5.empty());
    EXPECT_EQ(list.at(u"牛.cfg").size, 0);
}

// Of ten elements, only ok.txt and ok2.txt survive. The empty path, the element without a path and
// the folder element are dropped with no refusal. The five unusable paths are reported in document
// order with the path as written, and an md5 that is not a digest only clears the digest.
TEST(CheckListReader, SkipsWhatIsNotAUsableFileEntry) {
    const std::string longName(256, 'y');
    CheckList list;
    std::vector<Refusal> refused;
    ASSERT_TRUE(ParseCheckList(List(File("ok.txt") + File("") + "\t<file size=\"1\" />\r\n" +
                                    "\t<folder path=\"other.txt\" />\r\n" + File("..\\..\\evil.dll") +
                                    File("C:\\Windows\\evil.dll") + File("\\root.dll") + File(longName) + File("lobby.exe. ") +
                                    File("ok2.txt", " md5=\"not-a-digest\"")),
                               list, &refused));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list.count(u"ok.txt"));
    EXPECT_TRUE(list.at(u"ok2.txt").md5.empty());
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[0].why, PathProblem::dot_part);
    EXPECT_EQ(refused[1].why, PathProblem::drive);
    EXPECT_EQ(refused[2].why, PathProblem::rooted);
    EXPECT_EQ(refused[3].why, PathProblem::too_long);
    EXPECT_EQ(refused[3].path, longName);
    EXPECT_EQ(refused[4].why, PathProblem::stripped_end);
}

// Two spellings of one file collapse to a single entry, and both the key and the fields come from
// the later element: lobby.EXE with size 7.
TEST(CheckListReader, LaterEntryForTheSameFileWins) {
    CheckList list;
    ASSERT_TRUE(ParseCheckList(List(File("Lobby.exe") + "\t<file path=\"lobby.EXE\" size=\"7\" />\r\n"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.begin()->first, u"lobby.EXE");
    EXPECT_EQ(list.begin()->second.size, 7);
}

// Each refused document also empties a list that held a stale entry, so after these failures the
// caller sees no old entries. A checklist root with no entries is accepted as an empty list.
TEST(CheckListReader, RefusesDocumentsThatAreNotCheckLists) {
    const std::string cases[] = {"", "not xml at all", "<root><file path=\"a\" /></root>",
                                 "<checklists><file path=\"a\" /></checklists>"};
    for (const auto& c : cases) {
        CheckList list;
        list[u"stale"] = {};
        EXPECT_FALSE(ParseCheckList(c, list)) << c;
        EXPECT_TRUE(list.empty()) << c;
    }
    CheckList empty;
    EXPECT_TRUE(ParseCheckList("<checklist/>", empty));
    EXPECT_TRUE(empty.empty());
}

// Loading from a folder that does not exist returns false.
TEST(CheckListReader, MissingFileIsNotAList) {
    CheckList list;
    EXPECT_FALSE(LoadCheckList(u"no-such-folder/update.cl", list));
}

// The updater's record of a file set aside: only a whole line naming a
// file inside the installation and one of that file's own aside names
// counts, so a cut record or another file's name is never acted on.
TEST(AsideRecord, NamesOnlyAFileAndItsOwnAsideName) {
    // Round trips for a top-level file and for a subfolder file with a non-ASCII name and a
    // numbered aside name. AsideName appends .aside, followed by the number when one is given.
    const SetAside lobby{u"lobby.exe", u"lobby.exe.aside"};
    const SetAside deep{u"Data\\牛.dll", u"Data\\牛.dll.aside3"};
    EXPECT_EQ(ParseAsideRecord(AsideRecordText(lobby)), lobby);
    EXPECT_EQ(ParseAsideRecord(AsideRecordText(deep)), deep);
    EXPECT_EQ(AsideName(u"a.txt"), u"a.txt.aside");
    EXPECT_EQ(AsideName(u"a.txt", 9), u"a.txt.aside9");
    // These records are refused: no trailing newline, a cut aside name, a bare path in place of
    // the aside name, another file's name, a second line, an empty or unusable path, and the
    // number 10, while 3 and 9 are accepted.
    for (const char* refused : {"", "lobby.exe|lobby.exe.aside", "lobby.exe|lobby.exe.as", "lobby.exe|lobby.exe\n",
                                "lobby.exe|notes.txt\n", "lobby.exe|lobby.exe.aside\nx|x.aside\n",
                                "|.aside\n", "..\\a|..\\a.aside\n", "C:\\a|C:\\a.aside\n", "\\a|\\a.aside\n",
                                "a\\|a\\.aside\n", "a||a.aside\n", "a|a.aside10\n"})
        EXPECT_FALSE(ParseAsideRecord(refused)) << refused;
}

// The step depends on both flags: none when the first is false, put_back when only the first is
// true, and discard when both are true.
TEST(AsideRecord, StepForARecordedFile) {
    EXPECT_EQ(StepForSetAside(false, false), AsideStep::none);
    EXPECT_EQ(StepForSetAside(false, true), AsideStep::none);
    EXPECT_EQ(StepForSetAside(true, false), AsideStep::put_back);
    EXPECT_EQ(StepForSetAside(true, true), AsideStep::discard);
}
