/*
 * Runs a dialog in which the user applies for an information service grade. Opening it starts two
 * chains of requests: 20012 for the grades followed by 20037 for their services, and 20111 for the
 * highest grade, preceded by a question to the business container if that is available. Answers
 * arrive through OnCommData, are sorted by HandleAnswer and stored by the Take methods. When both
 * chains are done, m_step moves from the download page to the service table (0), then the method
 * page (1) and the application (2), which sends 20030. Steps and closing messages travel as window
 * messages with a code.
 */
#include "info/views/ZiXunUserGrade.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "core/DealboxBinding.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/DataWindowList.h"
#include "frames/FrameNotifyHooks.h"
#include "info/InfoServiceAnswer.h"
#include "info/InfoServiceUser.h"
#include "info/views/InfoServiceSend.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "controls/DlgWaitProgress.h"

namespace {

// The template's controls.
constexpr int IDC_GRADE_FEE_LIST = 10396;
constexpr int IDC_GRADE_NEXT = 10397;
constexpr int IDC_GRADE_PREVIOUS = 10398;
constexpr int IDC_GRADE_COMBO = 10399;
constexpr int IDC_GRADE_COMMISSION_LIST = 10400;
constexpr int IDC_GRADE_SERVICE_LIST = 10401;
constexpr int IDC_GRADE_METHOD = 10402;
constexpr int IDC_GRADE_PERIOD = 10403;
constexpr int IDC_GRADE_TITLE = 10404;
constexpr int IDC_GRADE_METHOD_LABEL = 10405;
constexpr int IDC_GRADE_GRADE_LABEL = 10406;
constexpr int IDC_GRADE_USER = 10407;
constexpr int IDC_GRADE_CURRENT = 10408;
constexpr int IDC_GRADE_HIGHEST = 10409;
constexpr int IDC_GRADE_UPDATE = 10410;
constexpr int IDC_GRADE_RELOGIN = 10411;
constexpr int IDC_GRADE_AUTO_PROMPT = 10412;
constexpr int IDC_GRADE_NAME = 10413;
constexpr int IDC_GRADE_TEXT = 10414;

constexpr int kVerifyFunction = 0x8AD0;
// The container's request and answer kind for the average daily assets.
constexpr int32_t kAssetsQuery = 54;
constexpr UINT kHighestGradeTimer = 1;
constexpr UINT kHighestGradeWait = 30000;
constexpr const char* kContainerLibrary = "Dealbox.dll";
constexpr int kVerifyText = 563;
constexpr const char* kCaption = "资讯等级申请协议";
constexpr const char* kHighestPrefix = "您可申请最高等级：";
constexpr const char* kPeriods[] = {"季度", "半年", "一年"};

// Copies the bytes instead of casting the pointer, because fields in packets and container records
// need not be aligned for T.
template <typename T>
T Read(const uint8_t* p)
{
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Converts GBK bytes to the program's UTF-8 text. A length of zero or less gives an empty string,
// which lets callers pass a difference of sizes without checking it first.
CString BytesText(const uint8_t* data, int length)
{
    return length > 0 ? CString(GbkToUtf8(std::string_view(reinterpret_cast<const char*>(data), length))) : CString();
}

CString Decimal(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

CString ProfileFile() { return GetFolderPath(FOLDER_SETTING) + "LumoStar.ini"; }

// The cell of the answer's expected column n in a row.
CString Cell(const InfoServiceRequest& answer, int row, int n)
{
    return answer.GetCell(row, static_cast<int>(answer.GetColumnPos(n)));
}

// Column numbers of the expected names the wizard reads.
namespace grade {
// These number the expected columns, not the positions in the answer; Cell maps them through
// GetColumnPos. Use them with Cell and not with GetCell directly.
constexpr int kRankNo = 1, kIndexType = 2, kRankName = 4, kIndexMax = 5, kIndexMin = 6, kFee = 7, kFee1 = 8,
              kFee2 = 9, kRankTs = 11, kAgreement = 12;
}
namespace service {
constexpr int kRankNo = 1, kServiceNo = 3, kTitle = 4, kName = 5, kSite = 7, kContent = 9;
}

// Replaces each byte 3 in the service's text by a line end, so that the agreement shows as
// separate lines.
CString WithLineEnds(const CString& text)
{
    std::string out;
    for (char c : text.str())
        out += c == '\x03' ? std::string("\r\n") : std::string(1, c);
    return CString(std::move(out));
}

// Holds the installed prompt in a function static, which exists from the first call on. It starts
// empty, and ApplyForGrade checks for that.
GradeAgreementPrompt& AgreementPrompt()
{
    static GradeAgreementPrompt prompt;
    return prompt;
}

}  // namespace

// Department number for the grade, service and application requests. OnInitDialog sets it from the
// logged-in user before the first request goes out.
int& GradeWizardDepartment()
{
    static int department = 0;
    return department;
}

// Below 1 the container is not asked for the assets. The start value -2 therefore keeps the
// question off until InstallGradeWizard sets 1.
int& GradeContainerQuery()
{
    static int query = -2;
    return query;
}

// The user's present grade as a number, set in OnInitDialog and sent along with the application.
int& GradeWizardCurrentGrade()
{
    static int grade = 0;
    return grade;
}

BEGIN_MESSAGE_MAP(CZiXunUserGrade, CPymBaseDialog)
    ON_REGISTERED_MESSAGE(RWM_TRAMSIG, OnContainerMessage)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_GRADE_PREVIOUS, OnPrevious)
    ON_BN_CLICKED(IDC_GRADE_NEXT, OnNext)
    ON_BN_CLICKED(IDCANCEL, OnLeave)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_BN_CLICKED(IDC_GRADE_UPDATE, OnUpdateInfo)
    ON_BN_CLICKED(IDC_GRADE_RELOGIN, OnRelogin)
    ON_MESSAGE(WM_GRADE_WIZARD_MESSAGE, OnWizardMessage)
    ON_BN_CLICKED(IDC_GRADE_AUTO_PROMPT, OnAutoPrompt)
    ON_CBN_SELCHANGE(IDC_GRADE_METHOD, OnMethodChanged)
    ON_NOTIFY(NM_CLICK, IDC_GRADE_FEE_LIST, OnTableClick)
    ON_NOTIFY(NM_CLICK, IDC_GRADE_COMMISSION_LIST, OnTableClick)
    ON_NOTIFY(NM_CLICK, IDC_GRADE_SERVICE_LIST, OnServiceTableClick)
    ON_CBN_SELCHANGE(IDC_GRADE_COMBO, OnGradeSelected)
END_MESSAGE_MAP()

CZiXunUserGrade::CZiXunUserGrade(CWnd* parent) : CPymBaseDialog(IDD_USER_GRADE, parent)
{
    // The business container knows the user's assets; the order-entry bar
    // may already have made its window, else the wizard makes one.
    CDealboxBinding& binding = GetDealboxBinding();
    // An existing container window is reused. A new one is made only if the library loads, and the
    // destructor leaves it in place for later users.
    if (binding.Load(kContainerLibrary) && !::IsWindow(GetDealboxWindow())) {
        HWND container = nullptr;
        try {
            container = binding.m_create(nullptr);
        } catch (...) {
            // An exception from the library's create function counts as no container;
            // AskForHighestGrade then asks the service without the assets.
            container = nullptr;
        }
        SetDealboxWindow(container);
    }
    if (::IsWindow(GetDealboxWindow())) {
        // AskForHighestGrade points the shared binding at this dialog, so the former peer is kept
        // here for the destructor to put back.
        m_savedPeer = binding.m_peer;
        m_savedPeerWindow = binding.m_peerWindow;
    }
}

CZiXunUserGrade::~CZiXunUserGrade()
{
    if (::IsWindow(GetDealboxWindow())) {
        GetDealboxBinding().m_peer = m_savedPeer;
        GetDealboxBinding().m_peerWindow = m_savedPeerWindow;
    }
}

// Both arguments are ignored; the call is a plain DoModal.
INT_PTR CZiXunUserGrade::DoModalFor(void*, int) { return DoModal(); }

// The window handle, cut to 32 bits, goes out with each request, and OnCommData accepts only
// packets that carry the same key. It is meaningful only while the window exists.
uint32_t CZiXunUserGrade::OwnerKey() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd)); }

