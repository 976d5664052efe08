/*
 * Dispatches information-service answers by the type in their first two bytes, using one shared
 * set of hooks to find the windows and callbacks concerned. The two text-table answers are
 * length-checked, then go to the business container and the grade window. After that a service
 * list becomes the menu page if this frame asked for it, while a left-information answer leads to
 * a follow-up request on the same connection. A report-information list is absorbed here and
 * refreshes the quote board's marks. Hooks must be installed before answers arrive, since an unset
 * one means its share is skipped.
 */
#include "frames/InfoAnswers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "core/DataBuffer.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/InfoMenuPage.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "info/InfoRequests.h"
#include "pages/TableBaseWnd.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

namespace {

constexpr int kTextLengthOffset = 16;
constexpr int kTextOffset = 20;
constexpr int32_t kTextTableTag = 35;
constexpr const char* kLeftInfoForm = "2,1,\r\nvc_user_no,l_crc_zx,\r\n%s,%d,\r\n";
constexpr const char* kDownloading = "正在下载,请稍候......";
// "PYM_GET_PYMMAIN" code: the business container is told the list came.
constexpr UINT kNotifyServiceListDone = 110;

InfoAnswerHooks& Hooks()
{
    static InfoAnswerHooks hooks;
    return hooks;
}

// The window is looked up again at each use, so one that was closed or recreated since the last
// answer is noticed. The finder must return NULL or a CWnd object that still exists, because its
// handle is read before IsWindow can judge it.
CWnd* Live(const std::function<CWnd*()>& find)
{
    CWnd* window = find ? find() : nullptr;
    return window && ::IsWindow(window->m_hWnd) ? window : nullptr;
}

// The text of a text-table answer within the bytes received; false when
// the announced length does not fit.
bool TextOf(const uint8_t* answer, int length, const uint8_t** text, int32_t* textLength)
{
    if (!answer || length < kTextOffset)
        return false;
    int32_t n = 0;
    std::memcpy(&n, answer + kTextLengthOffset, sizeof n);
    // The bound is written as a subtraction so that a huge announced length cannot overflow. With
    // 50 bytes received, 30 bytes of text fit after offset 20; an announced 31 is refused. Text
    // shorter than the remaining bytes is accepted.
    if (n < 0 || n > length - kTextOffset)
        return false;
    *text = answer + kTextOffset;
    *textLength = n;
    return true;
}

void LogDropped(const char* what)
{
    WriteErrorLog(MODULE_PROGRAM, "InfoAnswers", __LINE__, CString("资讯应答长度不符,丢弃:") + what);
}

void TellGradeWindow(CommEvent* event)
{
    if (CWnd* grade = Live(Hooks().gradeWindow))
        grade->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(event));
}

// The container and the grade window get the list whichever frame asked for it; building the page
// is left to the asking frame. TextOf has already proved at least 20 bytes, which is what makes
// the owner read at offset 4 valid.
void OnServiceList(CQKChildFrame& frame, CommEvent* event, int length)
{
    const uint8_t* text = nullptr;
    int32_t textLength = 0;
    if (!TextOf(event->m_pData, length, &text, &textLength)) {
        LogDropped("0x0C0A");
        return;
    }
    ForwardTextTable(event->m_pData, length);
    TellGradeWindow(event);
    uint32_t owner = 0;
    std::memcpy(&owner, event->m_pData + 4, sizeof owner);
    // The packet carries the owner as 32 bits, so the frame's handle is cut to its low 32 bits
    // before comparing.
    if (owner != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame.m_hWnd)))
        return;
    CMapStringToPtr columns;
    CString error;
    // A reply that cannot be parsed leaves the menu page alone, but the columns are still freed
    // and the completion message is still posted.
    if (ParseTextTableReply(columns, text, textLength, error) >= 0)
        BuildInfoMenuPage(columns, event->m_pData);
    FreeTextTableMap(columns);
    frame.PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kNotifyServiceListDone, 0);
}

// Reloads the information tree and then asks for the left page, sending the stored version stamp
// along. The event is read again after both windows have been told, so their handlers must leave
// it and its packet intact.
void OnLeftInfo(CQKChildFrame& frame, CommEvent* event, int length)
{
    const uint8_t* text = nullptr;
    int32_t textLength = 0;
    if (!TextOf(event->m_pData, length, &text, &textLength)) {
        LogDropped("0x0D04");
        return;
    }
    ForwardTextTable(event->m_pData, length);
    TellGradeWindow(event);
    CCommChannel* channel = GetCommDataManager()->FindChannelByHandle(event->m_hConnection);
    if (!channel)
        return;
    const CString page = GetInfoMenuPagePath();
    // The placeholder is written just when no page exists yet, so an earlier page stays visible
    // while the new one is fetched. It has to be on disk before the tree reloads.
    if (!PathFileExists(page))
        WriteTextFile(page, kDownloading);
    ReloadInfoTree();
    const CString key = GetInfoGradeText() + "leftinfo.htm";
    // BuildInfoMenuPage stores the stamp under this same section and key, so the two must change
    // together. A grade without a stored stamp sends 0.
    const int stamp = AfxGetApp() ? static_cast<int>(AfxGetApp()->GetProfileInt("LastUpdated", key, 0)) : 0;
    const CString user = Hooks().userNumber ? Hooks().userNumber() : CString();
    std::vector<uint8_t> request;
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame.m_hWnd));
    if (BuildLeftInfoRequest(user, stamp, owner, request) > 0)
        channel->Send(request.data(), static_cast<int>(request.size()));
}

}  // namespace

