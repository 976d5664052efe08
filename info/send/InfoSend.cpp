/*
 * Composes an information item from a title, an HTML editor, a role, a star level and attachments,
 * and sends it through the active page frame as one packet. OnInitDialog takes an owner key,
 * builds the editor and registers the dialog as a data window; answers then reach OnCommData,
 * which clears the form after a publish and hands the others on by their type. The attachment
 * vector stands behind the attachment list, and a row's number is its index there. The dialog
 * opened by the command is kept in g_dialog: cancelling hides it, and destroying the window
 * releases the key, the registration and the object.
 */
#include "info/send/InfoSend.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "comm/Packet.h"
#include "draw/base/OwnerKeys.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/DataWindowList.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPublishing.h"
#include "info/InfoServiceUser.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"

namespace {
constexpr UINT kPlaceholder = 10415;
constexpr UINT kClearButton = 4;
constexpr UINT kAuditButton = 5;
constexpr UINT kToolBarId = 0xE800;
constexpr const char* kTitleSection = "SendInfoSaveTitle";
constexpr const char* kTitleKey = "SaveTitle";
constexpr const char* kNoRights = "抱歉！！你没有权限发布信息！！请与管理员联系！！";

// Publishing is one of the top four bits: 0x10000000 or 0x40000000.
constexpr uint32_t kPublishRights = 0x10000000u | 0x40000000u;

// Ordered from the lowest level to the highest; SetupFields relies on this when it preselects the
// last level the user holds.
const struct {
    uint32_t bit;
    const char* text;
} kStarLevels[] = {
    {0x800000, "★        "}, {0x1000000, "★★      "}, {0x2000000, "★★★    "},
    {0x4000000, "★★★★  "}, {0x8000000, "★★★★★"},
};

// Filled by the constructor and emptied by the destructor, both through the owner slot.
CInfoSend* g_dialog = nullptr;

// 添加附件's file: the open-file dialog; empty when the user chose none.
CString PickAttachmentFile(CWnd* parent)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "All files(*.*)|*.*||", parent);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

CString ProfilePath() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

CString FileNameOf(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so the larger result is the last one of either
    // kind. For "C:\docs\a.txt" that is 7, and the name starts at 8: "a.txt".
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

// The attachment's time id and the item's time: the clock in seconds, a
// second further for each attachment, so that each id is its own.
time_t SecondsFromNow(int seconds) { return std::time(nullptr) + seconds; }

}  // namespace

BEGIN_MESSAGE_MAP(CInfoSend, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_MESSAGE(CPymListCtrlBase::kListMessage, OnListNotify)
    ON_NOTIFY(LVN_COLUMNCLICK, kServerList, OnServerColumnClick)
    ON_NOTIFY(NM_CUSTOMDRAW, kServerList, OnServerCustomDraw)
END_MESSAGE_MAP()

CInfoSend::CInfoSend(CWnd* parent, CInfoSend** ownerSlot) : CPymBaseDialog(IDD, parent)
{
    // Without provider rights no window is created; the opener sees the null handle and deletes
    // the object.
    if (GetInfoProviderFlags(GetInfoServiceUser()) == 0)
        return;
    m_ownerSlot = ownerSlot;
    // Filled before Create, so code that runs during the creation already finds the dialog through
    // the slot.
    if (m_ownerSlot)
        *m_ownerSlot = this;
    Create(IDD, parent);
}

CInfoSend::~CInfoSend()
{
    // The slot is emptied only while it still names this dialog, so another one's entry survives.
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
}

void CInfoSend::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_PymControl(pDX, kAttachmentList, m_attachmentList);
    DDX_PymControl(pDX, kServerList, m_serverList);
}