void CZiXunUserGrade::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRADE_FEE_LIST, m_feeList);
}

BOOL CZiXunUserGrade::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The service's answers reach the open wizard through the page frames'
    // list of data windows; without it the wizard would wait for ever.
    RegisterDataWindow(this);
    m_registered = true;
    const InfoServiceUser& user = GetInfoServiceUser();
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_METHOD));
    // The item data, 1 for assets and 2 for membership, identifies the method. The list index
    // cannot, because either entry may be missing. With both present, the last one, membership, is
    // preselected.
    if (user.mayApplyByAssets == 1)
        method->SetItemData(method->AddString("日均资产（万元）"), 1);
    if (user.mayApplyByMembership == 1)
        method->SetItemData(method->AddString("会员模式（元）"), 2);
    if (method->GetCount() > 0)
        method->SetCurSel(method->GetCount() - 1);
    auto* period = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_PERIOD));
    for (const char* name : kPeriods)
        period->AddString(name);
    period->SetCurSel(0);

    GradeWizardDepartment() = user.departmentId;
    GradeWizardCurrentGrade() = std::atoi(user.currentGradeNumber.GetString());
    m_userNumber = user.userNumber;
    m_department = Decimal(user.departmentId);
    SetDlgItemText(IDC_GRADE_USER, "用户：" + m_userNumber);
    SetDlgItemText(IDC_GRADE_NAME, "名称：" + user.userName);
    SetDlgItemText(IDC_GRADE_CURRENT, "您目前等级：" + user.currentGradeName);
    CStringArray lines;
    // The first line of applicableGrades is the highest grade, the same order that
    // TakeHighestGrade writes.
    const CString highest = user.applicableGrades.IsEmpty() ? CString() : [&] {
        SplitString(user.applicableGrades, "\r\n", lines);
        return lines[0];
    }();
    SetDlgItemText(IDC_GRADE_HIGHEST, kHighestPrefix + highest);
    for (int id : {IDC_GRADE_FEE_LIST, IDC_GRADE_COMMISSION_LIST, IDC_GRADE_SERVICE_LIST}) {
        auto* list = static_cast<CListCtrl*>(GetDlgItem(id));
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    }
    // -1 means nothing chosen yet; ShowMethodPage and ApplyForGrade set the real values.
    m_method = m_gradePosition = m_period = -1;
    const int prompt = static_cast<int>(GetPrivateProfileIntA("GradeAutoUpdatePrompt", "AutoUpdatePrompt", 0,
                                                              ProfileFile()));
    // The stored value is the reverse of the box: 0, also the default for a missing entry, means
    // checked. OnAutoPrompt writes it the same way.
    CheckDlgButton(IDC_GRADE_AUTO_PROMPT, prompt == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Step -1 shows the download page, with Next and Previous disabled, until both request chains
    // have been answered.
    m_step = -1;
    ShowStep();
    // Starts the highest-grade chain by a posted code 5, so it runs once this handler has returned
    // to the message loop. The grade table is requested directly below and does not wait for it.
    ShowWizardMessage("", false, 5);
    RequestGradeTable();
    CenterWindowOnScreen(this);
    // Kept as the caption for the question boxes in ApplyForGrade and OnLeave.
    GetWindowText(m_caption);
    return TRUE;
}

