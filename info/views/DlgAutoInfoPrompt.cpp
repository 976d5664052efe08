/*
 * Receives a pushed notice, decides whether this user may see it, and shows it in a pop-up of
 * which one exists at a time, held in g_prompt. ShowPushedNotice replaces any old pop-up and sends
 * the packet to the new one, where OnCommData filters it. An accepted notice is copied to
 * m_notice, written to the ring file and painted; a refused one may lead to a grade offer and ends
 * the pop-up. A click on the text passes the stored notice to OpenNoticeColumn and then closes the
 * window.
 */
#include "info/views/DlgAutoInfoPrompt.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "comm/LetterEncoding.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "comm/local/InfoServiceParts.h"
#include "core/ControlPaintTools.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoServiceUser.h"
#include "info/views/DlgDownloadAttachFile.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/InfoTreeDisp.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr const char* kSection = "PROMP";
constexpr const char* kSystemInfoProvider = "_系统信息_";
// Used when the file has no LISTCOUNT. AddToPromptRing writes the same figure as text into a new
// file, so the two must change together.
constexpr int kRingCapacity = 20;
// The band at the top by which the pop-up is dragged.
constexpr int kDragBand = 20;

CDlgAutoInfoPrompt* g_prompt = nullptr;

// The file name of a server path without its folder and extension.
CString BareName(CString path)
{
    // With one kind of slash a single search finds the last folder. The folder is cut before the
    // dot is looked for, so a dot in a folder name does no harm: "a.b/news.txt" gives "news". A
    // name such as ".txt" gives an empty string.
    path.Replace('/', '\\');
    const int slash = path.ReverseFind('\\');
    if (slash >= 0)
        path = path.Mid(slash + 1);
    const int dot = path.ReverseFind('.');
    return dot >= 0 ? path.Left(dot) : path;
}

// In the dialog's client coordinates, which stay valid when the pop-up is moved. A missing control
// gives an empty rectangle, which no point hits.
CRect ControlRect(CWnd* dialog, int id)
{
    CRect rect;
    if (CWnd* control = dialog->GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        dialog->ScreenToClient(&rect);
    }
    return rect;
}

}  // namespace

bool AddToPromptRing(const CString& path, const NoticeRecord& notice)
{
    if (path.IsEmpty())
        return false;
    std::error_code error;
    if (!std::filesystem::exists(path.GetString(), error)) {
        if (!ReplaceFileContent(path.GetString(), nullptr, 0))
            return false;
        WriteIniString(kSection, "LISTCOUNT", "20", path);
        WriteIniString(kSection, "LIST", "0", path);
    }
    // With LISTCOUNT 20 and LIST 19 the notice goes to slot 19 and LIST returns to 0, so the next
    // notice overwrites slot 0. A capacity of 0 or less leaves slot 0 as the one in use.
    const int capacity = static_cast<int>(GetPrivateProfileIntA(kSection, "LISTCOUNT", kRingCapacity, path));
    int index = static_cast<int>(GetPrivateProfileIntA(kSection, "LIST", 0, path));
    // A ring edited by hand to a slot outside it starts again at 0.
    if (capacity <= 0 || index < 0 || index >= capacity)
        index = 0;
    CString key;
    key.Format("%d", index);
    // The record is binary and an INI value is text, hence the letter encoding. The slot is
    // written before LIST moves on, so after a failure the next notice tries the same slot.
    if (!WriteIniString(kSection, key, EncodeLettersSigned(notice.data(), notice.size()).c_str(), path))
        return false;
    if (++index >= capacity)
        index = 0;
    CString next;
    next.Format("%d", index);
    // Also false when the slot was written but LIST could not be moved.
    return WriteIniString(kSection, "LIST", next, path) != FALSE;
}

