// Any text loads into a bounded tree that saves and reloads.
#include "xml/xml_document.h"

#include <cstdlib>

namespace {

// Checks each node's depth against the load limit, that every attribute is found again by its
// unescaped name and that every child points back to its parent.
void walk(xml::xml_node& node, std::size_t depth) {
    if (depth > xml::kMaxDepth) std::abort();
    (void)xml::xml_unescape(node.name);
    for (const auto& a : node.attributes) {
        (void)a->to_int();
        if (node.get_attr(xml::xml_unescape(a->name)) == nullptr) std::abort();
    }
    for (const auto& child : node.children) {
        if (child->parent != &node) std::abort();
        walk(*child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    xml::xml_document doc;
    doc.load_from_memory(std::string_view(reinterpret_cast<const char*>(data), size));
    // Any input must load with a status in the declared range and a root, and its saved form must
    // reload with one.
    if (doc.status < xml::xml_status_ok || doc.status > xml::xml_status_too_deep || !doc.root) std::abort();
    walk(*doc.root, 1);
    xml::xml_document again;
    again.load_from_memory(doc.serialize());
    if (!again.root) std::abort();
    return 0;
}