void CZiXunUserGrade::OnDestroy()
{
    // Takes the dialog off the list of data windows before its window is gone, so that no later
    // answer is passed to it. The flag keeps this paired with the registration in OnInitDialog.
    if (m_registered)
        UnregisterDataWindow(this);
    m_registered = false;
    CPymBaseDialog::OnDestroy();
}

// Builds and sends one service request. If the body cannot be built nothing is sent, and the block
// is freed in either case.
void CZiXunUserGrade::Send(const CString& text, int function)
{
    DataBlock body;
    if (BuildServiceBody(text, function, OwnerKey(), &body) > 0)
        SendServiceBody(body, OwnerKey());
    body.Free();
}

// Asks with 20111 which grade the user may apply for. Callers pass -1.0 when the assets are not
// known; the value is narrowed to float for the request.
void CZiXunUserGrade::SendHighestGradeRequest(double value)
{
    const InfoServiceUser& user = GetInfoServiceUser();
    Send(Build20111Text(user.departmentId, user.userNumber, static_cast<float>(value)), 20111);
}

// First link of the grade chain: TakeGradeTable handles the answer and then asks for the services.
void CZiXunUserGrade::RequestGradeTable()
{
    Send(Build20012Text(GradeWizardDepartment(), 0, '0', 3, "", 0), 20012);
}

// Sends or posts a wizard code together with the text to show. The record is a member because a
// posted message is read after this method has returned, when a local would be gone.
void CZiXunUserGrade::ShowWizardMessage(const CString& text, bool send, int code)
{
    m_message.text = text;
    m_message.caption = kCaption;
    m_message.icon = 64;
    const auto record = reinterpret_cast<LPARAM>(&m_message);
    if (send)
        SendMessage(WM_GRADE_WIZARD_MESSAGE, static_cast<WPARAM>(code), record);
    else
        PostMessage(WM_GRADE_WIZARD_MESSAGE, static_cast<WPARAM>(code), record);
}

// Codes 1 and 3 show the record's text and close the dialog, code 4 reports that one request chain
// is finished, and code 5 starts the highest-grade request. The dialog result is IDCANCEL even
// after a successful application, so callers cannot tell the outcome from it.
LRESULT CZiXunUserGrade::OnWizardMessage(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const MessageRecord*>(lParam);
    switch (wParam) {
    case 1:
    case 3:
        if (record)
            MessageBox(record->text, record->caption, wParam == 3 ? 0x20 : record->icon);
        EndDialog(IDCANCEL);
        break;
    case 4:
        // Each chain posts code 4 when it ends. The first one finds the other state not yet at 2
        // and changes nothing; the second one opens the first page.
        if (m_gradeTableState == 2 && m_highestGradeState == 2) {
            m_step = 0;
            ShowStep();
        }
        break;
    case 5:
        m_highestGradeState = 1;
        AskForHighestGrade();
        break;
    default:
        break;
    }
    return 0;
}

// With the business container the wizard first asks it for the user's
// average daily assets (answered by "TRAMSIG" kind 54); without an answer
// in 30 seconds it asks the service without them.
void CZiXunUserGrade::AskForHighestGrade()
{
    HWND container = GetDealboxWindow();
    CDealboxBinding& binding = GetDealboxBinding();
    // Without permission to ask or without a container window, the service is asked at once, and
    // neither the binding nor the timer is touched.
    if (GradeContainerQuery() < 1 || !::IsWindow(container)) {
        SendHighestGradeRequest(-1.0);
        return;
    }
    // Makes this dialog the binding's peer before the question goes out, so that it is already in
    // place if the container answers during the call.
    binding.m_peer = this;
    binding.m_peerWindow = m_hWnd;
    if (binding.m_flag) {
        SendHighestGradeRequest(-1.0);
    } else {
        // Nine bytes, of which the first four hold the query kind 54 and the rest stay zero.
        std::vector<uint8_t> block(9, 0);
        std::memcpy(block.data(), &kAssetsQuery, 4);
        ::SendMessageA(container, RWM_TRAMSIG, block.size(), reinterpret_cast<LPARAM>(block.data()));
    }
    SetTimer(kHighestGradeTimer, kHighestGradeWait, nullptr);
    m_timerRunning = true;
}

LRESULT CZiXunUserGrade::OnContainerMessage(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const uint8_t*>(lParam);
    // The record holds the kind at offset 0 and a double at offset 8, so 16 bytes is the least
    // that can be read. Other kinds are ignored.
    if (!record || wParam < 16 || Read<int32_t>(record) != kAssetsQuery)
        return 0;
    m_highestGradeState = 1;
    // The container has answered, so the request without assets that the timer would send is no
    // longer needed.
    if (m_timerRunning)
        KillTimer(kHighestGradeTimer);
    m_timerRunning = false;
    SendHighestGradeRequest(Read<double>(record + 8));
    return 0;
}

