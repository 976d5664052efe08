/*
 * Runs one dialog in three modes: reading the descriptions of the service's columns, applying for
 * an appointment, and sending feedback on a column. OnInitDialog registers the window for incoming
 * data, arranges the controls for m_nMode and sends the first request. Answers arrive later
 * through OnCommData, and TakeAnswer picks the parser by function number and then fills the tree
 * or reports the outcome. Each tree item carries its column number, which finds its text in
 * m_descriptions and goes into what OnOK sends. The mode and the preselection must be set before
 * the dialog is run, since they are read while it starts up.
 */
#include "info/dialogs/DlgKYZiXunInfo.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "core/OutsideLibraries.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ChatCommand.h"
#include "frames/DataWindowList.h"
#include "frames/FunctionCommands.h"
#include "info/InfoServiceAnswer.h"
#include "info/InfoServiceUser.h"
#include "info/views/InfoServiceSend.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int IDC_COLUMN_TREE = 10305;
constexpr int IDC_TEXT_CAPTION = 10436;
constexpr int IDC_MAIN_TEXT = 10437;
// These three fields change meaning with the mode: phone, read-only name and mail for an
// appointment; mobile number, fixed line and mail for feedback.
constexpr int IDC_CONTACT_1 = 10438;
constexpr int IDC_CONTACT_2 = 10439;
constexpr int IDC_CONTACT_3 = 10440;
constexpr int IDC_LABEL_1 = 10441;
constexpr int IDC_LABEL_2 = 10442;
constexpr int IDC_LABEL_3 = 10443;
constexpr int IDC_HELP_TEXT = 10444;
constexpr int IDC_REFRESH = 10445;
constexpr int IDC_CONTACT_GROUP = 10446;
// The dialog's own message that shows a message record.
constexpr UINT WM_COLUMNS_MESSAGE = 2025;

constexpr COLORREF kPaleBlue = RGB(247, 247, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct ModeLayout {
    const char* caption;
    const char* textCaption;
    const char* okText;  // null: hidden
    const char* labels[3];
    const char* helpKey;
};

// The order of the rows is the mode number less one, as LayoutOf reads them; a new mode needs its
// row in the matching place and a wider range there.
constexpr ModeLayout kLayouts[] = {
    {"资讯栏目说明", "栏目介绍", nullptr, {nullptr, nullptr, nullptr}, "LMSM"},
    {"预约功能申请", "预约说明", "我要预约", {"电话号码", "姓名", "邮箱地址(EMail)"}, "YYKH"},
    {"栏目意见反馈", "请在下面输入您宝贵的意见", "反馈意见", {"手机号码", "固定电话", "邮箱地址(EMail)"}, "YJFK"},
};

// Expected columns of the column list the tree is built from.
namespace service_columns {
constexpr int kNumber = 0, kSite = 1, kName = 2, kContent = 4, kTitle = 7;
}

// A mode outside 1 to 3 falls back to the first row, so the index stays within the table.
const ModeLayout& LayoutOf(int mode) { return kLayouts[mode >= 1 && mode <= 3 ? mode - 1 : 0]; }

// Says which request failed; TakeAnswer puts it before an error text that came without a return
// code.
CString Prefix(int function)
{
    switch (function) {
    case 20054: return "获取栏目...";
    case 20105: return "获取预约表...";
    case 20100: return "我的预约...";
    case 20098: return "反馈意见...";
    default: return {};
    }
}

// The login account of the quote site.
CString ChannelAccount() { return ReadChatLogin().user; }

// The number n names an expected column; GetColumnPos turns it into the place that column has in
// this answer.
CString Cell(const InfoServiceRequest& answer, int row, int n)
{
    return answer.GetCell(row, static_cast<int>(answer.GetColumnPos(n)));
}

// Works on its own copy of the text. "a;b,c" with the characters ";," and a blank as replacement
// gives "a b c".
CString Without(CString text, const char* characters, const char* by)
{
    for (const char* c = characters; *c; ++c) {
        const char one[2] = {*c, '\0'};
        text.Replace(one, by);
    }
    return text;
}

// Window rectangles come in screen coordinates, but MoveWindow on a child wants those of the
// parent's client area, hence the conversion.
CRect ChildRect(CWnd* dialog, int id)
{
    CRect rect;
    if (CWnd* item = dialog->GetDlgItem(id)) {
        item->GetWindowRect(&rect);
        dialog->ScreenToClient(&rect);
    }
    return rect;
}

void MoveChild(CWnd* dialog, int id, const CRect& rect)
{
    if (CWnd* item = dialog->GetDlgItem(id))
        item->MoveWindow(&rect);
}

}  // namespace