BOOL CInfoSend::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    const InfoServiceUser& user = GetInfoServiceUser();
    if (GetInfoProviderFlags(user) == 0)
        return TRUE;
    // A copy taken once: OnSubmitCommand tests this value and not the user's present rights word.
    m_rights = GetInfoProviderFlags(user);
    m_userId = user.userId;
    m_departmentId = user.departmentId;
    // The key goes out in the requests, and OnCommData compares it with the one in each answer
    // that belongs to a single dialog.
    m_ownerKey = RegisterOwnerKey(this);
    m_blockA.Init();
    m_blockB.Init();
    m_menuBar = CreateDialogMenuBar(this, m_menuBarHeight);
    if (m_menuBar) {
        // The bar's room comes on top of the template's size.
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + m_menuBarHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetupFields();
    SetupLists();

    m_placeholder.SubclassDlgItem(kPlaceholder, this);
    CRect area;
    // The placeholder's rectangle, turned into client coordinates, becomes the area that
    // LayoutEditor shares out between tool bar and editor.
    m_placeholder.GetWindowRect(&area);
    ScreenToClient(&area);
    m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), kToolBarId);
    m_editor = std::make_unique<CHtmlEditor>();
    if (!m_editor->CreateEditor(&m_placeholder, this, this, FALSE, TRUE, TRUE)) {
        ::MessageBoxA(m_hWnd, "Error creating CHtmlEditor", "Error", MB_OK | MB_ICONERROR);
        // This way out comes before the registration, so m_registered stays false and OnDestroy
        // has no data window to take back.
        m_editor.reset();
        EndDialog(0);
        return TRUE;
    }
    m_toolBar.BindEditor(kHyperToolBarResource, m_editor.get(), &m_placeholder, 0);
    m_toolBar.SetFont(GetFont(), TRUE);
    m_editorArea = area;
    LayoutEditor();
    // The service's answers come through the page frames.
    RegisterDataWindow(this);
    // Registered before the first request goes out, so that its answer finds a receiver.
    m_registered = true;
    RequestServiceDetail();
    CheckDlgButton(kAutoRefresh, BST_CHECKED);
    // CheckDlgButton sends no click notification, so the handler is called by hand to act on the
    // tick.
    OnAutoRefresh();
    return TRUE;
}

void CInfoSend::RequestServiceDetail()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!frame)
        return;
    // The action's text after the head, addressed to this dialog as its
    // answer will be.
    const std::string text = "Action=getservicedetail\r\n";
    // A head of 20 bytes, zero but for the type at 0, the owner key at 4 and the text's length at
    // 16, then the text without a closing null. The 25 characters here give a packet of 45 bytes.
    std::vector<uint8_t> packet(20 + text.size(), 0);
    const uint16_t type = 0x0C0A;
    const auto length = static_cast<uint32_t>(text.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &m_ownerKey, 4);
    std::memcpy(packet.data() + 16, &length, 4);
    std::memcpy(packet.data() + 20, text.data(), text.size());
    frame->Send(packet.data(), static_cast<int>(packet.size()), 1, 1);
}

void CInfoSend::SetupFields()
{
    const InfoServiceUser& user = GetInfoServiceUser();
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + "    账号:[" + user.account + "]" + "名称[" + user.userName + "]");

    SendDlgItemMessage(kTitleCombo, CB_LIMITTEXT, 63);
    CString history;
    if (!ReadIniString(kTitleSection, kTitleKey, history, ProfilePath()))
        WriteIniString(kTitleSection, kTitleKey, "", ProfilePath());
    m_titles = ParseTitleHistory(history);
    for (const CString& title : m_titles)
        SendDlgItemMessage(kTitleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.GetString()));

    SendDlgItemMessage(kRoleCombo, CB_RESETCONTENT);
    for (const char* role : {"作者", "编辑"})
        SendDlgItemMessage(kRoleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(role));

    // The star levels; the highest the user holds is preselected.
    int selected = -1;
    for (const auto& level : kStarLevels) {
        const int index = static_cast<int>(
            SendDlgItemMessage(kStarCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(level.text)));
        SendDlgItemMessage(kStarCombo, CB_SETITEMDATA, index, static_cast<LPARAM>(level.bit));
        // The last match wins: rights holding 0x800000 and 0x1000000 preselect the second entry. A
        // user with none of the levels keeps -1, which selects nothing.
        if (user.rightsWord & level.bit)
            selected = index;
    }
    SendDlgItemMessage(kStarCombo, CB_SETCURSEL, selected);
    // The combo is hidden but keeps its entries and selection, so OnSubmit still reads a level
    // from it.
    if (user.starLevelFlag == 0)
        for (UINT id : {10410u, kStarCombo})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
}