void CZiXunUserGrade::OnTimer(UINT_PTR id)
{
    if (id != kHighestGradeTimer) {
        CPymBaseDialog::OnTimer(id);
        return;
    }
    // The timer is meant to fire once, whereas a Windows timer repeats until it is killed.
    KillTimer(kHighestGradeTimer);
    // A timer message can still be waiting in the queue after KillTimer. The cleared flag shows
    // that the container's answer came first.
    if (!m_timerRunning)
        return;
    m_timerRunning = false;
    m_highestGradeState = 1;
    SendHighestGradeRequest(-1.0);
}

// Common starting point of the pages: everything that depends on the step is hidden and both step
// buttons are disabled. Each page then shows and enables what it needs, so call this first.
void CZiXunUserGrade::HideWizardControls()
{
    for (int id : {IDC_GRADE_FEE_LIST, IDC_GRADE_COMMISSION_LIST, IDC_GRADE_SERVICE_LIST, IDC_GRADE_COMBO,
                   IDC_GRADE_METHOD, IDC_GRADE_PERIOD, IDC_GRADE_METHOD_LABEL, IDC_GRADE_GRADE_LABEL,
                   IDC_GRADE_UPDATE, IDC_GRADE_RELOGIN, IDOK})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_GRADE_PREVIOUS)->EnableWindow(FALSE);
    GetDlgItem(IDC_GRADE_NEXT)->EnableWindow(FALSE);
}

// Shows the page for m_step. A return of 0 can come only from ApplyForGrade and tells OnNext that
// the step was not taken.
int CZiXunUserGrade::ShowStep()
{
    if (m_step == 1) {
        ShowMethodPage();
        return 1;
    }
    if (m_step == 2)
        return ApplyForGrade();
    if (m_step != 0) {
        // Any step other than 0, 1 or 2 stays on the download page while the service table is
        // empty, and becomes step 0 once it has rows.
        if (static_cast<CListCtrl*>(GetDlgItem(IDC_GRADE_SERVICE_LIST))->GetItemCount() == 0) {
            HideWizardControls();
            GetDlgItem(IDC_GRADE_SERVICE_LIST)->ShowWindow(SW_SHOW);
            SetDlgItemText(IDC_GRADE_TITLE, "正在下载...等级对应服务明细表");
            SetDlgItemText(IDC_GRADE_NEXT, "下一步");
            SetDlgItemText(IDC_GRADE_TEXT, "正在下载相应数据.请耐心等待.....");
            return 1;
        }
        m_step = 0;
    }
    HideWizardControls();
    GetDlgItem(IDC_GRADE_SERVICE_LIST)->ShowWindow(SW_SHOW);
    SetDlgItemText(IDC_GRADE_TITLE, "等级对应服务明细表");
    SetDlgItemText(IDC_GRADE_NEXT, "下一步");
    GetDlgItem(IDC_GRADE_NEXT)->EnableWindow(TRUE);
    CString text = "银穗资讯服务由柯屿证券面向全体投资者推出的证券投资资讯分级服务，您可以在允许的范围内申请相应的服务等级，"
                   "一旦申请成功后即可浏览相应的资讯信息。\r\n\r\n"
                   "※:表示不提供此项服务  △:表示只能浏览资讯标题  ●:表示可以查看资讯内容\r\n\r\n";
    // Goes by the stored index and not by the key, so the descriptions follow the order in which
    // TakeServices added the services, the same as the table's columns.
    for (int index = 0; index < m_services.GetCount(); ++index) {
        int32_t key = 0;
        if (!FindKeyByIndex(index, key, m_services))
            continue;
        const TextItem* item = m_services.Find(key);
        text += item->name + ":\r\n\t" + item->detail + "\r\n\r\n";
    }
    SetDlgItemText(IDC_GRADE_TEXT, text);
    return 1;
}

// Shows the controls for the chosen method. It also runs on each change of method, which is why it
// begins by hiding everything: otherwise the other method's table would stay visible.
void CZiXunUserGrade::ShowMethodPage()
{
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_METHOD));
    if (method->GetCurSel() < 0)
        method->SetCurSel(0);
    HideWizardControls();
    for (int id : {IDC_GRADE_METHOD, IDC_GRADE_METHOD_LABEL, IDC_GRADE_COMBO, IDC_GRADE_GRADE_LABEL})
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    DWORD_PTR data = 0;
    // Reads the method from the item data, 1 or 2. With no entry in the list m_method becomes -1,
    // no table is shown, and ApplyForGrade refuses to go on.
    m_method = GetComboItemData(method, data, -1) ? static_cast<int>(data) : -1;
    const char* title = nullptr;
    int list = 0;
    if (m_method == 1) {
        title = "等级对应佣金明细表";
        list = IDC_GRADE_COMMISSION_LIST;
    } else if (m_method == 2) {
        GetDlgItem(IDC_GRADE_PERIOD)->ShowWindow(SW_SHOW);
        title = "等级对应费用明细表";
        list = IDC_GRADE_FEE_LIST;
    }
    if (title) {
        GetDlgItem(list)->ShowWindow(SW_SHOW);
        SetDlgItemText(IDC_GRADE_TITLE, title);
    }
    SetDlgItemText(IDC_GRADE_NEXT, "申请");
    GetDlgItem(IDC_GRADE_PREVIOUS)->EnableWindow(TRUE);
    GetDlgItem(IDC_GRADE_NEXT)->EnableWindow(TRUE);
    method->SetFocus();
}