// The minimum counts all characters, blanks and hyphens too: "010-1234" has length 8 and passes a
// minimum of 7. A minimum of 0 sets no limit.
bool IsValidPhoneNumber(const CString& text, int minimum, bool fixedLine)
{
    if (text.IsEmpty() || (minimum > 0 && text.GetLength() < minimum))
        return false;
    if (!fixedLine) {
        static constexpr const char* kMobilePrefixes[] = {"13", "14", "15", "17", "18", "19"};
        bool known = false;
        // The prefix must be the first two characters, so a leading blank or country code is
        // refused for a mobile number.
        for (const char* prefix : kMobilePrefixes)
            known = known || text.Left(2) == prefix;
        if (!known)
            return false;
    }
    for (char c : text.str())
        if (c != ' ' && c != '-' && (c < '0' || c > '9'))
            return false;
    return true;
}

// The maximum is exclusive, and 0 means no limit.
bool IsValidEmail(const CString& text, int maximum)
{
    if (text.IsEmpty() || (maximum > 0 && text.GetLength() >= maximum))
        return false;
    const int at = text.Find('@');
    if (at < 2 || at >= text.GetLength() - 2)
        return false;
    // Allows no second "@" and asks for a dot somewhere after the first.
    return text.Find('@', at + 1) < 0 && text.Find('.', at + 1) > at;
}

BEGIN_MESSAGE_MAP(CDlgKYZiXunInfo, CPymBaseDialog)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_MESSAGE(WM_COLUMNS_MESSAGE, OnShowMessage)
    ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
    ON_NOTIFY(TVN_SELCHANGED, IDC_COLUMN_TREE, OnSelChanged)
    ON_NOTIFY(NM_CLICK, IDC_COLUMN_TREE, OnTreeClick)
    ON_EN_SETFOCUS(IDC_MAIN_TEXT, OnMainEditFocus)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgKYZiXunInfo::CDlgKYZiXunInfo(CWnd* parent) : CPymBaseDialog(IDD_INFO_COLUMNS, parent) {}

CDlgKYZiXunInfo::~CDlgKYZiXunInfo() = default;

// The window handle marks this dialog's requests, and OnCommData passes it on again when reading
// answers. Windows handles have only 32 significant bits, so the cast loses nothing. It needs an
// existing window.
uint32_t CDlgKYZiXunInfo::OwnerKey() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd)); }

void CDlgKYZiXunInfo::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_PymControl(pDX, IDC_COLUMN_TREE, m_tree);
    DDX_PymControl(pDX, IDC_MAIN_TEXT, m_mainEdit);
    DDX_PymControl(pDX, IDC_HELP_TEXT, m_helpEdit);
}

BOOL CDlgKYZiXunInfo::OnInitDialog()
{
    // The base call runs DoDataExchange, which ties the tree and edit members to their controls;
    // SetupMode and Refresh use them and must come later.
    CPymBaseDialog::OnInitDialog();
    // The service's answers come through the page frames' data windows.
    RegisterDataWindow(this);
    // Registration comes before Refresh, so that the dialog is already listed when the first
    // answer arrives.
    m_registered = true;
    SetupMode();
    Refresh();
    return TRUE;
}

