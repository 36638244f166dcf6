// Any bytes as a game list and as a rank file: a result, never a crash, and
// every engine name kept is a plain folder name.
#include "matchdata/game_list.h"
#include "xml/xml_document.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xml::xml_document doc;
    doc.load_from_memory(bytes);
    for (const matchdata::GameInfo& g : matchdata::ReadGameList(doc)) {
        if (!g.engName.empty() && !matchdata::IsPlainFolderName(g.engName)) std::abort();
    }
    (void)doc.serialize();
    (void)matchdata::ParseRankFile(bytes);
    return 0;
}