void CZiXunUserGrade::OnNext()
{
    // The step is raised first because ShowStep acts on the new value. If step 2 returns 0, for
    // example because no grade is chosen, the step drops back to 1 and the method page is drawn
    // again with its buttons enabled.
    ++m_step;
    if (ShowStep() == 0) {
        --m_step;
        ShowStep();
    }
    CStringArray lines;
    if (!GetInfoServiceUser().applicableGrades.IsEmpty() &&
        SplitString(GetInfoServiceUser().applicableGrades, "\r\n", lines) > 0)
        SelectGradeByName(lines[0]);
}

void CZiXunUserGrade::OnPrevious()
{
    --m_step;
    ShowStep();
}

// Checks the choice, asks for confirmation, has the agreement accepted and sends 20030. It returns
// 0 when the choice is incomplete or the user says no, and 1 when it has sent the request or has
// returned to the method page itself.
int CZiXunUserGrade::ApplyForGrade()
{
    GetDlgItem(IDC_GRADE_PREVIOUS)->EnableWindow(FALSE);
    GetDlgItem(IDC_GRADE_NEXT)->EnableWindow(FALSE);
    auto* grades = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_COMBO));
    auto* periods = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_PERIOD));
    CString gradeName;
    if (grades->GetCurSel() >= 0)
        grades->GetLBText(grades->GetCurSel(), gradeName);
    CString line, fee;
    if (m_method == 1) {
        // Positions count from 1, so no selection (-1) becomes 0 and is refused. The lookup
        // further down subtracts the 1 again.
        m_gradePosition = grades->GetCurSel() + 1;
        m_period = 0;
        if (m_gradePosition <= 0)
            return 0;
        line = "您选择的申请等级是：" + gradeName;
    } else if (m_method == 2) {
        m_gradePosition = grades->GetCurSel() + 1;
        m_period = periods->GetCurSel() + 1;
        if (m_gradePosition <= 0 || m_period <= 0)
            return 0;
        // Row 0 holds the headings, so the search starts at 1. The period number is also the
        // column: 2 is the half year, kPeriods[1] and column 2 of m_feeGrid.
        for (size_t r = 1; r < m_feeGrid.size(); ++r)
            if (m_feeGrid[r][0].CompareNoCase(gradeName) == 0)
                fee = m_feeGrid[r][static_cast<size_t>(m_period)];
        line = "您选择的申请等级是：" + gradeName + "，缴费时间是" + kPeriods[m_period - 1] + "，缴费金额为：" + fee;
    } else {
        return 0;
    }
    SetItemText(this, IDC_GRADE_TEXT, line, 2);
    CString methodText;
    GetDlgItemText(IDC_GRADE_METHOD, methodText);
    if (MessageBox("您选择的申请方式是：" + methodText + "\r\n" + line, m_caption,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 0;
    DWORD_PTR number = 0;
    if (!GetComboItemData(grades, number, m_gradePosition - 1))
        return 0;
    // The combo's item data is the grade number, which is the key of m_grades. The entry supplies
    // the agreement text and the name for the success message.
    const TextItem* grade = m_grades.Find(static_cast<int32_t>(number));
    if (!grade)
        return 0;
    CString agreement = grade->detail + "\r\n\r\n";
    // m_readable is filled by TakeServices and has an entry only for grades with at least one
    // service in full content; for other grades the list is left out.
    if (auto it = m_readable.find(grade->name); it != m_readable.end())
        agreement += "您可浏览的栏目列表为：\r\n" + it->second;
    // The agreement is read and accepted before the application leaves.
    const GradeAgreementPrompt& agree = AgreementPrompt();
    // Without an installed prompt the application is not sent, just as when the user declines.
    if (agree && agree(this, kCaption, agreement) == IDOK) {
        m_chosenGrade = grade->name;
        // Period and method go out as digits. Applying by assets has period 0 and sends '1';
        // quarter, half year and year send '2', '3' and '4'. The method is sent as '1' or '2'. For
        // method 1 the fee is empty.
        Send(Build20030Text(GradeWizardDepartment(), m_userNumber, static_cast<char>('1' + m_period), fee, '3',
                            Decimal(GradeWizardCurrentGrade()), Decimal(static_cast<int>(number)), '2',
                            static_cast<char>('0' + m_method), 1),
             20030);
    } else {
        // Sets the step back here and returns 1, since a 0 would make OnNext lower it a second
        // time.
        m_step = 1;
        ShowStep();
    }
    return 1;
}

// Selects the first entry with this name, ignoring case, and leaves the selection alone if there
// is none. Setting it from code raises no CBN_SELCHANGE, so OnGradeSelected does not run and the
// tables do not follow.
void CZiXunUserGrade::SelectGradeByName(const CString& name)
{
    auto* grades = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_COMBO));
    for (int i = 0; i < grades->GetCount(); ++i) {
        CString text;
        grades->GetLBText(i, text);
        if (text.CompareNoCase(name) == 0) {
            grades->SetCurSel(i);
            return;
        }
    }
}