void CDlgKYZiXunInfo::OnDestroy()
{
    // Done while the window still exists, and only if OnInitDialog got as far as registering it.
    if (m_registered)
        UnregisterDataWindow(this);
    m_registered = false;
    m_descriptions.clear();
    CPymBaseDialog::OnDestroy();
}

void CDlgKYZiXunInfo::SetupMode()
{
    const ModeLayout& layout = LayoutOf(m_nMode);
    SetWindowText(layout.caption);
    SetDlgItemText(IDC_TEXT_CAPTION, layout.textCaption);
    if (layout.okText)
        SetDlgItemText(IDOK, layout.okText);
    else
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    const int labels[] = {IDC_LABEL_1, IDC_LABEL_2, IDC_LABEL_3};
    for (int i = 0; i < 3; ++i) {
        // In appointment mode neither branch applies, and the labels keep the texts of the dialog
        // template.
        if (m_nMode == kIntroduction)
            GetDlgItem(labels[i])->ShowWindow(SW_HIDE);
        else if (m_nMode == kFeedback)
            SetDlgItemText(labels[i], layout.labels[i]);
    }
    const CString displayName = GetInfoServiceUser().userName;
    if (m_nMode == kIntroduction) {
        for (int id : {IDC_CONTACT_1, IDC_CONTACT_2, IDC_CONTACT_3, IDC_CONTACT_GROUP})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        static_cast<CEdit*>(GetDlgItem(IDC_CONTACT_2))->SetReadOnly(TRUE);
        SetDlgItemText(IDC_CONTACT_2, displayName);
        m_mainEdit.SetReadOnly(TRUE);
    } else if (m_nMode == kAppointment) {
        static_cast<CEdit*>(GetDlgItem(IDC_CONTACT_2))->SetReadOnly(TRUE);
        SetDlgItemText(IDC_CONTACT_2, displayName);
    }
    // An edit control's limit holds for typing and pasting, not for text set by the program, so a
    // longer description is still shown whole.
    m_mainEdit.SetLimitText(1024);
    static_cast<CEdit*>(GetDlgItem(IDC_CONTACT_1))->SetLimitText(100);
    static_cast<CEdit*>(GetDlgItem(IDC_CONTACT_3))->SetLimitText(100);
    // One column is chosen by selecting it; ticks would have no effect, as the send methods read
    // only the selected item.
    m_tree.ModifyStyle(TVS_CHECKBOXES, 0);
    LoadColumnHelp();
    CRect main = ChildRect(this, IDC_MAIN_TEXT);
    if (m_nMode == kIntroduction) {
        // The contact fields are hidden in this mode, so the text takes over their space down to
        // the bottom of the group.
        main.bottom = ChildRect(this, IDC_CONTACT_GROUP).bottom;
        MoveChild(this, IDC_MAIN_TEXT, main);
    } else if (m_nMode == kAppointment) {
        // The group starts above the first contact row; the text ends above the group.
        CRect group = ChildRect(this, IDC_CONTACT_GROUP);
        // With the first contact row at 200 the group begins at 185 and the text ends at 165.
        group.top = ChildRect(this, IDC_CONTACT_1).top - 15;
        MoveChild(this, IDC_CONTACT_GROUP, group);
        main.bottom = group.top - 20;
        MoveChild(this, IDC_MAIN_TEXT, main);
    }
}

