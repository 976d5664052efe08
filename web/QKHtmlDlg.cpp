/*
 * Runs one modeless dialog in which a tab strip chooses what a single web view shows.
 * ShowHtmlDialog creates it, OnInitDialog adds the account form's tab and the view, and
 * RunTabAction loads the page of the current tab. Commands found in the pages arrive through the
 * host methods OnExpressCommand and OnAddUserCommand, which build a request and pass it to
 * SendRequest. The server's files come back later as a registered message; OnServerFiles stores
 * them and may show the first. The tab control must exist before the view, whose place is computed
 * from it.
 */
#include "web/QKHtmlDlg.h"

#include <cstring>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/FunctionCommands.h"
#include "comm/local/FreeFileNames.h"
#include "frames/InfoDownload.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"
#include "web/HtmlDlgRequests.h"

namespace {

constexpr UINT kOpenCommand = 30021;
// These are bits of HtmlTabItem::nFlags. A built-in page needs both 0x40 and 0x100, together
// 0x140.
constexpr uint16_t kResourcePage = 0x40;
constexpr uint16_t kHtmlResource = 0x100;
constexpr uint16_t kDownIndexPage = 0x10;
// AccountFormItem writes this number into the tab's value as text, and RunTabAction compares that
// text with "10045", so a change has to be made in both places.
constexpr int kAccountFormId = 10045;

// The dialog behind Instance(). It is set before the window is created and cleared when creation
// fails or the object is destroyed.
CQKHtmlDlg* g_instance = nullptr;

// The account form: a GET form without an action, so that its submission
// comes back to the view as this page with the fields after "?".
constexpr const char* kAccountForm = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>添加账户</title>
<style>
body { font: 13px sans-serif; background: #f0f0f0; margin: 10px; }
h3 { margin: 4px 0 10px; } td { padding: 3px 6px; } .req { color: #c00000; }
</style>
<script>
function check(f) {
  if (f.user.value == "") { alert("请输入用户名称！"); return false; }
  if (f.password.value == "") { alert("请输入密码！"); return false; }
  if (f.checkpassword.value == "") { alert("请输入确认密码！"); return false; }
  if (f.password.value != f.checkpassword.value) {
    alert("密码不一致，请重新输入密码！"); f.password.value = ""; f.checkpassword.value = ""; return false; }
  if (f.limit.value == "") { alert("请输入同时最大登录数！"); return false; }
  if (f.overtime.value == "") { alert("请输入最大超时（分）！"); return false; }
  return true;
}
</script></head>
<body>
<h3>添加账户 <span class="req">带*号的项必须填写</span></h3>
<form name="frmLogin" method="get" onsubmit="return check(this)">
<table>
<tr><td>部门</td><td><select name="PymAddUsrCommand"><option value="1">营业部一</option>
<option value="2">营业部二</option><option value="3">营业部三</option></select></td></tr>
<tr><td><span class="req">*</span>用户名称</td><td><input name="user" maxlength="16"></td></tr>
<tr><td><span class="req">*</span>密码</td><td><input type="password" name="password" maxlength="16"></td></tr>
<tr><td><span class="req">*</span>确认密码</td><td><input type="password" name="checkpassword" maxlength="16"></td></tr>
<tr><td><span class="req">*</span>同时最大登录数</td><td><input name="limit" maxlength="2"></td></tr>
<tr><td><span class="req">*</span>最大超时（分）</td><td><input name="overtime" maxlength="3"></td></tr>
<tr><td>简短说明</td><td><textarea name="comment" rows="2" cols="30"></textarea></td></tr>
</table>
<input type="submit" id="ok" value="确认/添加"> <input type="reset" value="重新填写">
</form></body></html>
)HTML";

// The pages the dialog can show. The program has one: the account form.
HtmlTabItem AccountFormItem()
{
    HtmlTabItem item;
    item.nFlags = kResourcePage | kHtmlResource;
    item.strCaption = "添加账户";
    item.strValue.Format("%i", kAccountFormId);
    return item;
}

}  // namespace

const char* AccountFormHtml() { return kAccountForm; }

BEGIN_MESSAGE_MAP(CQKHtmlDlg, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(TCN_SELCHANGE, CQKHtmlDlg::kTab, OnTabChange)
    ON_REGISTERED_MESSAGE(RWM_PYM_DOWNLOADDATA_OTHER_MSG, OnServerFiles)
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
END_MESSAGE_MAP()

CQKHtmlDlg::CQKHtmlDlg(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

CQKHtmlDlg::~CQKHtmlDlg()
{
    // The test matters because ShowHtmlDialog replaces a dialog whose window is gone; destroying
    // the old object must not clear the pointer to the new one.
    if (g_instance == this)
        g_instance = nullptr;
}

CQKHtmlDlg* CQKHtmlDlg::Instance() { return g_instance; }

CQKHtmlDlg* CQKHtmlDlg::ShowHtmlDialog(int nCmdShow)
{
    // An object whose window no longer exists is not shown again; a new dialog is made instead.
    if (g_instance && ::IsWindow(g_instance->m_hWnd)) {
        g_instance->AnimatedShowWindow(nCmdShow);
        return g_instance;
    }
    auto* dialog = new CQKHtmlDlg(AfxGetMainWnd());
    dialog->SetOwnerLink(&g_instance);
    // Set before Create so that Instance() already answers while OnInitDialog runs and loads the
    // first page.
    g_instance = dialog;
    // On failure the pointer is cleared before the object goes, and the caller gets null.
    if (!dialog->Create(IDD, AfxGetMainWnd())) {
        g_instance = nullptr;
        delete dialog;
        return nullptr;
    }
    dialog->AnimatedShowWindow(nCmdShow);
    return dialog;
}

// The part of the tab control below its tabs, in the dialog's client coordinates. With the strip
// at the top edge and tabs 20 high the area starts at 22. Before the tab control has a window the
// result is an empty rectangle.
CRect CQKHtmlDlg::TabDisplayArea()
{
    CRect area;
    if (!::IsWindow(m_wndTab.m_hWnd))
        return area;
    m_wndTab.GetWindowRect(&area);
    ScreenToClient(&area);
    CRect first;
    if (m_wndTab.GetItemCount() > 0 && m_wndTab.GetItemRect(0, &first))
        area.top += first.Height() + 2;
    return area;
}

BOOL CQKHtmlDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_wndTab.SubclassDlgItem(kTab, this);
    // Held through a pointer because the tab keeps the item's address in lParam: the vector may
    // move its elements as it grows, but the items themselves stay put.
    m_items.push_back(std::make_unique<HtmlTabItem>(AccountFormItem()));
    TCITEMA tab{};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = const_cast<char*>(m_items.back()->strCaption.GetString());
    tab.lParam = reinterpret_cast<LPARAM>(m_items.back().get());
    m_wndTab.InsertItem(0, &tab);

    auto* view = new CQKHtmlView;
    // The tab is already inserted here, so TabDisplayArea can leave room for its height.
    if (view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, TabDisplayArea(), this, kTab + 1)) {
        // Stored only after Create succeeded, so the other methods can take a non-null pointer as
        // a view with a window. The view deletes itself with that window, and this class never
        // does.
        m_pView = view;
        m_pView->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        // The host is set before the first page loads, so commands from that page have somewhere
        // to go.
        m_pView->SetHostDialog(this);
        m_pView->OnInitialUpdate();
        RunTabAction(CString());
    }
    return TRUE;
}

// Picks one of three ways by the tab's flags: built-in page, download-index request, or plain
// address. The argument counts only for the last. Without a selected tab or a view nothing
// happens.
void CQKHtmlDlg::RunTabAction(const CString& argument)
{
    const int current = m_wndTab.GetCurSel();
    if (current < 0 || !m_pView)
        return;
    TCITEMA tab{};
    tab.mask = TCIF_PARAM;
    if (!m_wndTab.GetItem(current, &tab) || !tab.lParam)
        return;
    const auto* item = reinterpret_cast<const HtmlTabItem*>(tab.lParam);
    if ((item->nFlags & kResourcePage) && (item->nFlags & kHtmlResource)) {
        // The form's own address, so that its submission comes back here.
        const CString base = ("file://" + ToNativePath((GetFolderPath(FOLDER_SELF_TEMP) + "account.htm").GetString())).c_str();
        // Set before loading, since ClassifyHtmlLink compares addresses with the start address to
        // tell the page itself from a link in it.
        m_pView->SetStartUrl(base);
        if (item->strValue == "10045")
            m_pView->LoadFromString(kAccountForm, base.GetString());
        return;
    }
    if (item->nFlags & kDownIndexPage) {
        // The serial goes out twice, in byte 2 of the request and as a character in the address,
        // so both must come from this one call.
        const uint8_t serial = NextHtmlDlgSerial();
        const std::vector<uint8_t> request = BuildDownIndexRequest(item->strValue, serial);
        // Stays empty without an active page frame; the address then begins with the command word
        // itself.
        CString address;
        if (GetActivePageFrame())
            address = BuildInfoUrl("", "info/Info.dll?");
        CString marked;
        EncodeMarkedBlock(marked, request.data(), static_cast<int>(request.size()));
        address += "PymDownIndexCommand";
        // After 255 the serial wraps to 0, and a zero character would end the address early, so a
        // space takes its place.
        address += static_cast<char>(serial ? serial : ' ');
        address += "&" + marked;
        m_pView->Navigate2(address.GetString());
        return;
    }
    const CString target = argument.IsEmpty() ? item->strValue : argument;
    if (!target.IsEmpty())
        m_pView->ShowAddress(target);
}

void CQKHtmlDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    // The empty argument makes an address tab use its own value.
    RunTabAction(CString());
    if (result)
        *result = 0;
}