void CZiXunUserGrade::OnGradeSelected()
{
    const int selection = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_COMBO))->GetCurSel();
    for (int id : {IDC_GRADE_COMMISSION_LIST, IDC_GRADE_FEE_LIST}) {
        auto* list = static_cast<CListCtrl*>(GetDlgItem(id));
        // The combo runs in the opposite order to the tables: with 5 rows, selection 0 is row 4.
        // With no selection (-1) the row equals the row count and is skipped below.
        const int row = list->GetItemCount() - selection - 1;
        if (row < 0 || row >= list->GetItemCount())
            continue;
        list->EnsureVisible(row, FALSE);
        list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void CZiXunUserGrade::OnTableRow(int listId, int row, int column)
{
    auto* grades = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_COMBO));
    const int count = grades->GetCount();
    // The reverse of the mapping in OnGradeSelected: with 5 grades, row 0 selects entry 4. A click
    // outside the rows gives -1 and changes nothing.
    if (row >= 0 && row < count)
        grades->SetCurSel(count - row - 1);
    auto* periods = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_PERIOD));
    // In the fee table column 0 is the grade name and columns 1 to 3 are the periods, so a click
    // on a fee selects its period too.
    if (listId == IDC_GRADE_FEE_LIST && column > 0 && column <= periods->GetCount())
        periods->SetCurSel(column - 1);
}

void CZiXunUserGrade::OnTableClick(NMHDR* header, LRESULT* result)
{
    const auto* item = reinterpret_cast<NMITEMACTIVATE*>(header);
    OnTableRow(static_cast<int>(header->idFrom), item->iItem, item->iSubItem);
    *result = 0;
}

void CZiXunUserGrade::OnServiceTableClick(NMHDR*, LRESULT* result) { *result = 0; }

// Also reached by Escape, which a dialog turns into IDCANCEL. The default button is No, so a stray
// Enter does not close the wizard.
void CZiXunUserGrade::OnLeave()
{
    if (MessageBox("您确定退出申请？", m_caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
        EndDialog(IDCANCEL);
}

// Starts both request chains again, as OnInitDialog does.
void CZiXunUserGrade::OnUpdateInfo()
{
    ShowWizardMessage("", false, 5);
    RequestGradeTable();
}

void CZiXunUserGrade::OnRelogin() { RequestGradeTable(); }

void CZiXunUserGrade::OnAutoPrompt()
{
    // Writes 0 for a checked box, matching the reversed reading in OnInitDialog.
    WriteIniString("GradeAutoUpdatePrompt", "AutoUpdatePrompt",
                   IsDlgButtonChecked(IDC_GRADE_AUTO_PROMPT) == BST_CHECKED ? "0" : "1", ProfileFile());
}

void CZiXunUserGrade::OnMethodChanged() { ShowMethodPage(); }

// Width of one letter in the dialog's font, the unit for the column widths in TakeGradeTable. The
// old font is selected back before the DC goes away, and 6 stands in if the measurement gives
// nothing.
int CZiXunUserGrade::WidthOfA()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    const int width = dc.GetTextExtent("A", 1).cx;
    dc.SelectObject(old);
    return width > 0 ? width : 6;
}

LRESULT CZiXunUserGrade::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The fixed head takes 20 bytes: type at 0, owner key at 4, data length at 16. Smaller packets
    // are dropped before any field is read.
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < 20)
        return 0;
    const uint8_t* packet = event->m_pData;
    if (Read<uint16_t>(packet) != PKT_TEXT_TABLE || Read<uint32_t>(packet + 4) != OwnerKey())
        return 0;
    // The data length must lie inside the packet that arrived.
    const uint32_t length = Read<uint32_t>(packet + 16);
    // A packet of 100 bytes may claim at most 80. The subtraction cannot go below zero, because
    // totals under 20 were turned away above; otherwise the unsigned cast would let nearly any
    // length pass.
    if (length > static_cast<uint32_t>(event->m_nTotal - 20))
        return 0;
    HandleAnswer(packet + 20, static_cast<int>(length));
    return 0;
}

// Takes an answer apart into function, return code, body and error text. The frame is reset first,
// so a failed read leaves no values from an earlier answer.
bool ReadGradeAnswerFrame(const uint8_t* data, int length, GradeAnswerFrame& frame)
{
    frame = GradeAnswerFrame{};
    ServiceAnswer answer;
    const bool read = ReadServiceAnswerData(data, length, answer);
    // Copied before the result is tested, because HandleAnswer reports a mismatch even for an
    // answer that could not be read.
    frame.lengthMismatch = answer.wrapperMismatch;
    if (!read)
        return false;
    frame.function = static_cast<uint16_t>(answer.function);
    frame.code = answer.returnCode;
    frame.body = answer.body;
    frame.bodyLength = answer.bodyLength;
    // The frame after any "2003" wrapper.
    const uint8_t* head = answer.body - kServiceFrameHeadSize;
    const int headLength = answer.bodyLength + kServiceFrameHeadSize;
    // The verify function has its text at a fixed place counted from the frame's head; other
    // functions have one behind the body's head, and only when the code is negative. An answer too
    // short for its text gives an empty message.
    if (frame.function == kVerifyFunction)
        frame.message = BytesText(head + kVerifyText, headLength - kVerifyText);
    else if (frame.code < 0)
        frame.message = BytesText(answer.body + kServiceBodyHeadSize, frame.bodyLength - kServiceBodyHeadSize);
    return true;
}