// The settings are found under the mode's key, for example "YYKH_OPEN", "YYKH_INFO" and
// "YYKH_COLOR" for an appointment.
void CDlgKYZiXunInfo::LoadColumnHelp()
{
    CWinApp* app = AfxGetApp();
    const CString key = LayoutOf(m_nMode).helpKey;
    const int open = app ? static_cast<int>(app->GetProfileInt("KY_ZXINFO_HELP", key + "_OPEN", 0)) : 0;
    // Also taken when there is no application object, which is why the code below can use it
    // unchecked. The tree grows down over the place of the hidden help text.
    if (open == 0) {
        m_helpEdit.ShowWindow(SW_HIDE);
        CRect tree = ChildRect(this, IDC_COLUMN_TREE);
        tree.bottom = ChildRect(this, IDC_HELP_TEXT).bottom;
        MoveChild(this, IDC_COLUMN_TREE, tree);
        return;
    }
    CString info = app->GetProfileString("KY_ZXINFO_HELP", key + "_INFO", "");
    // A profile entry is a single line, so its line breaks are written out as backslash sequences
    // and turned into real ones here.
    info.Replace("\\r\\n", "\r\n");
    unsigned colour = 0;
    // The entry must begin with "0X" in that spelling, otherwise the colour stays 0, which is
    // black. The number is used directly as a COLORREF, whose lowest byte is red: "0X0000FF" is
    // red, not blue.
    std::sscanf(app->GetProfileString("KY_ZXINFO_HELP", key + "_COLOR", "").GetString(), "0X%6X", &colour);
    m_helpEdit.SetReadOnly(TRUE);
    m_helpEdit.SetBkColor(kPaleBlue);
    m_helpEdit.SetTextColor(static_cast<COLORREF>(colour));
    m_helpEdit.SetWindowText(info);
}

// Shows the text in place of a description. The colour outlasts the status, since no other method
// here sets it: descriptions loaded after the blue update notice appear in blue too.
void CDlgKYZiXunInfo::ShowStatus(const CString& text, COLORREF colour)
{
    m_tree.SetTextColor(colour);
    m_mainEdit.SetBkColor(kPaleBlue);
    m_mainEdit.SetTextColor(colour);
    m_mainEdit.SetWindowText(text);
}

// The body belongs to this method and is freed on each path, whether or not it could be built and
// sent.
bool CDlgKYZiXunInfo::Send(const CString& text, int function)
{
    DataBlock body;
    bool sent = false;
    if (BuildServiceBody(text, function, OwnerKey(), &body) > 0)
        sent = SendServiceBody(body, OwnerKey());
    body.Free();
    return sent;
}

void CDlgKYZiXunInfo::Refresh()
{
    m_tree.SetBkColor(kPaleBlue);
    // The service's requests travel on the quote channel of a page frame.
    if (!GetActivePageFrame()) {
        ShowStatus("无法连接到服务器...", kRed);
        return;
    }
    ShowStatus("正在更新数据...", kBlue);
    // Appointments have a list of their own; introduction and feedback both work on the column
    // list.
    if (m_nMode == kAppointment)
        Send(Build20105Text(0), 20105);
    else
        Send(Build20054Text(10000, ChannelAccount(), 0), 20054);
}

void CDlgKYZiXunInfo::OnRefresh() { Refresh(); }

// Events that ReadServiceAnswer does not accept for this window's key are dropped without a word.
LRESULT CDlgKYZiXunInfo::OnCommData(WPARAM, LPARAM lParam)
{
    ServiceAnswer answer;
    if (ReadServiceAnswer(reinterpret_cast<const CommEvent*>(lParam), OwnerKey(), answer))
        TakeAnswer(answer);
    return 0;
}

