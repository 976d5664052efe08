#include "controls/ChatRichEd.h"

#include <cstdio>
#include <cstring>

#include "core/DateValues.h"
#include "platform/base/Library.h"
#include "platform/frame/Shell.h"
#include "platform/window/WaitCursor.h"

IMPLEMENT_DYNAMIC(CChatRichEd, CRichEditCtrl)

BEGIN_MESSAGE_MAP(CChatRichEd, CRichEditCtrl)
    ON_NOTIFY_REFLECT(EN_LINK, OnLink)
END_MESSAGE_MAP()

namespace {

// The rich edit library, loaded by the first log so the owning dialog's
// template can make "RichEdit20A" controls; freed at exit.
class RichEditLibrary {
public:
    void Ensure()
    {
        if (!m_module)
            m_module = ::LoadLibraryA("RICHED20.DLL");  // a failure shows when the dialog is made
    }
    ~RichEditLibrary()
    {
        if (m_module)
            ::FreeLibrary(m_module);
    }

private:
    HMODULE m_module = nullptr;
};

RichEditLibrary& Library()
{
    static RichEditLibrary library;
    return library;
}

// Size, colour, face, offset, character set, bold, italic, underline,
// strike-out and link: everything but the protected bit.
constexpr DWORD kLineFormatMask = 0xF800002Fu;

// Room for the bounded log and a long line on top.
constexpr LPARAM kLogLimit = 4 * 1024 * 1024;

}  // namespace

CChatRichEd::CChatRichEd()
{
    Library().Ensure();
    m_lineFormat.cbSize = sizeof(CHARFORMAT);
    m_lineFormat.dwMask = kLineFormatMask;
    m_lineFormat.dwEffects = 0;
    m_lineFormat.yHeight = 200;
    m_lineFormat.yOffset = 0;
    m_lineFormat.crTextColor = RGB(0, 0, 0);
    m_lineFormat.bCharSet = 134;  // GB2312
    m_lineFormat.bPitchAndFamily = 0x31;  // fixed pitch, modern family
    std::strncpy(m_lineFormat.szFaceName, "宋体", sizeof m_lineFormat.szFaceName - 1);
}

CChatRichEd::~CChatRichEd() = default;

long CChatRichEd::TextLength() const { return GetTextLengthEx(GTL_NUMCHARS); }

void CChatRichEd::AddLine(const char* text, COLORREF colour)
{
    if (!m_hWnd)
        return;
    CString line;
    if (m_timeStamp) {
        const int32_t now = GetNowHHMMSS();
        line.Format("%02d:%02d:%02d %s", now / 10000, now / 100 % 100, now % 100, text ? text : "");
    } else {
        line.Format("%s", text ? text : "");
    }
    // The control's default limit (32767) would stop the log long before
    // its own bound.
    if (SendMessage(EM_GETLIMITTEXT) < kLogLimit)
        SendMessage(EM_EXLIMITTEXT, 0, kLogLimit);
    const long oldLength = TextLength();
    HWND focus = ::GetFocus();
    SendMessage(EM_HIDESELECTION, 1, 1);
    SetSel(oldLength, oldLength);
    CHARFORMAT format = m_lineFormat;
    format.dwEffects &= ~CFE_AUTOCOLOR;
    format.dwMask = CFM_COLOR;
    format.crTextColor = colour;
    SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.GetString()));
    const long newLength = TextLength();
    SetSel(newLength, newLength);
    if (oldLength > kTrimAbove) {
        SetSel(0, kTrimCount);
        SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        SetSel(oldLength, oldLength);
    }
    SendMessage(EM_HIDESELECTION, 0, 1);
    SendMessage(EM_SCROLLCARET);
    if (focus && focus != m_hWnd && ::IsWindow(focus))
        ::SetFocus(focus);
}

void CChatRichEd::Clear()
{
    if (!m_hWnd)
        return;
    SetSel(0, GetWindowTextLength());
    SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

void CChatRichEd::OpenLink(const CString& link)
{
    ::ShellExecuteA(m_hWnd, "open", link.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CChatRichEd::OnLink(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* link = reinterpret_cast<ENLINK*>(header);
    if (link->msg == WM_LBUTTONDOWN) {
        CHARRANGE saved{};
        SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
        CHARRANGE range = link->chrg;
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        const CString text = GetSelText();
        SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
        CWaitCursor wait;
        OpenLink(text);
        *result = 1;
    } else if (link->msg == WM_LBUTTONUP) {
        *result = 1;  // the release of a followed link is swallowed
    }
}