BOOL CQKHtmlDlg::SendRequest(const std::vector<uint8_t>& request)
{
    // The information site answers these requests with the files the pages
    // show, and only its downloader brings such files back to this dialog:
    // the request goes there, through the active page frame's information
    // route, not onto a quote channel.
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    // The cast also gives null for a page frame of another class, so FALSE covers that case as
    // well as no frame and an empty request. TRUE means the request was handed over, not that an
    // answer will come.
    if (!frame || request.empty())
        return FALSE;
    frame->SendInfoRequest(request.data(), static_cast<int>(request.size()), 0, 0);
    return TRUE;
}

void CQKHtmlDlg::OnExpressCommand(const CString& text)
{
    if (text.IsEmpty())
        return;
    // The text may hold several pieces joined by "&"; BuildExpressRequest splits them and puts
    // them into one request.
    SendRequest(BuildExpressRequest(text, NextHtmlDlgSerial()));
}

void CQKHtmlDlg::OnAddUserCommand(const CString& text)
{
    if (text.IsEmpty())
        return;
    CString error;
    // The serial is used up even if the form is then refused, so the numbers sent can have gaps.
    const std::vector<uint8_t> request = BuildAddUserRequest(text, NextHtmlDlgSerial(), &error);
    // An empty result means a number was out of its range, and the error text then names the
    // field. Nothing is sent.
    if (request.empty()) {
        ::MessageBoxA(m_hWnd, error.GetString(), "", MB_OK | MB_ICONWARNING);
        return;
    }
    SendRequest(request);
}