void CDlgKYZiXunInfo::TakeAnswer(const ServiceAnswer& answer)
{
    // Only a notice: the answer is still processed below.
    if (answer.wrapperMismatch)
        ShowMessage("Worning!!!!");
    if (answer.returnCode < 0) {
        // A failed verification without a text stays silent; other failures are shown even if
        // their text is empty.
        if (!answer.failureText.IsEmpty() || answer.function != TEXT_TABLE_VERIFY_FUNCTION)
            ShowMessage(answer.failureText);
        return;
    }
    // A successful verification brings nothing to display.
    if (answer.function == TEXT_TABLE_VERIFY_FUNCTION)
        return;
    // One parser per function. The casts give the branches a common pointer type, and any other
    // function number ends as null and is ignored.
    InfoServiceRequest* request = answer.function == 20054   ? static_cast<InfoServiceRequest*>(&m_columns)
                                  : answer.function == 20105 ? static_cast<InfoServiceRequest*>(&m_appointments)
                                  : answer.function == 20100 ? static_cast<InfoServiceRequest*>(&m_appointment)
                                  : answer.function == 20098 ? static_cast<InfoServiceRequest*>(&m_feedback)
                                                             : nullptr;
    if (!request)
        return;
    // A failed parse with return code 0 means that the answer itself named no error code, so the
    // request's name is put in front of the text.
    if (!request->ParseAnswer(answer.body, answer.bodyLength)) {
        ShowMessage(request->GetReturnCode() == 0 ? Prefix(answer.function) + request->GetErrorText()
                                                  : request->GetErrorText());
        return;
    }
    // The answer was well formed, but the service refused the request; the tree stays as it is.
    if (request->GetReturnCode() != 0) {
        ShowMessage(request->GetErrorText());
        return;
    }
    switch (answer.function) {
    case 20054: FillColumns(); break;
    case 20105: FillAppointments(); break;
    case 20100: ShowMessage("预约成功,我们的工作人员将尽快与您联系"); break;
    case 20098:
        // Emptied only once the service has accepted the feedback, so that a failed attempt does
        // not cost the user the typed text.
        m_mainEdit.SetWindowText("");
        ShowMessage("谢谢您的宝贵意见和建议");
        break;
    default: break;
    }
}

void CDlgKYZiXunInfo::FillColumns()
{
    // Descriptions and tree are rebuilt together, because the item data of the tree are the keys
    // of this map.
    m_descriptions.clear();
    m_tree.DeleteAllItems();
    std::vector<int> roots;
    // Keys of length 1 are the top level; the deeper levels are reached from there.
    m_columns.FindRowsByKeyLength(1, roots);
    for (int row : roots)
        InsertColumnChildren(TVI_ROOT, row);
    Preselect();
    // The button goes away only after a list has arrived, so a failed request can be repeated with
    // it.
    GetDlgItem(IDC_REFRESH)->ShowWindow(SW_HIDE);
}

// Inserts the row's column under the parent, then its own children (rows
// whose site is its key and one byte more).
void CDlgKYZiXunInfo::InsertColumnChildren(HTREEITEM parent, int row)
{
    namespace col = service_columns;
    // Feedback goes only to columns that take it.
    if (m_nMode == kFeedback && Cell(m_columns, row, col::kTitle).Trim() != "1")
        return;
    // A column turned away above never gets here, which leaves out its whole subtree as well, even
    // children that would take feedback.
    const int number = std::atoi(Cell(m_columns, row, col::kNumber).GetString());
    HTREEITEM item = m_tree.InsertItem(Cell(m_columns, row, col::kName), parent);
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(number));
    m_descriptions[number] = Cell(m_columns, row, col::kContent);
    std::vector<int> children;
    // Keys grow by one byte with each level, so the recursion ends at the longest key: "A" leads
    // to "AB", and that to "ABC".
    m_columns.FindChildRows(Cell(m_columns, row, col::kSite), children);
    for (int child : children)
        InsertColumnChildren(item, child);
}

// This list is flat: cells 0, 1 and 2 of a row are the number, the name and the description, and
// each row becomes a root item.
void CDlgKYZiXunInfo::FillAppointments()
{
    m_descriptions.clear();
    m_tree.DeleteAllItems();
    for (int row = 0; row < m_appointments.GetRowCount(); ++row) {
        const int number = std::atoi(Cell(m_appointments, row, 0).GetString());
        HTREEITEM item = m_tree.InsertItem(Cell(m_appointments, row, 1));
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(number));
        m_descriptions[number] = Cell(m_appointments, row, 2);
    }
    Preselect();
    GetDlgItem(IDC_REFRESH)->ShowWindow(SW_HIDE);
}

