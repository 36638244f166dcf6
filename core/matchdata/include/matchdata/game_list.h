// The installed games (LobbyDate\gamelist.xml) and the rank titles of each
// game (resource\Rank\Rank<id>.ini).
#pragma once

#include "matchdata/records.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace xml {
class xml_document;
}

namespace matchdata {

// The games of a loaded list, in document order. Missing attributes are
// added with their defaults and the document is then marked modified. An
// engine name that is not a plain folder name is dropped (empty).
std::vector<GameInfo> ReadGameList(xml::xml_document& doc);
// Loads the file, reads it, writes it back when attributes were added.
std::vector<GameInfo> LoadGameList(const std::filesystem::path& file);

// A name that can only name one folder or file inside another: not empty,
// at most 64 characters, no separators, drive marks, wildcards or control
// characters, not "." or "..", no trailing dot or blank, no device name.
bool IsPlainFolderName(std::u16string_view name);

// The steps of a rank file's bytes (ANSI code page text, one step a line).
std::vector<RankStep> ParseRankFile(std::string_view bytes);
// The file's steps; empty when it cannot be read.
std::vector<RankStep> LoadRankFile(const std::filesystem::path& file);

}  // namespace matchdata