void SetInfoAnswerHooks(InfoAnswerHooks hooks) { Hooks() = std::move(hooks); }

CWnd* GetBusinessContainer() { return Live(Hooks().businessContainer); }

BOOL ForwardTextTable(const uint8_t* answer, int length)
{
    const uint8_t* text = nullptr;
    int32_t textLength = 0;
    CWnd* container = Live(Hooks().businessContainer);
    if (!container || !TextOf(answer, length, &text, &textLength))
        return FALSE;
    // Eight header bytes come before the text, and the total counts them: 100 bytes of text give a
    // block of 108 with 108 in its second int. The block is local, so the container must finish
    // with it or copy it before SendMessage returns.
    std::vector<uint8_t> block(8 + static_cast<size_t>(textLength));
    const int32_t total = textLength + 8;
    std::memcpy(block.data(), &kTextTableTag, 4);
    std::memcpy(block.data() + 4, &total, 4);
    std::memcpy(block.data() + 8, text, static_cast<size_t>(textLength));
    container->SendMessage(RWM_TRAMSIG, static_cast<WPARAM>(total), reinterpret_cast<LPARAM>(block.data()));
    return TRUE;
}

// The stamp is turned into text because the query formatter takes its arguments as strings, in the
// order of the two columns named in kLeftInfoForm. On failure the output is emptied, so an old
// request in the caller's vector cannot be sent again.
int BuildLeftInfoRequest(const CString& userNumber, int stamp, uint32_t owner, std::vector<uint8_t>& out)
{
    CStringArray arguments;
    arguments.Add(userNumber);
    CString stampText;
    stampText.Format("%d", stamp);
    arguments.Add(stampText);
    DataBlock block;
    const int length = FormatTextTableQuery(&arguments, kLeftInfoForm, &block, owner, LEFT_INFO_FUNCTION);
    if (length > 0 && block.data)
        out.assign(block.data, block.data + length);
    else
        out.clear();
    block.Free();
    return static_cast<int>(out.size());
}

namespace {

constexpr int kQuoteBoardTemplate = 26201;

// The report tables under a window, depth first.
void RefreshInfoMarksUnder(HWND parent)
{
    // The walk stops at a table that has a grid and does not look inside it. Any other window,
    // including a table whose grid does not exist yet, is searched through its children.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (auto* table = dynamic_cast<CTableBaseWnd*>(CWnd::FromHandlePermanent(child)); table && table->GetGrid())
            table->GetGrid()->RefreshInfoMarks();
        else
            RefreshInfoMarksUnder(child);
    }
}

// The quote board's current page shows the marks of the codes just listed.
void RefreshBoardInfoMarks()
{
    // Several quote boards may be open, so the whole frame list is walked rather than stopping at
    // the first match.
    for (CFrameWnd* wnd = AfxGetModuleThreadState()->m_frameList.GetHead(); wnd; wnd = wnd->m_pNextFrameWnd) {
        auto* board = dynamic_cast<CQKChildFrame*>(wnd);
        if (!board || board->GetTemplateId() != kQuoteBoardTemplate || !::IsWindow(board->m_hWnd))
            continue;
        if (CQKBaseView* view = board->GetActiveBaseView(); view && ::IsWindow(view->m_hWnd))
            RefreshInfoMarksUnder(view->m_hWnd);
    }
}

}  // namespace

// The result says whose answer it is, not whether it could be loaded. If the data cannot be
// extracted, the listed codes stay as they were and the answer still counts as taken, so it does
// not reach the infoPaths hook.
bool TakeReportInfoAnswer(const uint8_t* answer, int length)
{
    if (!IsReportInfoAnswer(answer, length))
        return false;
    if (const auto data = InfoAnswerData(answer, length)) {
        LoadReportInfoLines(reinterpret_cast<const char*>(data->data()), static_cast<int>(data->size()),
                            &ReportInfoCodes());
        RefreshBoardInfoMarks();
    }
    return true;
}

void HandleInfoAnswer(CQKChildFrame& frame, CommEvent* event, int length)
{
    if (!event || !event->m_pData || length < 2)
        return;
    uint16_t type = 0;
    std::memcpy(&type, event->m_pData, sizeof type);
    switch (type) {
    case PKT_SERVICE_LIST:
        OnServiceList(frame, event, length);
        return;
    case PKT_LEFT_INFO:
        OnLeftInfo(frame, event, length);
        return;
    case PKT_COMMENTARY:
        if (Hooks().commentary)
            Hooks().commentary(frame, event);
        return;
    case PKT_INFO_PATHS:
        // Report lists share their packet type with the ordinary path lists, so they must be
        // sorted out before the hook sees the answer.
        if (TakeReportInfoAnswer(event->m_pData, length))
            return;
        if (Hooks().infoPaths)
            Hooks().infoPaths(frame, event);
        return;
    case PKT_PUSHED_NOTICE:
        if (Hooks().notice)
            Hooks().notice(event, length);
        return;
    default:
        return;
    }
}