// Searches depth first: an item, then everything below it, then its next sibling. A null start
// gives null, which ends the recursion at items without children.
HTREEITEM CDlgKYZiXunInfo::FindItem(HTREEITEM first, bool byNumber) const
{
    for (HTREEITEM item = first; item; item = m_tree.GetNextSiblingItem(item)) {
        if (byNumber ? static_cast<int>(m_tree.GetItemData(item)) == m_nPreselectNumber
                     : m_tree.GetItemText(item) == m_strPreselectName)
            return item;
        if (HTREEITEM found = FindItem(m_tree.GetChildItem(item), byNumber))
            return found;
    }
    return nullptr;
}

void CDlgKYZiXunInfo::Preselect()
{
    // A number of 0 or more goes before the name, and with neither the first root item is taken. A
    // number or name that isn't found selects nothing.
    HTREEITEM item = m_nPreselectNumber >= 0        ? FindItem(m_tree.GetRootItem(), true)
                     : !m_strPreselectName.IsEmpty() ? FindItem(m_tree.GetRootItem(), false)
                                                     : m_tree.GetRootItem();
    if (!item)
        return;
    m_tree.SetFocus();
    // Selecting the item makes the tree send its change notice, and OnSelChanged then fills the
    // text field.
    m_tree.SelectItem(item);
}

void CDlgKYZiXunInfo::OnSelChanged(NMHDR*, LRESULT* result)
{
    if (HTREEITEM item = m_tree.GetSelectedItem()) {
        // The fallback text is for a number without an entry; an entry that is empty is shown as
        // empty.
        const auto found = m_descriptions.find(static_cast<int>(m_tree.GetItemData(item)));
        const CString description = found != m_descriptions.end() ? found->second : CString("没有说明");
        CString text;
        text.Format("名称: %s \r\n说明: %s", m_tree.GetItemText(item).GetString(), description.GetString());
        m_mainEdit.SetWindowText(text);
    }
    // Tells OnMainEditFocus that the field now holds a description and not the user's own words.
    m_clearOnFocus = true;
    if (result)
        *result = 0;
}

void CDlgKYZiXunInfo::OnTreeClick(NMHDR*, LRESULT* result)
{
    // The click notice carries no position, so the cursor is asked for it and converted to the
    // tree's coordinates.
    CPoint point;
    ::GetCursorPos(&point);
    m_tree.ScreenToClient(&point);
    UINT flags = 0;
    // Counts only hits on the icon, label or state image; a click on an expand button leaves the
    // selection alone.
    if (HTREEITEM item = m_tree.HitTest(point, &flags); item && (flags & TVHT_ONITEM))
        m_tree.SelectItem(item);
    if (result)
        *result = 0;
}

void CDlgKYZiXunInfo::OnMainEditFocus()
{
    // The feedback is typed where the column's description was shown.
    if (m_nMode == kFeedback && m_clearOnFocus)
        m_mainEdit.SetWindowText("");
    // Cleared on the first focus, so leaving the field and returning keeps what was typed until
    // another column is selected.
    m_clearOnFocus = false;
}

// Queues the text and posts a message instead of opening the box at once, so the calling handler
// finishes first.
void CDlgKYZiXunInfo::ShowMessage(const CString& text)
{
    MessageRecord record;
    record.text = text;
    GetWindowText(record.caption);
    record.icon = MB_ICONINFORMATION;
    m_messages.push_back(std::move(record));
    // OnShowMessage acts only on the value 1 and takes its record from the front of the queue, not
    // from this pointer.
    PostMessage(WM_COLUMNS_MESSAGE, 1, reinterpret_cast<LPARAM>(&m_messages.back()));
}

