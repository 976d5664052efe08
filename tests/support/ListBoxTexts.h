#pragma once
// The lines of a list box, read through its messages as a user's program
// would read them.

#include <string>
#include <vector>

#include "platform/controls/WinControls.h"
#include "platform/window/WinUser.h"

namespace testing_support {

inline std::vector<std::string> ListBoxTexts(HWND list)
{
    std::vector<std::string> texts;
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::char_traits<char>::length(text.c_str()));
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace testing_support