LRESULT CQKHtmlDlg::OnServerFiles(WPARAM, LPARAM lParam)
{
    // Stays 0 when the record is not a server-files event, so the test below fails and the page on
    // show remains. Files of type 9 are stored but not opened here.
    unsigned type = 0;
    const std::vector<CString> stored =
        StoreServerFilesOf(reinterpret_cast<const CommEvent*>(lParam), GetFolderPath(FOLDER_SELF_TEMP), &type);
    // A download-index page shows its first file, as stored.
    if (type == 8 && !stored.empty() && m_pView)
        m_pView->ShowAddress(stored.front());
    return 0;
}

LRESULT CQKHtmlDlg::OnClickUrl(WPARAM, LPARAM)
{
    // Document completion and clicks: the view goes on as it is.
    return 0;
}

void CQKHtmlDlg::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has attached the tab control.
    if (!::IsWindow(m_wndTab.m_hWnd))
        return;
    // The strip moves first because TabDisplayArea reads its new rectangle to place the view.
    m_wndTab.MoveWindow(0, 0, cx, cy);
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        {
        const CRect area = TabDisplayArea();
        m_pView->MoveWindow(&area);
    }
}

void CQKHtmlDlg::OnDestroy()
{
    // The view deletes itself when its window goes, so the pointer is cleared right after, and a
    // late server message finds null rather than a dead view.
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        m_pView->DestroyWindow();
    m_pView = nullptr;
    CPymBaseDialog::OnDestroy();
}

void InstallHtmlDialogCommand()
{
    // The frame and the command number are not used: repeating the command brings up the dialog
    // that is already open.
    RegisterFunctionCommand(kOpenCommand, [](CQKChildFrame&, UINT) { CQKHtmlDlg::ShowHtmlDialog(SW_SHOWNORMAL); });
}
