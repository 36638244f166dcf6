/*
 * Reads an XML file or buffer into an xml_node tree and writes it back. Loading goes through
 * read_file, as_utf8 and declaration_length, then one pass in parse that tracks the open elements
 * through their parent links, attaches texts, comments and CDATA to the current element with the
 * count of children seen so far, and picks the root among the top-level elements. serialize always
 * emits the standard declaration, the outer comments before and after the root, and the tree
 * through write_node. save writes that output to path; close saves first when modified, and parse
 * drops the path after any load that did not end ok, so such a document is not saved over its
 * file.
 */
#include "xml/xml_document.h"

#include "text/ansi.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace xml {
namespace {

constexpr std::string_view kStandardDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Empty element named root, used when a load finds no usable element.
std::unique_ptr<xml_node> default_root() {
    auto root = std::make_unique<xml_node>();
    root->name = "root";
    return root;
}

// Paths are built without the standard library's conversions, which throw
// on unpaired surrogates; Windows takes the UTF-16 units as they are.
std::filesystem::path to_path(std::u16string_view p) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(p.begin(), p.end()));
#else
    return std::filesystem::path(text::to_utf8(p));
#endif
}

// Reads the whole file as raw bytes; a file that cannot be opened or a failed read gives nullopt,
// which load_path treats like a missing file.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return data;
}

// A file that starts with FF FE is UTF-16LE; it becomes UTF-8, its byte-order
// mark included.
std::string as_utf8(std::string data) {
    // Without the FF FE mark the bytes are returned unchanged, whatever their encoding.
    if (data.size() < 2 || data[0] != '\xFF' || data[1] != '\xFE') return data;
    // An odd final byte is dropped.
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(std::uint8_t(data[2 * i]) | std::uint8_t(data[2 * i + 1]) << 8);
    return text::to_utf8(units);
}

// Length of the declaration at the start of the text: "<?xml" after an
// optional byte-order mark and blanks, ended by the first ">" of that
// construct, which must follow "?". 0 when there is none.
std::size_t declaration_length(std::string_view s) {
    // Example: <?xml version="1.0"?> gives 21, while <?xml-stylesheet ...?> gives 0 because '-'
    // follows <?xml.
    std::size_t p = s.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (p < s.size() && is_blank(s[p])) ++p;
    // The p + 5 check keeps s[p + 5] in range.
    if (!s.substr(p).starts_with("<?xml") || p + 5 >= s.size() || !(is_blank(s[p + 5]) || s[p + 5] == '?'))
        return 0;
    const std::size_t gt = s.find('>', p);
    // gt is at least p + 5, so gt - 1 is in range; a declaration whose first '>' does not follow
    // '?' counts as none.
    return gt != std::string_view::npos && s[gt - 1] == '?' ? gt + 1 : 0;
}

// The ">" that ends a start tag beginning at `from`; quotation marks hide ">".
std::size_t tag_end(std::string_view s, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (s[i] == '>' && !quoted) return i;
    }
    return std::string_view::npos;
}

// Name and attributes of a start tag (the text between "<" and ">").
void parse_tag(xml_node& node, std::string_view tag) {
    std::size_t i = 0;
    for (; i < tag.size(); ++i) {
        const char c = tag[i];
        if (is_blank(c) || c == '"' || c == '/' || c == '>') break;
        if (c != '<') node.name += c;
    }
    for (;;) {
        while (i < tag.size() && is_blank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '>' || tag[i] == '/') return;
        const std::size_t eq = tag.find('=', i);
        if (eq == std::string_view::npos) return;
        const std::size_t open = tag.find('"', eq + 1);
        if (open == std::string_view::npos) return;
        const std::size_t close = tag.find('"', open + 1);
        if (close == std::string_view::npos) return;
        auto attr = std::make_unique<xml_attr>();
        attr->name = std::string(trim(tag.substr(i, eq - i)));
        attr->value = std::string(tag.substr(open + 1, close - open - 1));
        attr->owner = &node;
        node.attributes.push_back(std::move(attr));
        i = close + 1;
    }
}

// Text of a "<!--" or "<?" construct from `lt` to its closing ">" at `gt`:
// from its fifth character to two characters before the ">".
std::string comment_text(std::string_view s, std::size_t lt, std::size_t gt) {
    // For <!--x--> at lt 0 the caller passes gt 7, giving substr(4, 1), which is x; shorter
    // constructs give empty text.
    return gt >= lt + 6 ? std::string(s.substr(lt + 4, gt - 2 - (lt + 4))) : std::string();
}

void write_item(std::string& out, std::size_t depth, std::string_view open, const xml_item& item,
                std::string_view close) {
    out.append(depth, '\t');
    out += open;
    out += item.text;
    out += close;
    out += kCrLf;
}

