// Dialog items by id: texts, numbers, check marks.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/controls/WinDialogs.h"

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item ? ::SetWindowTextA(item, text) : FALSE;
}

// A missing item still yields an empty string when the buffer has room, so the caller can read it
// regardless of the result.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND item = ::GetDlgItem(dialog, id);
    if (!item) {
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(::GetWindowTextA(item, text, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295"
    // otherwise.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

// Returns 0 on failure, so only the translated flag tells a failure from a real 0. A signed result
// comes back as its bits: "-5" returns 4294967291, which the caller casts to int.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return 0;
    const int length = ::GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // Makes room for the terminator, then trims the string to the characters really copied.
    text.resize(static_cast<size_t>(::GetWindowTextA(item, text.data(), length + 1)));
    // Blanks around the number are allowed; anything else is not a number.
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    const std::string number = text.substr(first, last - first + 1);
    if (!isSigned && number[0] == '-')
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(number.c_str(), &end, 10);
    // The whole trimmed text must be consumed: " 42 " passes, while "12a" stops at the "a" and
    // fails.
    if (errno == ERANGE || !end || *end || end == number.c_str())
        return 0;
    // The 64-bit value makes the 32-bit range test possible: unsigned 4294967295 passes and
    // 4294967296 fails.
    if (isSigned ? (value < INT_MIN || value > INT_MAX) : (value < 0 || value > static_cast<long long>(UINT_MAX)))
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    ::SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing item reads the same as an unchecked one.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(::SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    // Ids without a control are skipped, and a checkId outside the range clears the whole group.
    for (int id = firstId; id <= lastId; ++id)
        if (HWND item = ::GetDlgItem(dialog, id))
            ::SendMessageA(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item ? ::SendMessageA(item, message, wParam, lParam) : 0;
}
