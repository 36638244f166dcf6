// The system's XML documents (the game list, the updater's check lists): the
// whole tree in memory, texts as the narrow bytes of the file (UTF-8 after a
// UTF-16 file is loaded), names, values and texts kept in their escaped form.
// Saving writes tab indentation, CR LF line ends and the standard UTF-8
// declaration.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Entity codecs. Escaping leaves "&#" alone, so character references pass
// through. Unescaping decodes the five named entities and decimal or hex
// character references (written as UTF-8; a reference to no valid character,
// such as "&#0;", becomes U+FFFD); any other ampersand stays.
std::string xml_escape(std::string_view text);
std::string xml_unescape(std::string_view text);

// Deepest element nesting a document may have.
inline constexpr std::size_t kMaxDepth = 256;

// Result of the last load.
enum xml_status : int {
    xml_status_ok = 0,
    xml_status_defaulted = 1,   // no declaration or no element: a default stands in
    xml_status_unclosed = 2,    // an element has no end
    xml_status_too_deep = 3,    // elements nested deeper than kMaxDepth
};

class xml_node;

// A comment, text part or CDATA section, with its place among the element's
// children: the number of child elements before it.
struct xml_item {
    std::string text;
    std::size_t position = 0;
};

struct xml_attr {
    std::string name;   // escaped, trailing blanks removed
    std::string value;  // escaped
    xml_node* owner = nullptr;

    // The unescaped value's leading decimal number (0 when none), clamped to int.
    int to_int() const;
};

class xml_node {
public:
    xml_node() = default;
    xml_node(const xml_node&) = delete;
    xml_node& operator=(const xml_node&) = delete;

    std::string name;  // escaped, as in the file
    xml_node* parent = nullptr;
    std::vector<std::unique_ptr<xml_node>> children;
    std::vector<std::unique_ptr<xml_attr>> attributes;
    std::vector<xml_item> comments;
    std::vector<xml_item> texts;  // character data, trimmed
    std::vector<xml_item> cdata;

    // The first attribute whose unescaped name equals `name`; when there is
    // none and `create` is set, a new one with that name and the default
    // value (both escaped) is appended. Does not mark the document modified.
    xml_attr* get_attr(std::string_view name, bool create = false, std::string_view default_text = {});

    // Destroys the children, last to first.
    void free_children();
};

struct xml_decl {
    struct comment {
        std::string text;
        bool after_root = false;
    };
    std::string text;
    std::vector<comment> comments;  // outside the root element
};

class xml_document {
public:
    xml_document() = default;
    xml_document(const xml_document&) = delete;
    xml_document& operator=(const xml_document&) = delete;
    ~xml_document();

    // Loads the file; never fails. An unreadable file gives the standard
    // declaration and an empty "root" element, keeping the path so that a
    // save creates the file. The current document is closed first.
    void load(std::string_view utf8_path);
    void load(std::u16string_view path);
    // Loads as if `content` were a file's bytes; the document has no path.
    void load_from_memory(std::string_view content);

    // Writes the document to its path; false when it has none or the file
    // cannot be written.
    bool save();
    // Saves when modified, then frees the tree, the declaration and the path.
    void close();

    // The bytes save writes.
    std::string serialize() const;

    int status = xml_status_ok;
    std::optional<std::filesystem::path> path;
    xml_decl decl;
    std::unique_ptr<xml_node> root;
    bool modified = false;  // set by the caller after a change

private:
    void load_path(std::filesystem::path p);
    void parse(std::string_view content);
};

}  // namespace xml
