/*
 * Shows the updater's errors and yes/no questions in message boxes with no owner, all with one
 * title and an error icon, brought to the foreground.
 */
#include "prompt.h"

#include <windows.h>

namespace renewer {
namespace {
constexpr wchar_t kTitle[] = L"更新";
}

void MessageBoxPrompt::ShowError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

bool MessageBoxPrompt::AskYesNo(const std::wstring& text) {
    return MessageBoxW(nullptr, text.c_str(), kTitle, MB_YESNO | MB_ICONERROR | MB_SETFOREGROUND) == IDYES;
}

}  // namespace renewer