void SplitNoticeTitle(const CString& title, CString& heading, CString& text)
{
    // "[News]Hello" gives "News" and "Hello". "a]b[c]" has its first "]" before the "[", so the
    // heading is empty and the text is "b[c]". "[x" has no "]" and is all text.
    const int open = title.Find('[');
    const int close = title.Find(']');
    heading.Empty();
    if (open >= 0 && close >= 0 && open < close)
        heading = title.Mid(open + 1, close - open - 1);
    text = close >= 0 ? title.Mid(close + 1) : title;
}

// A notice meant for this user whose column his grade does not cover is
// the moment to offer the grade's update: the page frame asks in its
// closing prompt, unless the user said not to be asked again (code 109).
void OfferGradeUpdate(const NoticeRecord& notice)
{
    constexpr WPARAM kGradePromptNotice = 109;
    const InfoServiceUser& user = GetInfoServiceUser();
    const int32_t addressee = NoticeInt(notice, Notice::kAddressee);
    const int32_t infoClass = NoticeInt(notice, Notice::kClass);
    // OnCommData calls this after IsForThisUser has refused the notice. If the addressee does
    // match, the class must have been the reason; class 0 is open to every grade and so never
    // calls for an offer.
    if ((addressee != user.userId && addressee != user.departmentId) || infoClass == 0)
        return;
    CPageFrameBase* frame = GetActivePageFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    CString heading, text;
    SplitNoticeTitle(NoticeText(notice, Notice::kTitle, 64).Trim(), heading, text);
    // The text lives on the heap because the posted message is handled after this function has
    // returned. Posting also lets OnCommData go on to destroy the pop-up without waiting for the
    // user's answer.
    auto message = std::make_unique<CString>(text.Trim() + "\r\n您目前的级别已经不够看该条资讯，是否马上提升你的级别？\r\n");
    // The frame takes the text and frees it; a post that fails leaves it here.
    if (frame->PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kGradePromptNotice,
                           reinterpret_cast<LPARAM>(message.get())))
        message.release();
}

bool OpenNoticeColumn(const NoticeRecord& notice, int mayRead)
{
    // The column's name comes from the server and names folders of the
    // local store: one plain name or nothing.
    const CString name = BareName(NoticeText(notice, Notice::kPath, 75));
    if (name.IsEmpty() || !IsPlainFileName(name))
        return false;
    // The browser may be null; the column is then still entered in the INI file and its titles are
    // still requested.
    CDlgQuenlorDataBrowse* browser = ShowInfoInForumPage(InfoMineSource{}, 2);
    if (browser)
        browser->SetMayRead(mayRead);
    // For the column "abc" the value is "abc\abc;abc\%s". The strings are joined, not formatted,
    // so "%s" is stored as it stands.
    WriteIniString(kSystemInfoProvider, name, name + "\\" + name + ";" + name + "\\%s",
                   GetFolderPath(FOLDER_SETTING) + "InfoTree.ini");
    ShowInfoTitleDownload(name, kSystemInfoProvider, browser);
    return true;
}