// Sends each answer to the method that stores it. Errors in the frame are reported first, then the
// table is parsed, and only a parsed table reaches the Take methods. Functions the wizard did not
// ask for are ignored.
void CZiXunUserGrade::HandleAnswer(const uint8_t* data, int length)
{
    GradeAnswerFrame frame;
    const bool read = ReadGradeAnswerFrame(data, length, frame);
    // Posted, so a readable answer is still handled below before the warning appears.
    if (frame.lengthMismatch)
        ShowWizardMessage("Worning!!!!", false, 1);
    if (!read)
        return;
    const int function = frame.function;
    // A verify answer carries no table, so handling ends here whether or not it reports an error.
    if (function == kVerifyFunction) {
        if (frame.code < 0)
            ShowWizardMessage(frame.message, false, 1);
        return;
    }
    if (frame.code < 0) {
        ShowWizardMessage(frame.message, false, 1);
        return;
    }
    // This answer is used up within the call, so a local is enough; the other three are members of
    // the dialog.
    HighestGradeRequest highest;
    InfoServiceRequest* answer = function == 20012   ? static_cast<InfoServiceRequest*>(&m_gradeTable)
                                 : function == 20037 ? static_cast<InfoServiceRequest*>(&m_servicesAnswer)
                                 : function == 20030 ? static_cast<InfoServiceRequest*>(&m_application)
                                 : function == 20111 ? static_cast<InfoServiceRequest*>(&highest)
                                                     : nullptr;
    if (!answer)
        return;
    if (!answer->ParseAnswer(frame.body, frame.bodyLength)) {
        CString text = answer->GetErrorText();
        // With a return code of 0 the error text gets a prefix naming the request that failed;
        // otherwise it is shown as it is.
        if (answer->GetReturnCode() == 0) {
            const char* prefix = function == 20012   ? "验证等级..."
                                 : function == 20037 ? "获取资讯对应服务..."
                                 : function == 20030 ? "申请等级..."
                                                     : "计算日均资产:";
            text = prefix + text;
        }
        ShowWizardMessage(text, false, 1);
        // ApplyForGrade left the step at 2 with both buttons disabled, so the first page is put
        // back after a failed application.
        if (function == 20030) {
            m_step = 0;
            ShowStep();
        }
        return;
    }
    switch (function) {
    case 20012: TakeGradeTable(); break;
    case 20037: TakeServices(); break;
    case 20030: {
        CString text;
        text.Format("恭喜您已成功升级%s等级，下次登陆时自动生效。", m_chosenGrade.GetString());
        ShowWizardMessage(text, false, 3);
        break;
    }
    case 20111: TakeHighestGrade(highest); break;
    default: break;
    }
}

// Rebuilds the grade map, the two price tables and the grade combo from the answer, then asks for
// the services. TakeServices looks grades up in m_grades, which is why the two requests run one
// after the other.
void CZiXunUserGrade::TakeGradeTable()
{
    const int rows = m_gradeTable.GetRowCount();
    if (rows >= 1 && m_gradeTable.GetColumnCount() >= 1) {
        m_grades.RemoveAll();
        // Each grid starts with its heading row, so grade i of the answer lands in row i + 1.
        // ApplyForGrade counts on this when it searches m_feeGrid.
        m_commissionGrid.assign(1, {"等级", "指标类型", "最小值", "最大值"});
        m_feeGrid.assign(1, {"等级", "季度", "半年", "一年"});
        int gradeZero = -1;
        for (int i = 0; i < rows; ++i) {
            const int number = std::atoi(Cell(m_gradeTable, i, grade::kRankNo).GetString());
            const CString name = Cell(m_gradeTable, i, grade::kRankName);
            // Stored under the grade number, with the answer's row as index; TakeServices uses
            // that index to place the grade's row in the service grid.
            m_grades.SetAt(number, TextItem{i, name, std::atoi(Cell(m_gradeTable, i, grade::kRankTs).GetString()),
                                            WithLineEnds(Cell(m_gradeTable, i, grade::kAgreement))});
            if (number == 0)
                gradeZero = i;
            const CString kind = Cell(m_gradeTable, i, grade::kIndexType);
            m_commissionGrid.push_back({name, kind == "1" ? "日均资产" : kind == "2" ? "日均交易量" : "",
                                        Cell(m_gradeTable, i, grade::kIndexMin),
                                        Cell(m_gradeTable, i, grade::kIndexMax)});
            // The fee columns are taken in reverse, kFee2, kFee1, kFee, to match the headings
            // quarter, half year and year. ApplyForGrade reads them by period number, so the order
            // must stay in step with kPeriods.
            m_feeGrid.push_back({name, Cell(m_gradeTable, i, grade::kFee2), Cell(m_gradeTable, i, grade::kFee1),
                                 Cell(m_gradeTable, i, grade::kFee)});
        }
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_GRADE_COMBO));
        combo->ResetContent();
        FillComboFromMap(m_grades, combo, gradeZero >= 0 ? gradeZero : 0, true,
                         GetInfoServiceUser().applicableGrades);
        const int width = 20 * WidthOfA();
        const int widths[] = {width, width, width, width};
        FillListFromGrid(static_cast<CListCtrl*>(GetDlgItem(IDC_GRADE_COMMISSION_LIST)), m_commissionGrid, widths, -1,
                         true);
        FillListFromGrid(&m_feeList, m_feeGrid, widths, -1, true);
    }
    // Sent even if the grade table was empty, since only the services' answer marks this chain as
    // finished.
    Send(Build20037Text(GradeWizardDepartment(), 0, 0, 0, "", 0), 20037);
}