LRESULT CDlgKYZiXunInfo::OnShowMessage(WPARAM wParam, LPARAM)
{
    // Messages posted one after another each keep their own text.
    if (wParam != 1 || m_messages.empty())
        return 0;
    // The record is copied and removed before the box opens: the box runs its own message loop, in
    // which the next posted message can enter this method again and must find the next record.
    const MessageRecord record = m_messages.front();
    m_messages.pop_front();
    MessageBox(record.text, record.caption, record.icon);
    return 0;
}

// Passes the check's result through, so that a chain of calls joined by "||" stops at the first
// bad field and reports just that one.
bool CDlgKYZiXunInfo::Require(bool valid, const char* message, int focusId)
{
    if (valid)
        return true;
    ShowMessage(message);
    if (CWnd* field = GetDlgItem(focusId))
        field->SetFocus();
    return false;
}

// The base version isn't called, so the dialog stays open after sending. In introduction mode the
// Enter key does nothing here.
void CDlgKYZiXunInfo::OnOK()
{
    if (m_nMode == kAppointment)
        SendAppointment();
    else if (m_nMode == kFeedback)
        SendFeedback();
}

void CDlgKYZiXunInfo::SendAppointment()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    CString phone, email;
    GetDlgItemText(IDC_CONTACT_1, phone);
    GetDlgItemText(IDC_CONTACT_3, email);
    // The phone may be of either kind: it needs 7 characters or more, and the mobile prefixes are
    // not checked.
    if (!Require(IsValidPhoneNumber(phone, 7, true), "请填写必要的联系电话,以便我们的工作人员及时与你联系",
                 IDC_CONTACT_1) ||
        !Require(IsValidEmail(email, 0), "请填写正确的邮箱地址,以便我们的工作人员及时与你联系", IDC_CONTACT_3))
        return;
    const InfoServiceUser& user = GetInfoServiceUser();
    // The column goes out as the number stored in the tree item, and separators in the mail
    // address become blanks.
    Send(Build20100Text(user.departmentId, ChannelAccount(), static_cast<int>(m_tree.GetItemData(item)), phone,
                        Without(email, ";,", " "), "", 1),
         20100);
}

void CDlgKYZiXunInfo::SendFeedback()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    CString mobile, fixedLine, email, advice;
    GetDlgItemText(IDC_CONTACT_1, mobile);
    GetDlgItemText(IDC_CONTACT_2, fixedLine);
    GetDlgItemText(IDC_CONTACT_3, email);
    m_mainEdit.GetWindowText(advice);
    if (!Require(IsValidPhoneNumber(fixedLine, 7, true), "请填写正确的固定电话号码,以便我们的工作人员及时与你联系",
                 IDC_CONTACT_2) ||
        !Require(IsValidPhoneNumber(mobile, 11, false), "请填写正确的手机号码,以便我们的工作人员及时与你联系",
                 IDC_CONTACT_1) ||
        !Require(IsValidEmail(email, 0), "请填写正确的邮箱地址,以便我们的工作人员及时与你联系", IDC_CONTACT_3) ||
        !Require(!advice.IsEmpty(), "请您留下宝贵的意见和建议.", IDC_MAIN_TEXT))
        return;
    const InfoServiceUser& user = GetInfoServiceUser();
    // Both phone numbers travel as one text joined by a full-width comma. Separators become blanks
    // in the advice but are simply removed from the mail address.
    Send(Build20098Text(user.departmentId, ChannelAccount(), static_cast<int>(m_tree.GetItemData(item)),
                        Without(advice, ";,", " "), fixedLine + "，" + mobile, Without(email, ";,", ""), 1),
         20098);
}

void RunAppointmentDialog(int preselectNumber)
{
    CDlgKYZiXunInfo dialog(AfxGetMainWnd());
    // Set before DoModal, because OnInitDialog already lays out the controls and sends the request
    // by the mode. A negative number leaves the choice to Preselect's fallbacks.
    dialog.m_nMode = CDlgKYZiXunInfo::kAppointment;
    dialog.m_nPreselectNumber = preselectNumber;
    dialog.DoModal();
}
