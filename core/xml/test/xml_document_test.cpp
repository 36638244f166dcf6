/*
 * Exercises xml_document end to end: loading from memory or from files, the status that each kind
 * of broken input leaves, which element becomes the root, the tree with its parent links and text
 * positions, attribute lookup and creation, and the exact bytes a save writes. Memory tests go
 * through load_from_memory and serialize. File tests use the XmlFiles fixture, which gives each
 * test its own temporary folder. Writes are expected only for documents that loaded with ok
 * status, and close or a later load writes only when modified is set.
 */
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace xml;

namespace {

// Every save begins with this declaration, whatever the loaded one said, and every saved line ends
// in CRLF.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n";

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Parses the content and returns the bytes a save would write, whatever the status.
std::string loaded_and_saved(std::string_view content) {
    xml_document doc;
    doc.load_from_memory(content);
    return doc.serialize();
}

// Gives each test a fresh temporary folder with a random suffix, deletes it afterwards, and
// provides helpers that write and read raw bytes.
class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("xml_test_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(std::u16string_view name, std::string_view bytes) {
        const auto p = dir / std::filesystem::path(name);
        // Binary mode keeps CR bytes and byte-order marks exactly as given.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // load is driven with UTF-16 paths here, so non-ASCII names reach it without narrowing.
    static std::u16string wide(const std::filesystem::path& p) { return p.u16string(); }

    std::filesystem::path dir;
};

}  // namespace

// Fixes the saved layout: CRLF line ends, one tab per nesting level, text trimmed and put on its
// own line, and elements without content written in short form.
TEST(XmlDocument, SaveForm) {
    struct Case { const char* name; std::string in; std::string out; };
    // Items found before a child are saved before it; within one such slot comments come first,
    // then CDATA, then text, as the third and fourth cases show.
    const Case cases[] = {
        {"one empty element with an attribute",
         "<?xml version=\"1.0\"?>\n<a b=\"1\"/>\n",
         kDecl + "<a b=\"1\"/>\r\n"},
        {"text between two children",
         "<?xml version=\"1.0\"?><r><a/> hello <b/></r>",
         kDecl + "<r>\r\n\t<a/>\r\n\thello\r\n\t<b/>\r\n</r>\r\n"},
        {"comments, text and CDATA keep their places",
         "<?xml version=\"1.0\"?><r><!--c0-->t0<a/><![CDATA[x <y>]]><!--c1--><b/>t2</r>",
         kDecl + "<r>\r\n\t<!--c0-->\r\n\tt0\r\n\t<a/>\r\n\t<!--c1-->\r\n\t<![CDATA[x <y>]]>\r\n\t<b/>\r\n\tt2\r\n</r>\r\n"},
        {"after the last child: comments, CDATA, then text",
         "<?xml version=\"1.0\"?><r>t<![CDATA[d]]><!--c--></r>",
         kDecl + "<r>\r\n\t<!--c-->\r\n\t<![CDATA[d]]>\r\n\tt\r\n</r>\r\n"},
        {"nesting is indented with tabs",
         "<?xml version=\"1.0\"?><a><b><c x=\"1\" y=\"2\">v</c></b></a>",
         kDecl + "<a>\r\n\t<b>\r\n\t\t<c x=\"1\" y=\"2\">\r\n\t\t\tv\r\n\t\t</c>\r\n\t</b>\r\n</a>\r\n"},
        {"top-level comments before and after the root",
         "<?xml version=\"1.0\"?><!--one--><r/><!--two-->",
         kDecl + "<!--one-->\r\n<r/>\r\n<!--two-->\r\n"},
        {"names, values and texts stay escaped; end tag as the start tag",
         "<?xml version=\"1.0\"?><a&amp;b k&lt;=\"&quot;v&#65;\">x &amp; y</a&amp;b>",
         kDecl + "<a&amp;b k&lt;=\"&quot;v&#65;\">\r\n\tx &amp; y\r\n</a&amp;b>\r\n"},
        {"single-quoted values are no attributes",
         "<?xml version=\"1.0\"?><a b='1'/>",
         kDecl + "<a/>\r\n"},
        {"attributes across lines, blanks around the name",
         "<?xml version=\"1.0\"?><a\r\n\tb = \"1\"\n c=\"2\" />",
         kDecl + "<a b=\"1\" c=\"2\"/>\r\n"},
        {"\">\" inside a quoted value",
         "<?xml version=\"1.0\"?><a b=\"x>y\"/>",
         kDecl + "<a b=\"x>y\"/>\r\n"},
        {"end tag names are not compared",
         "<?xml version=\"1.0\"?><r><a></b></r>",
         kDecl + "<r>\r\n\t<a/>\r\n</r>\r\n"},
        {"a processing instruction inside becomes a comment",
         "<?xml version=\"1.0\"?><r><?pi data?></r>",
         kDecl + "<r>\r\n\t<!-- dat-->\r\n</r>\r\n"},
    };
    for (const auto& c : cases) {
        const std::string saved = loaded_and_saved(c.in);
        EXPECT_EQ(saved, c.out) << c.name;
        // The saved form must be stable: loading and saving it again gives the same bytes.
        EXPECT_EQ(loaded_and_saved(saved), saved) << c.name << " (saved form reloads to itself)";
    }
}

