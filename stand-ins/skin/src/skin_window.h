// The kit's hold on real windows: subclassing, painting each kind of
// window from its item, and following rows as lists change.
#pragma once

#include <windows.h>

#include <string>

namespace skin {

// Subclasses the window (once) and sets it up for its kind. Called with the
// kit's state already attached.
bool InstallSkin(HWND window, int kind, const std::wstring& item, int flag);
// Takes the kit's window procedure away again (same thread only).
void RemoveSkin(HWND window);
// Skins the direct children of a dialog that carry no item of their own,
// except those with the opt-out property.
void SkinChildren(HWND dialog);
// Repaints the window (and, for the window itself, its children).
void Redraw(HWND window, bool children);
// The skinned client rectangle of a window the kit draws.
bool SkinClientRect(HWND window, RECT& rect);

}  // namespace skin
