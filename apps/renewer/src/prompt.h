// What the updater asks and tells the user: message boxes with the title
// "更新" and the error icon. Tests answer through their own prompt.
#pragma once

#include <string>

namespace renewer {

class Prompt {
public:
    virtual ~Prompt() = default;
    // An OK box.
    virtual void ShowError(const std::wstring& text) = 0;
    // A Yes/No box; true for Yes.
    virtual bool AskYesNo(const std::wstring& text) = 0;
};

// The message boxes themselves.
class MessageBoxPrompt final : public Prompt {
public:
    void ShowError(const std::wstring& text) override;
    bool AskYesNo(const std::wstring& text) override;
};

}  // namespace renewer