void CInfoSend::SetupLists()
{
    m_attachmentList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_attachmentList.SetStyleKind(22);
    CRect client;
    m_attachmentList.GetClientRect(&client);
    // The list's width less 30, but at least 20: a client width of 200 gives 170, one of 40 gives
    // 20.
    m_attachmentList.InsertColumn(0, "附件列表", LVCFMT_LEFT, std::max(20, client.Width() - 30));
    SetupServerList();
}

LRESULT CInfoSend::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The editor's notifications go to its tool bar first.
    if (message == WM_IDLEUPDATECMDUI && m_toolBar.GetSafeHwnd())
        m_toolBar.OnEditorNotify(wParam);
    // The editor moves its panes itself once it is ready: it takes its place now.
    if (message == WM_IDLEUPDATECMDUI && wParam == kEditorFirstLoaded)
        LayoutEditor();
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

void CInfoSend::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    if (m_menuBar && m_menuBar->m_hWnd && cx > 0)
        m_menuBar->MoveWindow(0, 0, cx, m_menuBarHeight);
    if (type != SIZE_MINIMIZED)
        LayoutEditor();
}

void CInfoSend::LayoutEditor()
{
    // A size message can arrive while the dialog is still being built, as when OnInitDialog makes
    // room for the menu bar. There is nothing to lay out until editor, tool bar and area all
    // exist.
    if (!m_editor || !m_toolBar.GetSafeHwnd() || m_editorArea.IsRectEmpty())
        return;
    // The bar takes as many rows of the placeholder's width as its items
    // need; its last item's bottom is its height. The editor fills the rest.
    m_toolBar.CalcDynamicLayout(m_editorArea.Width(), LM_HORZ | LM_COMMIT);
    CRect last;
    m_toolBar.GetItemRect(m_toolBar.GetLastItemIndex(), &last);
    // With an area from 100 to 500 and a last item ending at 48 the bar is 52 high: it takes 100
    // to 152 and the editor 152 to 500.
    const int barHeight = last.bottom + 4;
    m_toolBarRect = CRect(m_editorArea.left, m_editorArea.top, m_editorArea.right, m_editorArea.top + barHeight);
    m_toolBar.MoveWindow(m_toolBarRect);
    m_editorRect = CRect(m_editorArea.left, m_toolBarRect.bottom, m_editorArea.right, m_editorArea.bottom);
    PlaceEditor();
}