// Status ok needs a declaration and a finished root. Defaulted means no declaration or no element,
// and with no element a root named 'root' is supplied. Unclosed keeps an earlier finished
// top-level element as the root, or else falls back to 'root'.
TEST(XmlDocument, StatusAndRoot) {
    struct Case { const char* name; std::string in; int status; const char* root; };
    // With several top-level elements, the last one with content becomes the root; otherwise the
    // first empty one does.
    const Case cases[] = {
        {"normal", "<?xml version=\"1.0\"?><r/>", xml_status_ok, "r"},
        {"byte-order mark and blanks before the declaration", "\xEF\xBB\xBF \r\n<?xml version=\"1.0\"?><r/>", xml_status_ok, "r"},
        {"empty text", "", xml_status_defaulted, "root"},
        {"no declaration", "<r/>", xml_status_defaulted, "r"},
        {"declaration only", "<?xml version=\"1.0\"?>", xml_status_defaulted, "root"},
        {"no element", "<?xml version=\"1.0\"?>text<!--c-->", xml_status_defaulted, "root"},
        {"\"?>\" is looked for only in the declaration", "<r a=\"?>\"><?pi?></r>", xml_status_defaulted, "r"},
        {"declaration without its end", "<?xml version=\"1.0\" ><r/><!-- ?> -->", xml_status_defaulted, "r"},
        {"root without end", "<?xml version=\"1.0\"?><r><a/>", xml_status_unclosed, "root"},
        {"inner element without end", "<?xml version=\"1.0\"?><r><a></r>", xml_status_unclosed, "root"},
        {"unfinished start tag", "<?xml version=\"1.0\"?><r a=\"1>", xml_status_unclosed, "root"},
        {"unfinished comment inside", "<?xml version=\"1.0\"?><r><!-- </r>", xml_status_unclosed, "root"},
        {"what was read before stays", "<?xml version=\"1.0\"?><a></a><b>", xml_status_unclosed, "a"},
        {"last element with content wins", "<?xml version=\"1.0\"?><a></a><b></b><c/>", xml_status_ok, "b"},
        {"else the first empty element", "<?xml version=\"1.0\"?><a/><b/>", xml_status_ok, "a"},
    };
    for (const auto& c : cases) {
        xml_document doc;
        doc.load_from_memory(c.in);
        EXPECT_EQ(doc.status, c.status) << c.name;
        // Every case, broken or not, must leave a root to work with.
        ASSERT_TRUE(doc.root) << c.name;
        EXPECT_EQ(doc.root->name, c.root) << c.name;
    }
}

// Nesting past kMaxDepth gives xml_status_too_deep and leaves only the root; 200000 levels, closed
// or not, must be refused the same way.
TEST(XmlDocument, HostileNestingIsRefused) {
    auto nested = [](std::size_t levels, bool closed) {
        return "<?xml version=\"1.0\"?>" + repeat("<a>", levels) + repeat("</a>", closed ? levels : 0);
    };
    struct Case { std::size_t levels; bool closed; int status; };
    const Case cases[] = {
        {kMaxDepth, true, xml_status_ok},
        {kMaxDepth + 1, true, xml_status_too_deep},
        {200000, true, xml_status_too_deep},
        {200000, false, xml_status_too_deep},
    };
    for (const auto& c : cases) {
        xml_document doc;
        doc.load_from_memory(nested(c.levels, c.closed));
        EXPECT_EQ(doc.status, c.status) << c.levels;
        std::size_t depth = 0;
        // Counts levels by following each first child down.
        for (const xml_node* n = doc.root.get(); n; n = n->children.empty() ? nullptr : n->children[0].get()) ++depth;
        // A refused document keeps a childless root, so the walk finds exactly one level.
        EXPECT_EQ(depth, c.status == xml_status_ok ? c.levels : 1) << c.levels;
    }
    // Many siblings are no nesting.
    xml_document doc;
    // Depth counts nesting only: 100000 siblings under one root load fine.
    doc.load_from_memory("<?xml version=\"1.0\"?><r>" + repeat("<a></a>", 100000) + "</r>");
    EXPECT_EQ(doc.status, xml_status_ok);
    EXPECT_EQ(doc.root->children.size(), 100000u);
}

