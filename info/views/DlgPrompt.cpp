/*
 * Shows one notice in a modeless window sized to its text, or as a web page that fills the window.
 * SetNoticeText sorts the text into one of three kinds and passes it to ShowPlainText or
 * ShowInBrowser; an HTML notice goes through a file on disk first. The browser pane is made when
 * first needed and kept in m_pBrowser, and from then on Layout and the erase handling follow it
 * instead of the text box. The window deletes itself in PostNcDestroy and clears its creator's
 * slot, so it must be made with new.
 */
#include "info/views/DlgPrompt.h"

#include <algorithm>
#include <string>

#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/RichEdit.h"
#include "platform/frame/View.h"
#include "platform/window/WinApp.h"
#include "platform/gdi/DC.h"
#include "web/BrowserPane.h"

namespace info {

namespace {

constexpr int kMinWidth = 200;
constexpr int kMinHeight = 100;
constexpr int kScreenMargin = 40;
constexpr int kNoticeFont = 2009;
constexpr const char* kNoticeFile = "Notice.cfg";

// Works on its own copy, so the caller's text keeps its blanks and letter case.
CString Lowered(CString text)
{
    text.TrimLeft();
    text.MakeLower();
    return text;
}

CSize MainWindowSize()
{
    CWnd* main = AfxGetMainWnd();
    CRect rect;
    if (main && ::IsWindow(main->m_hWnd))
        main->GetWindowRect(&rect);
    return rect.Size();
}

}  // namespace

CDlgPrompt::CDlgPrompt(CWnd* parent, const CString& text, CDlgPrompt** slot)
    : CPymBaseDialog(IDD_NOTICE_PROMPT, parent), m_strText(text), m_slot(slot)
{
    // Filled before Create, because OnInitDialog runs inside Create and code reached from there
    // may already look in the slot.
    if (m_slot)
        *m_slot = this;
    if (!Create(IDD_NOTICE_PROMPT, parent) && m_slot)
        *m_slot = nullptr;
}

CString CDlgPrompt::NoticeFilePath() { return GetFolderPath(FOLDER_SETTING) + kNoticeFile; }

CDlgPrompt::TextKind CDlgPrompt::ClassifyNoticeText(const CString& text)
{
    const CString lower = Lowered(text);
    if (lower.Left(5) == "http:" || lower.Left(3) == "www")
        return kAddress;
    if (lower.Find("html") >= 0 && lower.Find('<') >= 0 && lower.Find('>') >= 0)
        return kHtml;
    return kPlainText;
}

void CDlgPrompt::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NOTICE_SAVE, m_save);
    DDX_Control(pDX, IDC_NOTICE_RICHEDIT, m_edit);
}

BOOL CDlgPrompt::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_edit.SetAutoURLDetect(TRUE);
    // Added to the mask already set, so other notifications stay on; without ENM_LINK the box
    // would not report the mouse on detected links.
    m_edit.SetEventMask(m_edit.GetEventMask() | ENM_LINK);
    m_edit.SendMessage(EM_SETWORDWRAPMODE, WBF_WORDBREAK);
    SetNoticeText(m_strText);
    // FALSE keeps the focus that ShowPlainText put on the close button; TRUE would let the dialog
    // manager choose.
    return FALSE;
}

int CDlgPrompt::ShowPrompt(int showCommand)
{
    // An address or HTML notice leaves the text box empty, so m_strText is tested as well; only
    // when both are empty is there nothing to show.
    if (showCommand == SW_SHOW) {
        CString shown;
        if (m_edit.m_hWnd)
            m_edit.GetWindowText(shown);
        if (shown.IsEmpty() && m_strText.IsEmpty())
            return 0;
    }
    return AnimatedShowWindow(showCommand) ? 1 : 0;
}