// Builds the table of grades against services in two passes: the first collects the distinct
// services and so fixes the size, the second fills in what each grade may see.
void CZiXunUserGrade::TakeServices()
{
    const int rows = m_servicesAnswer.GetRowCount();
    if (rows >= 1 && m_servicesAnswer.GetColumnCount() >= 1) {
        std::vector<int> counted;
        for (int i = 0; i < rows; ++i)
            if (Cell(m_servicesAnswer, i, service::kSite).GetLength() == 1)
                counted.push_back(i);
        m_services.RemoveAll();
        for (int i : counted) {
            const int id = std::atoi(Cell(m_servicesAnswer, i, service::kServiceNo).GetString());
            const int rank = std::atoi(Cell(m_servicesAnswer, i, service::kRankNo).GetString());
            // A service appears once for each grade that has it. Repeats do not add a column but
            // merge their rank bits: ranks 1 and 2 give 3.
            if (TextItem* item = m_services.Find(id)) {
                item->value |= rank;
                continue;
            }
            // The count before the insertion serves as the index, so services are numbered 0, 1, 2
            // in order of first appearance.
            m_services.SetAt(id, TextItem{m_services.GetCount(), Cell(m_servicesAnswer, i, service::kName), rank,
                                          Cell(m_servicesAnswer, i, service::kContent)});
        }
        const size_t gradeCount = static_cast<size_t>(m_grades.GetCount());
        const size_t serviceCount = static_cast<size_t>(m_services.GetCount());
        // One extra row and column hold the names: 3 grades and 5 services make 4 by 6 cells.
        // Cells start as not provided, so a pair missing from the answer needs no handling of its
        // own.
        m_serviceGrid.assign(gradeCount + 1, std::vector<CString>(serviceCount + 1, kServiceNotProvided));
        m_serviceGrid[0][0].Empty();
        for (const auto& [id, item] : m_services.Items())
            m_serviceGrid[0][static_cast<size_t>(item.index) + 1] = item.name;
        for (const auto& [number, item] : m_grades.Items())
            m_serviceGrid[static_cast<size_t>(item.index) + 1][0] = item.name;
        m_readable.clear();
        for (int i : counted) {
            const TextItem* grade = m_grades.Find(std::atoi(Cell(m_servicesAnswer, i, service::kRankNo).GetString()));
            const TextItem* service =
                m_services.Find(std::atoi(Cell(m_servicesAnswer, i, service::kServiceNo).GetString()));
            // A row naming an unknown grade or service has no place in the grid and is passed
            // over.
            if (!grade || !service)
                continue;
            // A title cell of "1" marks full content; any other value leaves the grade with titles
            // only.
            const bool full = Cell(m_servicesAnswer, i, service::kTitle) == "1";
            m_serviceGrid[static_cast<size_t>(grade->index) + 1][static_cast<size_t>(service->index) + 1] =
                full ? kServiceFullContent : kServiceTitlesOnly;
            if (full) {
                // Collects the fully readable services under the grade's name, one to a line, for
                // the agreement text in ApplyForGrade.
                CString& readable = m_readable[grade->name];
                if (!readable.IsEmpty())
                    readable += "\r\n";
                readable += service->name + ":" + service->detail;
            }
        }
        std::vector<int> widths(serviceCount + 1, 80);
        FillListFromGrid(static_cast<CListCtrl*>(GetDlgItem(IDC_GRADE_SERVICE_LIST)), m_serviceGrid, widths.data(), -1,
                         true);
    }
    // Set even when the answer had no rows, so the wizard can leave the download page once the
    // highest grade is known as well.
    m_gradeTableState = 2;
    ShowWizardMessage("", false, 4);
}

// Reads the grades the user may apply for and ends the highest-grade chain. The text is a series
// of entries divided by byte 2, each made of parts divided by a bar.
void CZiXunUserGrade::TakeHighestGrade(const InfoServiceRequest& answer)
{
    CStringArray tokens;
    TokenizeText(Cell(answer, 0, 1), "\x02", tokens);
    for (const CString& token : tokens) {
        CStringArray parts;
        // Accepts the first entry with exactly three parts that begins with 3. From "3|A|B" the
        // highest grade is B, and applicableGrades becomes B, then A on the next line.
        if (SplitString(token, "|", parts) != 3 || std::atoi(parts[0].GetString()) != 3)
            continue;
        GetInfoServiceUser().applicableGrades = parts[2] + "\r\n" + parts[1];
        SetDlgItemText(IDC_GRADE_HIGHEST, kHighestPrefix + parts[2]);
        SelectGradeByName(parts[2]);
        break;
    }
    // Reached without a matching entry too; the label and the stored grades then stay as they were
    // and the wizard still moves on.
    m_highestGradeState = 2;
    ShowWizardMessage("", false, 4);
}

// Runs the wizard over the main window and returns when it is closed. The argument is not used.
void RunGradeWizard(int)
{
    CZiXunUserGrade wizard(AfxGetMainWnd());
    wizard.DoModalFor(nullptr, 0);
}

void InstallGradeWizard()
{
    // Changes one hook in a copy of the current set and writes the set back, so hooks installed
    // elsewhere are kept.
    FrameNotifyHooks hooks = GetFrameNotifyHooks();
    hooks.showGradeWizard = &RunGradeWizard;
    SetFrameNotifyHooks(std::move(hooks));
    // The program asks the business container for the user's assets
    // whenever the container is there to answer.
    GradeContainerQuery() = 1;
}

// Installs the dialog that shows the agreement. ApplyForGrade sends an application only if this
// prompt returns IDOK, so it has to be set before the wizard can apply for a grade.
void SetGradeAgreementPrompt(GradeAgreementPrompt prompt) { AgreementPrompt() = std::move(prompt); }
