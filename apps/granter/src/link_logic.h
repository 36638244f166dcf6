// Rules of the lobby link that need no window: the exchange-record address,
// the hide-all memory and the net-type value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// RFC 3986 unreserved characters stay; every other UTF-8 byte becomes %XX.
std::wstring PercentEncode(std::wstring_view value);

// UrlJump?userid=..&token=..&pwd=..&flag=1&gourl=.. with every value
// percent-encoded; empty when UrlJump is not an http or https address.
std::wstring ExchangeRecordAddress(const std::wstring& urlJump, std::int64_t userId, std::int32_t token,
                                   const std::wstring& proof, const std::wstring& exchangeRecordUrl);

// UrlJump as read: blank or empty becomes "about:blank".
std::wstring NormalizeUrlJump(const std::wstring& value);

// WISH_CD_HIDE_ALL: action 0 forgets and hides the visible windows of
// indices 0 to 4, remembering them; action 5 shows exactly those again.
class HideAllMemory {
public:
    // visible(i) says whether window i shows; hide/show change it.
    template <class Visible, class Change>
    void Apply(std::uint32_t action, Visible visible, Change show) {
        if (action == 0) {
            hidden_.clear();
            for (int i = 0; i < 5; ++i)
                if (visible(i)) {
                    show(i, false);
                    hidden_.push_back(i);
                }
        } else if (action == 5) {
            for (int i : hidden_) show(i, true);
            hidden_.clear();
        }
    }
    const std::vector<int>& Hidden() const { return hidden_; }

private:
    std::vector<int> hidden_;
};

// Whether a sender may send this code: code 3 only from the window the
// program was docked into (naming itself), later codes only from the known
// lobby window, codes of the program's own direction from no one.
bool LinkSenderAllowed(std::uint32_t code, std::uintptr_t sender, std::uintptr_t dockParent,
                       std::uintptr_t knownLobby, std::uintptr_t namedLobby);