void CDlgPrompt::SetNoticeText(const CString& text)
{
    m_strText = text;
    const TextKind kind = ClassifyNoticeText(text);
    if (kind == kPlainText) {
        ShowPlainText(text);
        return;
    }
    CString address;
    CString caption;
    int width = 0;
    int height = 0;
    if (kind == kAddress) {
        m_strText.TrimLeft();
        CStringArray parts;
        SplitString(m_strText, ";", parts);
        address = m_strText;
        if (parts.GetSize() >= 3) {
            address = parts[0];
            width = std::atoi(parts[1]);
            height = std::atoi(parts[2]);
            if (parts.GetSize() >= 4)
                caption = parts[3];
        }
    } else {
        // The page is shown from the notice file; the text is ours (UTF-8),
        // so it goes with its mark.
        const std::string bytes = "\xEF\xBB\xBF" + std::string(text.GetString());
        if (!ReplaceFileContent(NoticeFilePath(), bytes.data(), bytes.size()))
            return;
        address = NoticeFilePath();
    }
    ShowInBrowser(address, width, height, caption);
}

void CDlgPrompt::ShowInBrowser(const CString& address, int width, int height, const CString& caption)
{
    IBrowserPane* pane = m_pBrowser ? dynamic_cast<IBrowserPane*>(m_pBrowser) : nullptr;
    // The pane is created once through its run-time class name and reused for later notices. The
    // object must be both a view and an IBrowserPane.
    if (!pane) {
        CRuntimeClass* cls = CRuntimeClass::FromName(kBrowserPaneClass);
        CObject* object = cls ? cls->CreateObject() : nullptr;
        auto* view = dynamic_cast<CView*>(object);
        pane = dynamic_cast<IBrowserPane*>(object);
        if (!view || !pane) {
            delete object;
            // Without a browser the address is the best that can be shown.
            ShowPlainText(address);
            return;
        }
        CRect client;
        GetClientRect(&client);
        if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, IDC_NOTICE_BROWSER, nullptr))
            return;
        // A frame normally makes this call for its views; this view is created by hand, so it is
        // made here.
        view->OnInitialUpdate();
        m_pBrowser = view;
    }
    pane->SetDisplayMode(0);
    pane->NavigateTo(address);
    SetWindowText(caption.IsEmpty() ? CString("提示") : caption);
    for (CWnd* control : {static_cast<CWnd*>(&m_edit), static_cast<CWnd*>(&m_save), GetDlgItem(IDOK)}) {
        if (control && control->m_hWnd) {
            control->EnableWindow(FALSE);
            control->ShowWindow(SW_HIDE);
        }
    }
    // Both sizes must be positive; atoi gives 0 for text that is no number, and the window then
    // keeps its size.
    if (width > 0 && height > 0)
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly because without a size change no WM_SIZE comes to fit a new pane.
    Layout();
}

void CDlgPrompt::ShowPlainText(const CString& text)
{
    if (!m_edit.m_hWnd)
        return;
    CStringArray lines;
    SplitString(text, "\r\n", lines);
    CFont* font = GetPublicData() ? GetPublicData()->FontOf(kNoticeFont) : nullptr;
    int widest = 0;
    int lineHeight = 0;
    {
        CClientDC dc(this);
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            widest = std::max(widest, static_cast<int>(dc.GetTextExtent(lines[i]).cx));
        // The extent is that of a single line whatever the text holds; a blank stands in for an
        // empty text, whose height would be 0.
        lineHeight = dc.GetTextExtent(text.IsEmpty() ? CString(" ") : text).cy;
        if (old)
            dc.SelectObject(old);
    }
    const CSize main = MainWindowSize();
    int width = std::max(widest + 20, kMinWidth);
    int height = std::max((lineHeight + 7) * (static_cast<int>(lines.GetSize()) + 1) + 40, kMinHeight);
    // Applied after the minimum, so a small main window wins over it. A size of 0 means that there
    // is no main window and sets no limit.
    if (main.cx > 0)
        width = std::min(width, static_cast<int>(main.cx) - kScreenMargin);
    if (main.cy > 0)
        height = std::min(height, static_cast<int>(main.cy) - kScreenMargin);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    SetWindowText("信息提示");
    m_edit.SetReadOnly(TRUE);
    if (font)
        m_edit.SetFont(font);
    m_edit.SetBackgroundColor(FALSE, RGB(255, 255, 255));
    m_edit.SetWindowText(text);
    m_edit.SetSel(0, 0);
    if (CWnd* close = GetDlgItem(IDOK))
        close->SetFocus();
}

