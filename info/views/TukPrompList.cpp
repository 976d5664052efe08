/*
 * Shows the notices kept in the account's ring file as a list and opens the one the user
 * double-clicks. The status bar icon's callback runs the dialog; on start it decodes the ring's
 * slots into m_notices and gives each row its index there. A double click goes from row to index
 * to record, checks the user's grade for the record's class, then opens its column. A successful
 * opening leaves the record's serial in InfoIndexToOpenNext for the next information list and
 * closes the dialog.
 */
#include "info/views/TukPrompList.h"

#include <cstring>

#include "comm/LetterEncoding.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/OutsideLibraries.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "frames/ChatCommand.h"
#include "frames/QKChildFrame.h"
#include "info/InfoItemText.h"
#include "info/InfoServiceUser.h"
#include "info/views/DlgAutoInfoPrompt.h"
#include "info/views/InfoTreeDisp.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "pages/PageFrameBase.h"
#include "pages/QKStatusBarWnd.h"

namespace {

constexpr const char* kSection = "PROMP";
constexpr WPARAM kGradeWizardNotice = 108;
constexpr LPARAM kGradeWizardSource = 38;

COLORREF PublicColor(int id, COLORREF fallback)
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(id) : nullptr;
    return item ? item->m_crColor : fallback;
}

}  // namespace

// Copies the four bytes because fields such as kDate at offset 87 are not aligned for an int32_t.
// The caller keeps offset + 4 within the 340 bytes of the record.
int32_t NoticeInt(const NoticeRecord& record, int offset)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

CString NoticeText(const NoticeRecord& record, int offset, int width)
{
    return CString(ReadGbkField(reinterpret_cast<const char*>(record.data() + offset), static_cast<size_t>(width)));
}

std::vector<NoticeRecord> ReadPromptRing(const CString& path)
{
    std::vector<NoticeRecord> notices;
    if (path.IsEmpty())
        return notices;
    const int capacity = static_cast<int>(GetPrivateProfileIntA(kSection, "LISTCOUNT", 0, path));
    const int next = static_cast<int>(GetPrivateProfileIntA(kSection, "LIST", 0, path));
    std::vector<int> slots;
    // With LISTCOUNT 5 and LIST 2 the slots come out as 1, 0, 4, 3, 2. A missing file gives 0 for
    // both values, so neither loop runs and the result is empty.
    for (int slot = next - 1; slot >= 0; --slot)
        slots.push_back(slot);
    for (int slot = capacity - 1; slot >= next && slot >= 0; --slot)
        slots.push_back(slot);
    for (int slot : slots) {
        char value[4096] = {};
        CString key;
        key.Format("%d", slot);
        GetPrivateProfileStringA(kSection, key, "", value, sizeof value, path);
        if (!value[0])
            continue;
        // A value shorter than a notice leaves the rest zero; a longer one
        // is cut to the record.
        NoticeRecord record{};
        DecodeLetters(value, record.data(), record.size());
        notices.push_back(record);
    }
    return notices;
}

CString NoticeLine(const NoticeRecord& record)
{
    const int32_t date = NoticeInt(record, Notice::kDate);
    const int32_t time = NoticeInt(record, Notice::kTime);
    CString line;
    // Date and time are packed decimals: 20240315 splits into 2024, 03 and 15, and 93005 into 09,
    // 30 and 05.
    line.Format("%4d年%02d月%02d日%02d:%02d:%02d  ", date / 10000, date / 100 % 100, date % 100, time / 10000,
                time / 100 % 100, time % 100);
    return line + NoticeText(record, Notice::kTitle, 64);
}

CString PromptListPath()
{
    // The file name is appended without a separator, so the folder must already end in one.
    const CString folder = GetUserTempFolder(ReadChatLogin().user, 2);
    return folder.IsEmpty() ? CString() : folder + "PrompList.dat";
}

int32_t& InfoIndexToOpenNext()
{
    static int32_t serial = -1;
    return serial;
}

BEGIN_MESSAGE_MAP(CTukPrompList, CPymBaseDialog)
    ON_NOTIFY(NM_DBLCLK, IDC_PROMPT_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CTukPrompList::CTukPrompList(CWnd* parent) : CPymBaseDialog(IDD_PROMPT_LIST, parent) {}

CTukPrompList::~CTukPrompList() = default;

void CTukPrompList::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROMPT_LIST, m_list);
}

BOOL CTukPrompList::OnInitDialog()
{
    // The base call runs the data exchange that binds m_list to its control, so Fill has to come
    // after it.
    CPymBaseDialog::OnInitDialog();
    CenterWindow();
    SetWindowText("信息列表");
    Fill();
    return TRUE;
}

void CTukPrompList::Fill()
{
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | 0x100);
    const COLORREF back = PublicColor(83, RGB(0, 0, 0));
    m_list.SetBkColor(back);
    m_list.SetTextBkColor(back);
    m_list.SetTextColor(PublicColor(84, RGB(255, 255, 0)));
    if (CPublicData* data = GetPublicData())
        if (CFont* font = data->FontOf(2009))
            m_list.SetFont(font);
    m_list.DeleteAllItems();
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "标题列表", LVCFMT_LEFT, client.Width() - 20);
    if (!GetActivePageFrame())
        return;
    m_notices = ReadPromptRing(PromptListPath());
    for (size_t i = 0; i < m_notices.size(); ++i) {
        const int row = m_list.InsertItem(static_cast<int>(i), NoticeLine(m_notices[i]));
        // OnDoubleClick finds the record through this index, so m_notices must not be reordered
        // while the rows exist.
        m_list.SetItemData(row, i);
    }
}

void CTukPrompList::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    POSITION position = m_list.GetFirstSelectedItemPosition();
    const int row = position ? m_list.GetNextSelectedItem(position) : -1;
    if (row < 0)
        return;
    const size_t index = m_list.GetItemData(row);
    if (index < m_notices.size())
        OpenNotice(m_notices[index]);
}

void CTukPrompList::OpenNotice(const NoticeRecord& record)
{
    const int32_t infoClass = NoticeInt(record, Notice::kClass);
    // A record with class 0 skips the grade check. A notice the grade does not cover ends here
    // with the list still open, whatever the user answers.
    if (infoClass != 0 && GetInfoServiceUser().IsClassNotCovered(infoClass)) {
        if (MessageBox("您目前的级别已经不够看该条资讯，是否马上提升你的级别？", "提示", MB_YESNO | MB_ICONQUESTION) ==
            IDYES) {
            if (CPageFrameBase* frame = GetActivePageFrame())
                frame->PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kGradeWizardNotice, kGradeWizardSource);
        }
        return;
    }
    if (!OpenNoticeColumn(record, 1))
        return;
    // Set only after the column has opened: a failed opening returns above and keeps both the
    // earlier value and the dialog.
    InfoIndexToOpenNext() = NoticeInt(record, Notice::kSerial);
    EndDialog(IDOK);
}

void InstallPromptList()
{
    CQKStatusBarWnd::SetInfoIconOpener([](CWnd* statusBar) {
        // A new dialog is built for each opening, so it starts from the file's present content.
        CTukPrompList list(statusBar ? statusBar->GetParentFrame() : nullptr);
        list.DoModal();
    });
}