BEGIN_MESSAGE_MAP(CDlgAutoInfoPrompt, CPymBaseDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

CDlgAutoInfoPrompt::CDlgAutoInfoPrompt() : CPymBaseDialog(IDD_AUTO_INFO_PROMPT, nullptr) {}

CDlgAutoInfoPrompt* CDlgAutoInfoPrompt::GetInstance(CWnd* parent, BOOL create)
{
    // Without create this is a plain lookup that may return null and changes nothing.
    if (!create)
        return g_prompt;
    if (g_prompt && ::IsWindow(g_prompt->m_hWnd))
        g_prompt->DestroyWindow();
    // Tested again because the old pop-up holds the address of g_prompt through its owner link,
    // and destroying it can change the pointer.
    if (g_prompt)
        return g_prompt;
    auto* prompt = new CDlgAutoInfoPrompt;
    prompt->SetOwnerLink(&g_prompt);
    // Set before Create, so a lookup made while the dialog initialises already finds the pop-up. A
    // failed Create must therefore clear it again before the object is deleted.
    g_prompt = prompt;
    if (!prompt->Create(IDD_AUTO_INFO_PROMPT, parent)) {
        // No window: nothing will delete it.
        g_prompt = nullptr;
        delete prompt;
        return nullptr;
    }
    return g_prompt;
}

BOOL CDlgAutoInfoPrompt::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_back.LoadBitmap(IDB_PROMPT_BACK);
    m_close.LoadBitmap(IDB_PROMPT_CLOSE);
    // The rectangles are read once here; painting, hit tests and the cursor all use them
    // afterwards instead of the controls.
    m_repaintRect = ControlRect(this, IDC_PROMPT_REPAINT);
    m_closeRect = ControlRect(this, IDC_PROMPT_CLOSE);
    m_textRect = ControlRect(this, IDC_PROMPT_TEXT);
    BITMAP info{};
    // The window takes the size of the background picture, or keeps the template's size when that
    // fails to load. This must come before PlaceAtMainWindow, which computes the position from the
    // client size.
    if (m_back.GetSafeHandle() && m_back.GetBitmap(&info))
        SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_font.reset(CreateFontEx("宋体", 14, 0));
    PlaceAtMainWindow();
    // Shown last, when size and place are settled, and without activation, so the user's typing
    // stays in the window he is working in.
    if (!IsWindowVisible())
        AnimatedShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

void CDlgAutoInfoPrompt::PlaceAtMainWindow()
{
    CWnd* frame = AfxGetMainWnd();
    // Without a main window the pop-up stays where it was created.
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    CRect window;
    CRect client;
    frame->GetWindowRect(&window);
    GetClientRect(&client);
    // Its lower right corner 4 pixels left of and 26 above the frame's.
    const int x = window.right + client.left - client.right - 4;
    // With the frame's bottom at 800 and a client height of 100, y is 674 and the pop-up ends at
    // 774.
    const int y = client.top + window.bottom - client.bottom - 26;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CDlgAutoInfoPrompt::IsForThisUser(const NoticeRecord& notice)
{
    const InfoServiceUser& user = GetInfoServiceUser();
    const int32_t addressee = NoticeInt(notice, Notice::kAddressee);
    if (addressee != user.userId && addressee != user.departmentId)
        return false;
    const int32_t infoClass = NoticeInt(notice, Notice::kClass);
    // Class 0 is open to everyone; for the others a result of 0 means that the user's grade covers
    // the class.
    return infoClass == 0 || user.IsClassNotCovered(infoClass) == 0;
}

LRESULT CDlgAutoInfoPrompt::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The length is checked before anything is copied out of the packet, so a partial or short one
    // is ignored and leaves the pop-up as it is.
    if (!event || event->m_nEvent != COMM_EVENT_DATA || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData ||
        event->m_nTotal < kNoticeSize)
        return 0;
    uint16_t type = 0;
    // Copied rather than read through a cast pointer, as the packet buffer need not be aligned for
    // a 16-bit value.
    std::memcpy(&type, event->m_pData, sizeof type);
    if (type != PKT_INFO_PROMPT)
        return 0;
    m_shown = 0;
    NoticeRecord notice{};
    std::memcpy(notice.data(), event->m_pData, notice.size());
    if (!IsForThisUser(notice)) {
        // The offer is made from the local copy before the window goes. Nothing may touch a member
        // after DestroyWindow, since the end of the window can delete the object.
        OfferGradeUpdate(notice);
        DestroyWindow();
        return 0;
    }
    m_shown = 1;
    // Must precede the title test, because NoticeTitle reads m_notice. m_lastTitle is what OnPaint
    // last drew, so a notice repeating that title, upper and lower case alike, is not added to the
    // ring again.
    m_notice = notice;
    if (NoticeTitle().CompareNoCase(m_lastTitle) != 0)
        AddToPromptRing(PromptListPath(), m_notice);
    InfoIndexToOpenNext() = NoticeInt(m_notice, Notice::kSerial);
    Invalidate();
    return 1;
}

CString CDlgAutoInfoPrompt::NoticeTitle() const { return NoticeText(m_notice, Notice::kTitle, 64); }

CString CDlgAutoInfoPrompt::GetHeading() const
{
    CString heading, text;
    SplitNoticeTitle(NoticeTitle().Trim(), heading, text);
    return heading;
}

CString CDlgAutoInfoPrompt::GetText() const
{
    CString heading, text;
    SplitNoticeTitle(NoticeTitle().Trim(), heading, text);
    return text;
}

// Reports the background as erased without drawing; OnPaint fills it itself, which avoids flicker.
BOOL CDlgAutoInfoPrompt::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgAutoInfoPrompt::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    BITMAP info{};
    if (m_back.GetSafeHandle() && m_back.GetBitmap(&info)) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&m_back);
        dc.BitBlt(client.left, client.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
        // From here info holds the size of the close picture instead of the background's.
        if (m_close.GetSafeHandle() && m_close.GetBitmap(&info)) {
            memory.SelectObject(&m_close);
            dc.BitBlt(m_closeRect.left, m_closeRect.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
        }
        // Puts the DC's first bitmap back, so that neither member bitmap is still selected when
        // the memory DC goes.
        memory.SelectObject(old);
    } else {
        dc.FillSolidRect(&client, RGB(255, 255, 225));
    }
    // Kept untrimmed, because OnCommData compares it with the untrimmed title of the next notice.
    m_lastTitle = NoticeTitle();
    CString title = m_lastTitle;
    title.Trim();
    CString heading, text;
    SplitNoticeTitle(title, heading, text);
    CFont* old = m_font ? dc.SelectObject(m_font.get()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    if (!heading.IsEmpty()) {
        CRect line(client.left + 10, client.top + 8, m_repaintRect.left - 5, client.top + 28);
        dc.DrawText(heading, &line, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    }
    CRect body = m_textRect;
    dc.DrawText(text, &body, DT_WORDBREAK | DT_LEFT);
    if (old)
        dc.SelectObject(old);
}

BOOL CDlgAutoInfoPrompt::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The message carries no position, so the cursor is asked for it. Returning TRUE keeps the
    // default handling from replacing the hand.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    if (m_textRect.PtInRect(point)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CPymBaseDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CDlgAutoInfoPrompt::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_textRect.PtInRect(point)) {
        // The column is opened first, while m_notice still exists; after Close the handler returns
        // without using the object. m_shown is 1 once a notice has been accepted, and serves as
        // the permission to read.
        OpenNoticeColumn(m_notice, m_shown);
        Close();
        return;
    }
    if (m_closeRect.PtInRect(point)) {
        Close();
        return;
    }
    if (m_repaintRect.PtInRect(point)) {
        Invalidate();
        return;
    }
    // Tested after the text, close and repaint areas, so those parts of them that lie within the
    // top 20 pixels still react to a click.
    if (point.y < kDragBand) {
        // The pop-up has no caption: its top band drags it.
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
        return;
    }
    CPymBaseDialog::OnLButtonDown(nFlags, point);
}

BOOL CDlgAutoInfoPrompt::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The template's controls lead to the same actions as clicks on their rectangles in
    // OnLButtonDown.
    switch (LOWORD(wParam)) {
    case IDC_PROMPT_REPAINT:
        Invalidate();
        return TRUE;
    case IDC_PROMPT_CLOSE:
        Close();
        return TRUE;
    default:
        return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

// The pop-up is modeless, so Escape must destroy the window; EndDialog would merely hide it.
void CDlgAutoInfoPrompt::OnCancel() { Close(); }

void CDlgAutoInfoPrompt::Close() { DestroyWindow(); }

void ShowPushedNotice(CommEvent* event, int length)
{
    if (!event || !event->m_pData || length < kNoticeSize)
        return;
    // OnInitDialog has already shown the pop-up when the notice reaches it. SendMessage returns
    // after the notice has been handled, so the event need not outlive this call. A refused notice
    // has destroyed the pop-up by then, so prompt must not be used afterwards.
    if (CDlgAutoInfoPrompt* prompt = CDlgAutoInfoPrompt::GetInstance(nullptr, TRUE))
        prompt->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(event));
}