// Writes the start tag with its attributes in stored order, then either "/>" when the element has
// no children, texts, comments or CDATA, or its content one tab deeper and an end tag.
void write_node(std::string& out, const xml_node& node, std::size_t depth) {
    out.append(depth, '\t');
    out += '<';
    out += node.name;
    for (const auto& a : node.attributes) {
        out += ' ';
        out += a->name;
        out += "=\"";
        out += a->value;
        out += '"';
    }
    if (node.children.empty() && node.texts.empty() && node.comments.empty() && node.cdata.empty()) {
        out += "/>";
        out += kCrLf;
        return;
    }
    out += '>';
    out += kCrLf;
    std::size_t next_comment = 0, next_text = 0, next_cdata = 0;
    auto write_until = [&](const std::vector<xml_item>& items, std::size_t& next, std::size_t position,
                           std::string_view open, std::string_view close) {
        // Writes each item of one kind whose position is at most the given child index and
        // advances next, so an item with position 2 comes out just before child 2.
        for (; next < items.size() && items[next].position <= position; ++next)
            write_item(out, depth + 1, open, items[next], close);
    };
    // A position larger than any recorded one, flushing whatever follows the last child.
    const std::size_t all = std::size_t(-1);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        write_until(node.comments, next_comment, i, "<!--", "-->");
        write_until(node.texts, next_text, i, "", "");
        write_until(node.cdata, next_cdata, i, "<![CDATA[", "]]>");
        write_node(out, *node.children[i], depth + 1);
    }
    // Items at one place come out as comments, texts, CDATA before a child, but as comments,
    // CDATA, texts after the last one, whatever their order in the file.
    write_until(node.comments, next_comment, all, "<!--", "-->");
    write_until(node.cdata, next_cdata, all, "<![CDATA[", "]]>");
    write_until(node.texts, next_text, all, "", "");
    out.append(depth, '\t');
    out += "</";
    out += node.name;
    out += '>';
    out += kCrLf;
}

}  // namespace

// Stored names are escaped, so each is unescaped before comparing with the plain name; among
// duplicates the first wins.
xml_attr* xml_node::get_attr(std::string_view name, bool create, std::string_view default_text) {
    for (const auto& a : attributes) {
        if (xml_unescape(a->name) == name) return a.get();
    }
    if (!create) return nullptr;
    auto attr = std::make_unique<xml_attr>();
    attr->name = xml_escape(name);
    attr->value = xml_escape(default_text);
    attr->owner = this;
    attributes.push_back(std::move(attr));
    return attributes.back().get();
}

// Popping from the back destroys the children last to first, each taking its own subtree with it.
void xml_node::free_children() {
    while (!children.empty()) children.pop_back();
}

// Closing on destruction saves a modified document to its path.
xml_document::~xml_document() { close(); }

void xml_document::load(std::string_view utf8_path) { load_path(to_path(text::from_utf8(utf8_path))); }

void xml_document::load(std::u16string_view path) { load_path(to_path(path)); }

void xml_document::load_path(std::filesystem::path p) {
    // close may save the previous document to its own path before the new path is set.
    close();
    status = xml_status_ok;
    path = std::move(p);
    const auto content = read_file(*path);
    // An unreadable file keeps status ok and its path, with the standard declaration without a BOM
    // and an empty root, so a later save creates the file.
    if (!content) {
        decl.text = kStandardDecl;
        root = default_root();
        return;
    }
    parse(*content);
}

void xml_document::load_from_memory(std::string_view content) {
    // close clears path, so a document loaded from memory cannot be saved until a path is set.
    close();
    status = xml_status_ok;
    parse(content);
}