void CInfoSend::PlaceEditor()
{
    CRect place = m_editorRect;
    // Without the bar the editor starts higher by the bar's height, in the example above at 100
    // again. The stored rectangle is not changed, so showing the bar needs no new layout.
    if (m_toolBarHidden)
        place.top -= m_toolBarRect.Height();
    if (m_editor->IsReady()) {
        m_editor->MovePanes(place.left, place.top, place.Width(), place.Height(), 0);
        return;
    }
    // Until then its view and source pane are placed here.
    for (CWnd* pane : {static_cast<CWnd*>(m_editor.get()), static_cast<CWnd*>(&m_editor->GetSourcePane())})
        if (pane->GetSafeHwnd())
            pane->SetWindowPos(nullptr, place.left, place.top, place.Width(), place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CInfoSend::OnToggleToolBar()
{
    if (!m_editor || !m_toolBar.GetSafeHwnd())
        return;
    m_toolBarHidden = !m_toolBarHidden;
    m_toolBar.ShowWindow(m_toolBarHidden ? SW_HIDE : SW_SHOW);
    PlaceEditor();
}

BOOL CInfoSend::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Tested before everything else: a command in the editor's range goes to the tool bar and
    // never reaches the cases below.
    if (id >= kHyperFirstCommand && id <= kHyperLastCommand && m_toolBar.GetSafeHwnd()) {
        m_toolBar.HandleCommand(id);
        return TRUE;
    }
    if (id == kTitleCombo && HIWORD(wParam) == CBN_KILLFOCUS) {
        OnTitleKillFocus();
        return TRUE;
    }
    // Where two ids share a case they lead to the same handler, so a change to an action belongs
    // in the handler and not in one of its ids.
    switch (id) {
    case kClearButton:
    case 33307: m_toolBar.RunAction(4109); return TRUE;
    case 8:
    case 33306: m_toolBar.RunAction(33); return TRUE;
    case kAddAttachment:
    case 33313: OnAddAttachment(); return TRUE;
    case kDeleteAttachments:
    case 33314: OnDeleteAttachments(); return TRUE;
    case kDeleteAllAttachments:
    case 33315: ClearAttachments(); return TRUE;
    // IDOK submits the item and is not passed to the base class, so the dialog stays open.
    case IDOK:
    case 33308: OnSubmitCommand(); return TRUE;
    case kAuditButton:
    case 33312:
        if (GetInfoProviderFlags(GetInfoServiceUser()) == 0)
            MessageBox("你没有权限维护信息！！\r\n请与管理员联系！！", "提示", MB_OK | MB_ICONWARNING);
        return TRUE;
    case 33318: OnToggleToolBar(); return TRUE;
    case kRefreshButton: OnRefresh(); return TRUE;
    case kVoidButton: OnVoidItem(); return TRUE;
    case kAutoRefresh: OnAutoRefresh(); return TRUE;
    case 33364: OnCancel(); return TRUE;
    default: break;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CInfoSend::OnAddAttachment()
{
    // The count is told before any file is asked for.
    if (m_attachments.size() >= static_cast<size_t>(InfoPublishing::kMaxAttachments)) {
        CString text;
        text.Format("不能超过%d个附件！！", InfoPublishing::kMaxAttachments);
        MessageBox(text, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    const CString path = PickAttachmentFile(this);
    if (!path.IsEmpty())
        AddAttachmentFile(path);
}

void CInfoSend::AddAttachmentFile(const CString& path)
{
    const CString name = FileNameOf(path);
    CString native = path;
    native.Replace('\\', '/');
    std::error_code error;
    // The size is taken first so that the checks can turn a file away before its content is read.
    // A size that cannot be had is passed on as 0.
    const uint64_t size = std::filesystem::file_size(native.GetString(), error);
    std::vector<uint8_t> data;
    switch (CheckNewAttachment(m_attachments, name, error ? 0 : size)) {
    case AttachmentCheck::Accepted: break;
    case AttachmentCheck::TooMany: {
        CString text;
        text.Format("不能超过%d个附件！！", InfoPublishing::kMaxAttachments);
        MessageBox(text, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    case AttachmentCheck::NoSpace: {
        CString text;
        // The format takes an int, so the size is capped: a file of 3000000000 bytes is shown as
        // 2147483647 and not as a negative number.
        text.Format("上传附件（%s）%d字节大于剩余附件空间%d字节！", name.GetString(), static_cast<int>(std::min<uint64_t>(size, 0x7FFFFFFF)),
                    static_cast<int>(InfoPublishing::kAttachmentSpace - UsedAttachmentBytes(m_attachments)));
        MessageBox(text, "提示", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // These two end without a message, unlike the count and the space.
    case AttachmentCheck::Refused:
    case AttachmentCheck::Duplicate: return;
    }
    // The file may have changed since its size was taken, so the read has its own limit. An
    // unreadable or empty file adds nothing.
    if (!ReadWholeFileBytes(native, data, InfoPublishing::kAttachmentSpace) || data.empty())
        return;
    // The time id is provisional: OnSubmit gives new ones to the attachments it enters in the
    // record.
    m_attachments.push_back(MakeInfoAttachment(name, std::move(data), static_cast<uint32_t>(std::time(nullptr))));
    RefillAttachmentList();
}

void CInfoSend::RefillAttachmentList()
{
    if (!m_attachmentList.GetSafeHwnd())
        return;
    // The list is rebuilt as a whole, which keeps row and vector index equal after every change.
    m_attachmentList.DeleteAllItems();
    for (size_t i = 0; i < m_attachments.size(); ++i) {
        const int row = m_attachmentList.InsertItem(static_cast<int>(i), AttachmentRowText(m_attachments[i]));
        m_attachmentList.SetItemData(row, i);
    }
}

void CInfoSend::OnDeleteAttachments()
{
    if (!m_attachmentList.GetSafeHwnd())
        return;
    // From the last row to the first, so an erased entry does not shift the rows still to be
    // looked at. With rows 2 and 3 selected and row 5 waiting for data, the waiting row becomes 4
    // and then 3. The list itself is refilled after the loop, since its selection is read here.
    for (int row = m_attachmentList.GetItemCount() - 1; row >= 0; --row)
        if (m_attachmentList.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)
            if (row < static_cast<int>(m_attachments.size())) {
                m_attachments.erase(m_attachments.begin() + row);
                // Rows move up: the row that asked for data moves with them, or goes.
                if (m_requestedRow == row)
                    m_requestedRow = -1;
                else if (m_requestedRow > row)
                    --m_requestedRow;
            }
    RefillAttachmentList();
}

void CInfoSend::ClearAttachments()
{
    m_attachments.clear();
    // No row waits for data any more; the number would otherwise point into the next list.
    m_requestedRow = -1;
    RefillAttachmentList();
}

void CInfoSend::OnTitleKillFocus()
{
    CString title;
    GetDlgItemText(kTitleCombo, title);
    title.Trim();
    if (title.IsEmpty())
        return;
    WriteIniString(kTitleSection, kTitleKey, AddTitleToHistory(m_titles, title), ProfilePath());
    SendDlgItemMessage(kTitleCombo, CB_RESETCONTENT);
    for (const CString& t : m_titles)
        SendDlgItemMessage(kTitleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.GetString()));
    // Emptying the combo also clears its edit field, so the title is put back, now trimmed.
    SetDlgItemText(kTitleCombo, title);
}

void CInfoSend::OnSubmitCommand()
{
    // Either of the two publishing bits is enough.
    if ((m_rights & kPublishRights) == 0) {
        MessageBox(kNoRights, "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    OnSubmit();
}

void CInfoSend::OnSubmit()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!frame) {
        MessageBox("没有连接网络！", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    CString title;
    GetDlgItemText(kTitleCombo, title);
    title.Trim();
    // An item without a title is not sent, and nothing is said about it.
    if (title.IsEmpty() || !m_editor)
        return;

    // The document's HTML is converted from UTF-8 to GBK, as the texts of the block below are.
    std::string content = Utf8ToGbk(m_editor->GetDocument()->GetDocumentHtml().str());
    CString role;
    CString name;
    GetDlgItemText(kNameEdit, name);
    const int roleIndex = static_cast<int>(SendDlgItemMessage(kRoleCombo, CB_GETCURSEL));
    // Needs both a chosen role and a name. The block is appended to the content as raw bytes of
    // fixed size, so the content may end in binary data and its length must be taken from the
    // string, not from a null.
    if (roleIndex >= 0 && !name.IsEmpty()) {
        GetDlgItemText(kRoleCombo, role);
        InfoRequestHeader block;
        block.Set(1, Utf8ToGbk(role.str()).c_str(), Utf8ToGbk(name.str()).c_str());
        content.append(reinterpret_cast<const char*>(block.bytes), sizeof block.bytes);
    }

    CString category;
    GetDlgItemText(kCategoryCombo, category);
    const int starIndex = static_cast<int>(SendDlgItemMessage(kStarCombo, CB_GETCURSEL));
    uint32_t star = starIndex >= 0 ? static_cast<uint32_t>(SendDlgItemMessage(kStarCombo, CB_GETITEMDATA, starIndex))
                                   : 0;
    // Without a chosen level the item gets all the star bits the user holds; the mask is the five
    // bits of kStarLevels together.
    if (star == 0)
        star = GetInfoServiceUser().rightsWord & 0xF800000u;

    InfoTitleRecord record{};
    int slot = 0;
    for (InfoAttachment& a : m_attachments) {
        // A return note needs no data and gets no id, but it stays in the vector and so counts for
        // the item's time below.
        if (IsReturnNote(a))
            continue;
        // An attachment may be listed before its data has been fetched. Nothing has been sent yet,
        // so the user can download it and submit again.
        if (!HasAttachmentData(a)) {
            MessageBox("请先下载所有的附件!!!!!", "提示", MB_OK | MB_ICONWARNING);
            return;
        }
        // The record has room for a fixed number of ids of 4 bytes each: slot 2 lies 8 bytes after
        // the first.
        if (slot < InfoItem::kMaxAttachmentIds) {
            a.timeId = static_cast<uint32_t>(SecondsFromNow(slot));
            InfoItem::SetInt(record, InfoItem::kAttachmentIds + 4 * slot, static_cast<int32_t>(a.timeId));
            ++slot;
        }
    }
    // The item's time lies past its attachments' ids. With three attachments and the clock at 1000
    // the ids are 1000, 1001 and 1002 and the item gets 1003.
    const time_t now = SecondsFromNow(static_cast<int>(m_attachments.size()));
    std::tm local{};
    localtime_r(&now, &local);
    // Decimal digits side by side: 7 March 2024 at 14:05:09 gives 20240307 and 140509. tm_year
    // counts from 1900 and tm_mon from 0, hence the two additions.
    record.date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    record.secondKey = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
    m_title = "[" + category + "] " + title;
    CopyToGbkField(record.title, sizeof record.title, m_title.str(), false);
    InfoItem::SetInt(record, InfoItem::kServiceNumber, 1);
    InfoItem::SetInt(record, InfoItem::kStatus, 0);
    InfoItem::SetInt(record, InfoItem::kStarLevel, static_cast<int32_t>(star));
    InfoItem::SetInt(record, InfoItem::kDepartment, 1);
    InfoItem::SetInt(record, InfoItem::kDepartment + 4, m_userId);

    const std::vector<uint8_t> body = BuildInfoPublishBody(record, content, m_attachments);
    const std::vector<uint8_t> packet = FrameInfoServicePacket(InfoPublishing::kPublishType, body.data(), body.size());
    // The form is left filled here. OnCommData clears it when the service answers, so an item that
    // gets no answer is still there to be sent again.
    frame->Send(packet.data(), static_cast<int>(packet.size()), 0, 1);
}

// Role, name, category and star level stay as they are for the next item.
void CInfoSend::ClearForm()
{
    SetDlgItemText(kTitleCombo, "");
    m_toolBar.RunAction(4109);
    ClearAttachments();
}

LRESULT CInfoSend::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nState != 4 || !event->m_pData)
        return 0;
    // The total counts when it is given, else what was received. Two bytes are needed to read the
    // type.
    const int length = event->m_nTotal > 0 ? event->m_nTotal : event->m_nReceived;
    if (length < 2)
        return 0;
    const auto* packet = static_cast<const uint8_t*>(event->m_pData);
    uint16_t type = 0;
    std::memcpy(&type, packet, sizeof type);
    // This answer is known by its type alone, so it is handled before the owner key is looked at.
    if (type == InfoPublishing::kPublishType) {
        // The service took the item: the form is ready for the next one.
        ClearForm();
        return 1;
    }
    // Everything else is the dialog's own: its key, and but for the
    // service's text answers the current request serial.
    uint32_t owner = 0;
    // The key is read only when the packet is long enough to hold it. A key of 0, as after
    // OnDestroy, matches nothing, not even a packet that carries 0.
    if (length < 8 || (std::memcpy(&owner, packet + 4, 4), owner != m_ownerKey) || m_ownerKey == 0)
        return 0;
    // The packet holds one byte of the serial, so the low bytes are compared: serial 0x1A3 matches
    // 0xA3. RequestServiceDetail leaves that byte at 0, which is why the text answers are let
    // through without it.
    if (type != 0x0C0A && packet[2] != static_cast<uint8_t>(NextRequestSerial(0)))
        return 0;
    switch (type) {
    case 0x0501:
    case 0x0502: return TakeItemList(packet, length);
    case 0x0503: return TakeItemText(packet, length);
    case 0x0507: return TakeAttachment(packet, length);
    case 0x0C0A: return TakeActionAnswer(packet, length);
    default: return 1;
    }
}

// The form, the owner key and the registration stay alive, so answers are still taken while hidden
// and OpenInfoSendDialog can show the same dialog again.
void CInfoSend::OnCancel()
{
    // Closing only hides the dialog.
    ShowWindow(SW_HIDE);
}

void CInfoSend::OnDestroy()
{
    if (m_timerId)
        KillTimer(m_timerId);
    // Each released resource is marked as gone at once, so a later look at the timer, the key or
    // the registration finds nothing to use or release again.
    m_timerId = 0;
    ReleaseOwnerKey(m_ownerKey);
    m_ownerKey = 0;
    if (m_registered)
        UnregisterDataWindow(this);
    m_registered = false;
    // Editor and menu bar go while the dialog's window still exists, before the base class does
    // its part.
    if (m_editor && m_editor->GetSafeHwnd())
        m_editor->DestroyWindow();
    if (m_menuBar && m_menuBar->m_hWnd)
        m_menuBar->DestroyWindow();
    m_menuBar.reset();
    CPymBaseDialog::OnDestroy();
}

// Deleting runs the destructor, which empties g_dialog, so the next open command makes a new
// dialog.
void CInfoSend::PostNcDestroy()
{
    // The dialog alone goes; the program ends by its own road.
    delete this;
}

CInfoSend* GetInfoSendDialog() { return g_dialog; }

CInfoSend* OpenInfoSendDialog(CWnd* parent)
{
    // No login answer of the service carries the rights word, so a user
    // whose word holds none of the information rights is given them all
    // here; the service audits every item it takes.
    if (GetInfoProviderFlags(GetInfoServiceUser()) == 0)
        GetInfoServiceUser().rightsWord = 0xFFFFFFFFu;
    // A hidden dialog comes back with whatever its form held; it is not built anew.
    if (g_dialog && ::IsWindow(g_dialog->GetSafeHwnd())) {
        g_dialog->ShowWindow(SW_SHOW);
        g_dialog->SetForegroundWindow();
        return g_dialog;
    }
    // This relies on the rights settled above: without provider flags the constructor makes no
    // window, and the object would be deleted here.
    auto* dialog = new CInfoSend(parent, &g_dialog);
    if (!dialog->GetSafeHwnd()) {
        delete dialog;
        return nullptr;
    }
    dialog->AnimatedShowWindow(SW_SHOW);
    return dialog;
}

void InstallInfoSendCommand()
{
    RegisterFunctionCommand(CInfoSend::kOpenCommand, [](CQKChildFrame&, UINT) { OpenInfoSendDialog(AfxGetMainWnd()); });
}