void CDlgPrompt::Layout()
{
    CRect client;
    GetClientRect(&client);
    if (m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd)) {
        m_pBrowser->MoveWindow(&client);
        return;
    }
    if (!m_save.m_hWnd || !m_edit.m_hWnd)
        return;
    CRect save;
    m_save.GetWindowRect(&save);
    // Leaves 5 pixels above and below the buttons: a client 300 high with buttons of 25 gives a
    // box of 265, buttons at 270 and their lower edge at 295.
    CRect edit(0, 0, client.Width(), client.Height() - save.Height() - 10);
    m_edit.MoveWindow(&edit);
    CWnd* close = GetDlgItem(IDOK);
    if (!close)
        return;
    CRect closeRect;
    close->GetWindowRect(&closeRect);
    close->SetFocus();
    // With a client 400 wide and both buttons 75, close stands at 320 and save at 240, 5 pixels
    // apart.
    close->SetWindowPos(nullptr, edit.right - save.Width() - 5, edit.bottom + 5, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
    m_save.SetWindowPos(nullptr, edit.right - closeRect.Width() - save.Width() - 10, edit.bottom + 5, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
}

void CDlgPrompt::OnTitleChanged(const CString& title)
{
    const CString file = NoticeFilePath();
    // A title that is only the notice file's path or name, or the program's own resource address,
    // means nothing to the user; the caption stays as it was.
    if (title.CompareNoCase(file) == 0 || title.CompareNoCase(kNoticeFile) == 0)
        return;
    CString resource;
    const CWinApp* app = AfxGetApp();
    resource.Format("res://%s.exe/%d", app && app->m_pszAppName ? app->m_pszAppName : "", 131);
    if (title.CompareNoCase(resource) == 0)
        return;
    SetWindowText(title);
}

BOOL CDlgPrompt::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_NOTICE_SAVE) {
        SaveText();
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CDlgPrompt::SaveText()
{
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||", this);
    dialog.m_ofn.lpstrTitle = "保存数据";
    if (dialog.DoModal() != IDOK)
        return;
    CString text;
    m_edit.GetWindowText(text);
    // The box's text is UTF-8 inside the program and is written to the chosen file as GBK.
    const std::string bytes = Utf8ToGbk(text.GetString());
    ReplaceFileContent(dialog.GetPathName(), bytes.data(), bytes.size());
}

void CDlgPrompt::OnCancel()
{
    // Closing always ends the window: one made without a slot would
    // otherwise only hide and stay for the program's life.
    DestroyWindow();
}

void CDlgPrompt::PostNcDestroy()
{
    // Cleared only while it still names this window, so a newer window in the same slot is not
    // lost.
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
    delete this;
}

LRESULT CDlgPrompt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        const LRESULT result = CPymBaseDialog::WindowProc(message, wParam, lParam);
        // Sizes arrive during creation too, before the controls are bound; Layout returns early
        // then.
        Layout();
        return result;
    }
    // The pane covers the whole client area, so erasing beneath it would only flicker.
    if (message == WM_ERASEBKGND && m_pBrowser && ::IsWindow(m_pBrowser->m_hWnd))
        return TRUE;
    // A registered message is 0 when its registration failed, and 0 is also WM_NULL; the second
    // test keeps that from being read as a title change.
    if (message == RWM_ON_TITLE_CHANGE && message != 0) {
        if (lParam)
            OnTitleChanged(*reinterpret_cast<const CString*>(lParam));
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

}  // namespace info
