/*
 * Puts a browser window where a dialog's static stood and turns links that start with "app:" into
 * calls of OnAppCmd, cancelling the load. Two free functions convert between UTF-16 and 7-bit
 * text. Both use their counts in two directions, as limits on entry and as amounts read and
 * written on return, so a caller must set them again before each call.
 */
#include "web/HtmlCtrl.h"

#include <cstdio>
#include <cstring>

BEGIN_MESSAGE_MAP(CHtmlCtrl, CHtmlView)
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CHtmlCtrl::CreateFromStatic(UINT nID, CWnd* pParent)
{
    CWnd* place = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (!place)
        return FALSE;
    CRect rect;
    // The rectangle has to be read before the static is destroyed; after that its id is free for
    // the browser.
    place->GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    place->DestroyWindow();
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID, nullptr);
}

void CHtmlCtrl::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                  CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    CHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    const char* url = lpszURL ? lpszURL : "";
    if (std::strlen(url) >= 4 && CString(url).Left(4).CompareNoCase("app:") == 0) {
        if (pbCancel)
            *pbCancel = TRUE;
        // For "app:close" this passes "close", a pointer into the caller's string and not a copy.
        OnAppCmd(url + 4);
    }
}

void CHtmlCtrl::OnDestroy()
{
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        // Cleared so that the same reference is not released twice.
        m_pBrowserApp = nullptr;
    }
    CWnd::OnDestroy();
}

int CHtmlCtrl::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // A control on a dialog: no frame to activate.
    return static_cast<int>(CWnd::DefWindowProc(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(pDesktopWnd),
                                                MAKELPARAM(nHitTest, message)));
}

// ---------------------------------------------------------------------------
// Character references

namespace {

constexpr size_t kReferenceBytes = 8;  // "&#xHHHH;"

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // A character that is no hex digit counts as 0, since IsReference checks only the fixed
    // characters: "&#x4G2D;" gives 0x402D.
    return 0;
}

bool IsReference(const char* p) { return p[0] == '&' && p[1] == '#' && p[2] == 'x' && p[7] == ';'; }

}  // namespace

void EncodeCharRefs(const char16_t* source, size_t* units, char* out, size_t* bytes)
{
    const size_t limit = units ? *units : 0;
    const size_t capacity = bytes ? *bytes : 0;
    size_t read = 0;
    size_t written = 0;
    size_t budget = kReferenceBytes;
    // budget stays equal to written + 8, so passing the test leaves room for a whole reference and
    // the zero. With capacity 9 one reference fits: 8 < 9 lets it in, 16 stops the loop and the
    // zero goes to out[8].
    while (source && out && read < limit && budget < capacity && source[read] != 0) {
        const char16_t unit = source[read++];
        if (unit <= 126) {
            out[written++] = static_cast<char>(unit);
            budget += 1;
        } else {
            char reference[kReferenceBytes + 1];
            std::snprintf(reference, sizeof reference, "&#x%04X;", static_cast<unsigned>(unit));
            std::memcpy(out + written, reference, kReferenceBytes);
            written += kReferenceBytes;
            budget += kReferenceBytes;
        }
    }
    if (out && capacity > 0)
        out[written] = '\0';
    if (units)
        *units = read;
    if (bytes)
        *bytes = written;
}

void DecodeCharRefs(const char* source, size_t* bytes, char16_t* out, size_t* units)
{
    const size_t length = bytes ? *bytes : 0;
    const size_t capacity = units ? *units : 0;
    // The terminating zero needs a unit of its own: a full output never
    // writes past its end.
    const size_t room = capacity > 0 ? capacity - 1 : 0;
    size_t pos = 0;
    size_t written = 0;
    if (source && out && length > kReferenceBytes) {
        // At least nine bytes must remain, so IsReference and the digit loop stay inside the
        // source.
        while (pos + kReferenceBytes < length && written < room && source[pos] != 0) {
            if (IsReference(source + pos)) {
                unsigned value = 0;
                // For the digits "4E2D" value runs through 4, 78, 1250 and 20013.
                for (size_t i = 3; i < 7; ++i)
                    value = value * 16 + static_cast<unsigned>(HexValue(source[pos + i]));
                out[written++] = static_cast<char16_t>(value);
                pos += kReferenceBytes;
            } else {
                // Bytes from 0x80 up are sign-extended: 0xE9 becomes 0xFFE9.
                out[written++] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(source[pos])));
                ++pos;
            }
        }
    }
    while (source && out && pos < length && written < room) {
        out[written++] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(source[pos])));
        ++pos;
    }
    if (out && capacity > 0)
        out[written] = 0;
    if (bytes)
        *bytes = pos;
    if (units)
        *units = written;
}