// Checks the tree built from a document with comments outside the root, text between children, and
// CDATA.
TEST(XmlDocument, TreeAndPositions) {
    xml_document doc;
    doc.load_from_memory("<?xml version=\"1.0\"?>\n<!--before-->\n<gamelist v=\"2\">\n"
                         "  <game gameid=\"4105\" gamename=\"&#x725B;&#x725B;\"/>\n  note\n"
                         "  <game gameid=\"7\"><![CDATA[raw]]></game>\n</gamelist>\n<!--after-->\n");
    ASSERT_EQ(doc.status, xml_status_ok);
    EXPECT_EQ(doc.decl.text, "<?xml version=\"1.0\"?>");
    // Comments outside the root are kept with the declaration, each flagged by whether it follows
    // the root.
    ASSERT_EQ(doc.decl.comments.size(), 2u);
    EXPECT_EQ(doc.decl.comments[0].text, "before");
    EXPECT_FALSE(doc.decl.comments[0].after_root);
    EXPECT_TRUE(doc.decl.comments[1].after_root);
    const xml_node& r = *doc.root;
    EXPECT_EQ(r.parent, nullptr);
    ASSERT_EQ(r.children.size(), 2u);
    EXPECT_EQ(r.children[0]->parent, &r);
    EXPECT_EQ(r.children[0]->get_attr("gameid")->to_int(), 4105);
    // Attribute values are stored escaped; xml_unescape decodes the hex references into the two
    // characters.
    EXPECT_EQ(xml_unescape(r.children[0]->get_attr("gamename")->value), "牛牛");
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "note");
    // Position 1 places the text after the first child and before the second; the text is stored
    // trimmed of the surrounding blanks and newlines.
    EXPECT_EQ(r.texts[0].position, 1u);
    ASSERT_EQ(r.children[1]->cdata.size(), 1u);
    EXPECT_EQ(r.children[1]->cdata[0].text, "raw");
}

// get_attr takes an unescaped name and compares it with the stored escaped names; among duplicate
// names the first is returned.
TEST(XmlDocument, GetAttr) {
    xml_document doc;
    doc.load_from_memory("<?xml version=\"1.0\"?><r a&amp;b=\"1\" x=\"first\" x=\"second\"/>");
    xml_node& r = *doc.root;
    EXPECT_EQ(r.get_attr("a&b")->value, "1");
    EXPECT_EQ(r.get_attr("a&amp;b"), nullptr);
    EXPECT_EQ(r.get_attr("x")->value, "first");
    EXPECT_EQ(r.get_attr("missing"), nullptr);
    EXPECT_EQ(r.attributes.size(), 3u);

    // With create set, a missing attribute is appended with its name and value escaped and its
    // owner set. An existing one is returned unchanged, and neither case marks the document
    // modified.
    xml_attr* made = r.get_attr("k<", true, "v&\"");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "k&lt;");
    EXPECT_EQ(made->value, "v&amp;&quot;");
    EXPECT_EQ(made->owner, &r);
    EXPECT_EQ(r.get_attr("k<", true, "other"), made);
    EXPECT_EQ(r.attributes.size(), 4u);
    EXPECT_FALSE(doc.modified);
    // Created attributes are saved after the loaded ones, duplicates included.
    EXPECT_EQ(doc.serialize(), kDecl + "<r a&amp;b=\"1\" x=\"first\" x=\"second\" k&lt;=\"v&amp;&quot;\"/>\r\n");

    r.free_children();
    EXPECT_TRUE(r.children.empty());
}

// close writes a modified document back to its path with kDecl in place of the declaration that
// was read, then drops the root and the path.
TEST_F(XmlFiles, SaveWritesTheFileItWasLoadedFrom) {
    const auto p = write(u"list.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"1\"/>\n");
    xml_document doc;
    doc.load(wide(p));
    ASSERT_EQ(doc.status, xml_status_ok);
    ASSERT_EQ(doc.root->attributes.size(), 1u);
    doc.root->get_attr("c", true, "2");
    doc.modified = true;
    doc.close();  // saves, as it is modified
    EXPECT_EQ(read(p), kDecl + "<a b=\"1\" c=\"2\"/>\r\n");
    EXPECT_FALSE(doc.root);
    EXPECT_FALSE(doc.save());  // closed: no path
}

