// The list of every message class. A group of classes joins by adding its
// entries function here.
#include "protocol/registry.h"

#include <vector>

namespace protocol {

std::span<const MessageEntry> LobbyMessageEntries();  // lobby_messages.cpp
std::span<const MessageEntry> TableMessageEntries();  // table_messages.cpp
std::span<const MessageEntry> GameMessageEntries();   // game_messages.cpp
std::span<const MessageEntry> TaskMessageEntries();   // task_messages.cpp

std::span<const MessageEntry> AllMessages() {
    static const std::vector<MessageEntry> all = [] {
        std::vector<MessageEntry> v;
        for (std::span<const MessageEntry> group : {
                 LobbyMessageEntries(),
                 TableMessageEntries(),
                 GameMessageEntries(),
                 TaskMessageEntries(),
             }) {
            v.insert(v.end(), group.begin(), group.end());
        }
        return v;
    }();
    return all;
}

}  // namespace protocol