// One pass over the text with the open elements as a stack. An element with
// content ends at the next end tag of its level (the end tag's name is not
// compared); a top-level element without its end is dropped.
void xml_document::parse(std::string_view content) {
    // Works on a converted copy; a UTF-16LE input keeps its mark as the UTF-8 BOM, which
    // declaration_length skips.
    const std::string data = as_utf8(std::string(content));
    std::string_view s = data;
    if (const std::size_t n = declaration_length(s)) {
        decl.text = std::string(s.substr(0, n));
        s.remove_prefix(n);
    } else {
        // Without a declaration the default text gets a BOM and the status becomes defaulted,
        // which the final max keeps even when the body parses.
        decl.text = std::string(kUtf8Bom) + std::string(kStandardDecl);
        status = xml_status_defaulted;
    }

    // open_top owns the top-level element being built, last_with_content the latest completed
    // top-level element with content, and first_empty the first self-closed top-level element.
    std::unique_ptr<xml_node> open_top, last_with_content, first_empty;
    xml_node* current = nullptr;
    std::size_t depth = 0;
    bool element_seen = false;
    bool unfinished_tag = false;
    int result = xml_status_ok;
    constexpr auto npos = std::string_view::npos;

    std::size_t pos = 0;
    for (;;) {
        const std::size_t lt = s.find('<', pos);
        if (current) {
            // Trimmed text between tags goes to the open element; text outside every element is
            // dropped.
            const std::string_view between = trim(s.substr(pos, (lt == npos ? s.size() : lt) - pos));
            if (!between.empty()) current->texts.push_back({std::string(between), current->children.size()});
        }
        if (lt == npos) break;
        const std::string_view rest = s.substr(lt);

        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = s.find("]]>", lt + 9);
            // An unterminated CDATA section ends the scan; if an element is open the document
            // counts as unclosed.
            if (end == npos) break;
            if (current) current->cdata.push_back({std::string(s.substr(lt + 9, end - lt - 9)), current->children.size()});
            pos = end + 3;
            continue;
        }
        if (rest.starts_with("<!--") || rest.starts_with("<?")) {
            const bool dashes = rest[1] == '!';
            // A comment ends at -->, while a construct starting with <? ends at its first '>'.
            std::size_t gt = dashes ? s.find("-->", lt + 2) : s.find('>', lt + 2);
            if (gt == npos) break;
            if (dashes) gt += 2;
            std::string text = comment_text(s, lt, gt);
            if (current) current->comments.push_back({std::move(text), current->children.size()});
            else decl.comments.push_back({std::move(text), element_seen});
            pos = gt + 1;
            continue;
        }
        if (rest.starts_with("</")) {
            const std::size_t gt = s.find('>', lt + 2);
            if (gt == npos) break;
            pos = gt + 1;
            // End tags pop the current element without comparing names; one outside every element
            // is skipped.
            if (current) {
                current = current->parent;
                --depth;
                if (!current) {
                    // A later complete top-level element replaces an earlier one.
                    last_with_content = std::move(open_top);
                    element_seen = true;
                }
            }
            continue;
        }

        const std::size_t gt = tag_end(s, lt + 1);
        if (gt == npos) {
            unfinished_tag = true;
            break;
        }
        // Refusing a 257th level stops the scan; the open top element is then dropped below and
        // the status becomes too_deep.
        if (depth + 1 > kMaxDepth) {
            result = xml_status_too_deep;
            break;
        }
        auto node = std::make_unique<xml_node>();
        parse_tag(*node, s.substr(lt + 1, gt - lt - 1));
        // <a/> has '/' before '>', so it opens no level.
        const bool empty = gt > lt + 1 && s[gt - 1] == '/';
        pos = gt + 1;
        if (current) {
            node->parent = current;
            current->children.push_back(std::move(node));
            if (!empty) {
                current = current->children.back().get();
                ++depth;
            }
        } else if (empty) {
            element_seen = true;
            // Only the first self-closed top-level element is kept, and it is used only when no
            // element with content completed.
            if (!first_empty) first_empty = std::move(node);
        } else {
            open_top = std::move(node);
            current = open_top.get();
            depth = 1;
        }
    }
    // An element left open or a start tag without '>' discards the whole open top-level element;
    // the status is unclosed unless too_deep was already set.
    if (current || unfinished_tag) {
        if (result == xml_status_ok) result = xml_status_unclosed;
        open_top.reset();
    }

    root = last_with_content ? std::move(last_with_content) : std::move(first_empty);
    if (!root) {
        root = default_root();
        if (result == xml_status_ok) result = xml_status_defaulted;
    }
    // The statuses rise from ok to too_deep, so max keeps the worse of the declaration and body
    // results.
    status = std::max(status, result);
    // A document that did not load whole is not written back over its file.
    if (status != xml_status_ok) path.reset();
}

std::string xml_document::serialize() const {
    // decl.text is not written; every save uses the standard declaration.
    std::string out(kStandardDecl);
    out += kCrLf;
    // The first pass writes the comments marked before the root, the second the root and then the
    // comments after it.
    for (bool after : {false, true}) {
        if (after && root) write_node(out, *root, 0);
        for (const auto& c : decl.comments) {
            if (c.after_root != after) continue;
            out += "<!--";
            out += c.text;
            out += "-->";
            out += kCrLf;
        }
    }
    return out;
}

bool xml_document::save() {
    if (!path) return false;
    decl.text = kStandardDecl;
    const std::string out = serialize();
    // Truncates the existing file; a failed open leaves it alone and returns false.
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(out.data(), std::streamsize(out.size()));
    file.close();
    return !file.fail();
}

void xml_document::close() {
    // The result of save is ignored; the tree is freed either way.
    if (modified) save();
    modified = false;
    root.reset();
    decl = {};
    path.reset();
}

}  // namespace xml
