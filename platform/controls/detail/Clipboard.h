#pragma once
// For use inside the controls layer: plain text on the system clipboard
// (the edit controls' cut, copy and paste).

#include <string>

namespace tidemark::controls::detail {

void SetClipboardText(const std::string& text);
std::string GetClipboardText();

}  // namespace tidemark::controls::detail