TEST_F(XmlFiles, WideAndNarrowChinesePaths) {
    const auto p = write(u"游戏列表.xml", "<?xml version=\"1.0\"?><gamelist/>");
    xml_document by_wide, by_narrow;
    by_wide.load(wide(p));
    // The narrow overload takes the path as UTF-8 bytes.
    by_narrow.load(std::string_view(reinterpret_cast<const char*>(p.u8string().c_str())));
    for (auto* doc : {&by_wide, &by_narrow}) {
        EXPECT_EQ(doc->status, xml_status_ok);
        EXPECT_EQ(doc->root->name, "gamelist");
        EXPECT_TRUE(doc->save());
    }
    EXPECT_EQ(read(p), kDecl + "<gamelist/>\r\n");
}

// A missing file loads as an ok document with a default root, and the file is created only when
// that document is saved.
TEST_F(XmlFiles, MissingFileGivesDefaultAndSaveCreatesIt) {
    const auto p = dir / "new.xml";
    xml_document doc;
    doc.load(wide(p));
    EXPECT_EQ(doc.status, xml_status_ok);
    EXPECT_EQ(doc.root->name, "root");
    EXPECT_FALSE(std::filesystem::exists(p));
    doc.modified = true;
    doc.load(wide(dir / "other.xml"));  // a load closes, and so saves, the current document
    // The missing-file document is written to its own path in the standard form, and nothing is
    // created for the newly loaded name.
    EXPECT_EQ(read(p), kDecl + "<root/>\r\n");

    xml_document nowhere;
    nowhere.load(wide(dir / "no such folder" / "x.xml"));
    // A path whose folder does not exist still loads, but it cannot be saved.
    EXPECT_FALSE(nowhere.save());

    xml_document odd;  // an unpaired surrogate in the name
    // Names that cannot be converted still leave a usable default root.
    odd.load(wide(dir) + u"/a\xD800.xml");
    odd.load(std::string_view("\xFF\xFE.xml"));
    EXPECT_EQ(odd.root->name, "root");
}

// Without modified set, destruction writes nothing, even after an attribute was added.
TEST_F(XmlFiles, UnmodifiedDocumentIsNotWritten) {
    const std::string original = "<?xml version=\"1.0\"?>\n<a b=\"1\"/>\n";
    const auto p = write(u"keep.xml", original);
    {
        xml_document doc;
        doc.load(wide(p));
        doc.root->get_attr("added", true, "x");
    }
    EXPECT_EQ(read(p), original);
}

// A document that did not load whole must not be written over its file.
TEST_F(XmlFiles, BrokenDocumentsAreNotSavedOverTheirFile) {
    // Each status other than ok makes save refuse and leaves the file untouched through a modified
    // close.
    struct Case { const char* name; std::string content; int status; };
    const Case cases[] = {
        {"no declaration", "<a/>", xml_status_defaulted},
        {"element without end", "<?xml version=\"1.0\"?><a><b/>", xml_status_unclosed},
        {"too deep", "<?xml version=\"1.0\"?>" + repeat("<a>", kMaxDepth + 1) + repeat("</a>", kMaxDepth + 1),
         xml_status_too_deep},
    };
    for (const auto& c : cases) {
        const auto p = write(u"broken.xml", c.content);
        xml_document doc;
        doc.load(wide(p));
        EXPECT_EQ(doc.status, c.status) << c.name;
        EXPECT_FALSE(doc.save()) << c.name;
        doc.modified = true;
        doc.close();
        EXPECT_EQ(read(p), c.content) << c.name;
    }
}

TEST_F(XmlFiles, Utf16FileIsReadAsUtf8AndSavedAsUtf8) {
    const std::u16string body = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<gamelist><game gamename=\"牛牛\"/></gamelist>";
    std::string bytes = "\xFF\xFE";
    // Writes each unit low byte first after the FF FE mark, which gives a UTF-16LE file.
    for (char16_t u : body) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    const auto p = write(u"u16.xml", bytes);
    xml_document doc;
    doc.load(wide(p));
    ASSERT_EQ(doc.status, xml_status_ok);
    // The converted text keeps the byte-order mark, now in UTF-8 form, at the start of the
    // declaration.
    EXPECT_TRUE(doc.decl.text.starts_with("\xEF\xBB\xBF<?xml"));
    EXPECT_EQ(doc.root->children.at(0)->get_attr("gamename")->value, "牛牛");
    EXPECT_TRUE(doc.save());
    // The save writes UTF-8 with kDecl, not the UTF-16 declaration that was read.
    EXPECT_EQ(read(p), kDecl + "<gamelist>\r\n\t<game gamename=\"牛牛\"/>\r\n</gamelist>\r\n");
}
