// The publishing dialog's list of the publisher's own items on the server:
// refreshed by category (ServiceTree.ini names each category's list), an
// item loaded back into the form with its text and attachments, an item
// voided, and the service's category, department and rank tables taken
// from its action answers.

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "core/FolderTable.h"
#include "draw/base/QKBase.h"
#include "frames/QKChildFrame.h"
#include "info/InfoAttachmentFile.h"
#include "info/InfoRequests.h"
#include "info/send/InfoSend.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ComboBox.h"
#include "platform/gdi/DC.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr const char* kCategorySection = "资讯类别";
constexpr const char* kServiceTreeFile = "ServiceTree.ini";
constexpr UINT kRefreshMilliseconds = 30000;
constexpr uint16_t kBatchType = 0x8FFE;
constexpr uint16_t kServiceTextType = 0x0C0A;
constexpr const char* kReturnNoteName = "资讯退回信息.txt";

const char* const kServerColumns[] = {"标题列表", "审核状态", "退回状态", "有效状态", "营业部"};
constexpr int kServerColumnWidths[] = {50, 12, 12, 12, 14};

template <typename T>
T Read(const uint8_t* packet, int at)
{
    T value{};
    std::memcpy(&value, packet + at, sizeof value);
    return value;
}

// The cast gives null both when no page frame is active and when the active one is of another
// class, so callers test the result before sending.
CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

// Reads a fixed-width GBK field up to its first zero byte or its full width, so the field need not
// be terminated. Spaces and 0x01 bytes are dropped before the conversion: neither value can be the
// second byte of a GBK character, so no character is split.
CString NoBlanks(const uint8_t* field, int width)
{
    std::string text;
    for (int i = 0; i < width && field[i]; ++i)
        if (field[i] != ' ' && field[i] != 0x01)
            text += static_cast<char>(field[i]);
    return GbkToUtf8(text).c_str();
}

}  // namespace

void CInfoSend::SetupServerList()
{
    m_serverList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_serverList.SetStyleKind(21);
    // The publisher's list stands on white, each row coloured by its state.
    m_serverList.SetBkColor(RGB(255, 255, 255));
    m_serverList.SetTextBkColor(RGB(255, 255, 255));
    CClientDC dc(&m_serverList);
    // The text is measured in the list's own font, because a fresh DC carries the system default.
    // The old font goes back before the DC is released.
    CFont* old = dc.SelectObject(m_serverList.GetFont());
    // Column widths are counted in letters of at least 6 pixels: with an 8 pixel "A" the title
    // column becomes 50 * 8 = 400 pixels wide.
    const int letter = std::max<int>(6, dc.GetTextExtent("A").cx);
    dc.SelectObject(old);
    for (int i = 0; i < 5; ++i)
        m_serverList.InsertColumn(i, kServerColumns[i], LVCFMT_LEFT, letter * kServerColumnWidths[i]);
}

// Supplies both the cell texts and the sort keys of SortServerList, so the rows are ordered by
// exactly what they show. Columns 1 to 3 are three readings of the same status value.
CString CInfoSend::ServerColumnText(const ServerItemEntry& entry, int column) const
{
    const int32_t status = InfoItem::Int(entry.record, InfoItem::kStatus);
    switch (column) {
    case 0: return FormatInfoTitleLine(entry.record);
    case 1: return AuditStateText(status);
    case 2: return ReturnStateText(status);
    case 3: return VoidStateText(status);
    default: {
        // The row stores a department id; the cell stays empty while that id is not in the table
        // filled by the getdepartment answer.
        const TextItem* department = m_departments.Find(InfoItem::Int(entry.record, InfoItem::kDepartment));
        return department ? department->name : CString();
    }
    }
}

// Rebuilds the rows so that row i shows m_serverItems[i]. OnVoidItem and OnServerCustomDraw index
// the vector by row number, so the control must not be reordered by itself.
void CInfoSend::RefillServerList()
{
    if (!m_serverList.GetSafeHwnd())
        return;
    m_serverList.DeleteAllItems();
    for (size_t i = 0; i < m_serverItems.size(); ++i) {
        const ServerItemEntry& entry = m_serverItems[i];
        // Image 1 marks an item that carries attachments.
        const int image = InfoItem::CountAttachments(entry.record) > 0 ? 1 : 0;
        const int row = m_serverList.InsertItem(static_cast<int>(i), ServerColumnText(entry, 0), image);
        for (int column = 1; column < 5; ++column)
            m_serverList.SetItemText(row, column, ServerColumnText(entry, column));
        // The row keeps the address of the vector's element, not a copy. Whatever inserts, removes
        // or reorders elements must refill the list afterwards, or the rows are left with
        // addresses of other or vanished entries.
        m_serverList.SetItemData(row, reinterpret_cast<DWORD_PTR>(&entry));
    }
    UpdateReturnedCount();
}

void CInfoSend::UpdateReturnedCount()
{
    const int returned = CountReturnedItems(m_serverItems);
    CString text = "没有退回资讯.";
    if (returned > 0)
        text.Format("存在退回资讯  [个数:%d]", returned);
    // OnCtlColor reads this colour when the label paints itself, so it is set before the text
    // changes.
    m_returnedColour = returned > 0 ? RGB(255, 0, 0) : RGB(63, 127, 255);
    SetDlgItemText(kReturnedText, text);
    // Redraws the label in the new colour even if its text came out the same.
    if (CWnd* label = GetDlgItem(kReturnedText))
        label->Invalidate();
}

// Sorts the vector rather than the control, then rebuilds the rows, which keeps row numbers and
// stored addresses in step with it.
void CInfoSend::SortServerList(int column, bool descending)
{
    SortServerItems(m_serverItems, descending,
                    [this, column](const ServerItemEntry& e) { return ServerColumnText(e, column); });
    RefillServerList();
}

// The returned count in its colour, and a returned item's note in red.
HBRUSH CInfoSend::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The base class goes first, since it may set colours of its own; the text colours below then
    // override them while its brush is kept.
    const HBRUSH brush = CPymBaseDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    if (id == static_cast<int>(kReturnedText))
        pDC->SetTextColor(m_returnedColour);
    else if (id == static_cast<int>(kNoteEdit) && m_noteReturned)
        pDC->SetTextColor(RGB(255, 0, 0));
    return brush;
}

void CInfoSend::OnServerCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // Windows sends the per-row stage handled below only if the stage for the whole list answers
    // with CDRF_NOTIFYITEMDRAW.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    const size_t row = draw->nmcd.dwItemSpec;
    draw->clrTextBk = RGB(255, 255, 255);
    // The row number comes from the control, so it is checked against the vector before it is used
    // as an index.
    draw->clrText = row < m_serverItems.size()
                        ? ServerItemTextColour(InfoItem::Int(m_serverItems[row].record, InfoItem::kStatus))
                        : RGB(0, 127, 255);
}

void CInfoSend::OnServerColumnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int last = static_cast<int>(m_sortDescending.size()) - 1;
    const int column = std::clamp(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem, 0, last);
    // The flag holds the direction of the coming click. The first click on column 2 finds 0 and
    // sorts ascending, then stores 1, so a second click sorts descending and stores 0 again.
    SortServerList(column, m_sortDescending[static_cast<size_t>(column)] != 0);
    // The next direction must be worked out before the fill below wipes the flag it is derived
    // from. The fill makes the other columns start ascending again.
    const uint8_t next = m_sortDescending[static_cast<size_t>(column)] ? 0 : 1;
    std::fill(m_sortDescending.begin(), m_sortDescending.end(), 0);
    m_sortDescending[static_cast<size_t>(column)] = next;
}

// TakeItemList appends what it receives, so the old items must go first or they would be listed
// twice. The rows are emptied at once because they hold addresses into the cleared vector. The new
// items arrive later, with the answers.
void CInfoSend::OnRefresh()
{
    m_serverItems.clear();
    RefillServerList();
    RequestItemLists();
}

void CInfoSend::OnAutoRefresh()
{
    if (IsDlgButtonChecked(kAutoRefresh) == BST_CHECKED) {
        // The dialog's address serves as the timer id, which keeps it apart from small fixed ids.
        // The first refresh comes one full period after the box is ticked, as nothing is requested
        // here.
        m_timerId = SetTimer(reinterpret_cast<UINT_PTR>(this), kRefreshMilliseconds, nullptr);
        // Automatic refreshing switches automatic loading on as well; unticking the refresh box
        // later leaves that one as it is.
        CheckDlgButton(kAutoLoad, BST_CHECKED);
        return;
    }
    if (m_timerId)
        KillTimer(m_timerId);
    m_timerId = 0;
}

void CInfoSend::OnTimer(UINT_PTR id)
{
    // Zero in m_timerId means that no timer runs, so a timer with id 0 must not be taken for this
    // one. Other timers go on to the base class.
    if (id == m_timerId && m_timerId != 0) {
        OnRefresh();
        return;
    }
    CPymBaseDialog::OnTimer(id);
}

// One list request per category of the combo, gathered into one batch.
void CInfoSend::RequestItemLists()
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame) {
        MessageBox("没有连接网络！", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    CWnd* combo = GetDlgItem(kCategoryCombo);
    if (!combo) {
        MessageBox("找不到栏目列表!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The requests of one batch all carry this one serial, cut to its low byte.
    const uint8_t serial = static_cast<uint8_t>(NextRequestSerial(1));
    std::vector<std::vector<uint8_t>> requests;
    const int count = static_cast<int>(combo->SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        CString key;
        // The item data of a combo entry is the category's id, and its decimal text is the key
        // looked up in the category section.
        key.Format("%d", static_cast<int>(combo->SendMessage(CB_GETITEMDATA, i)));
        std::vector<uint8_t> request = BuildInfoFileRequest(nullptr, serial, 0x0502, "", m_ownerKey, nullptr,
                                                            kCategorySection, key, kServiceTreeFile);
        if (!request.empty())
            requests.push_back(std::move(request));
    }
    // An empty category combo gives no requests, and then nothing is sent.
    if (requests.empty())
        return;
    // The batch is an 18 byte head, a table of 2 byte lengths and then the requests back to back.
    // Two requests of 100 and 120 bytes make 18 + 4 + 220 = 242 bytes: the lengths stand at 18 and
    // 20, the requests at 22 and 122.
    size_t size = 18 + 2 * requests.size();
    for (const auto& r : requests)
        size += r.size();
    // Zero filling matters, as only the type at 0 and the count at 16 are written into the head;
    // its bytes 2 to 15 stay zero.
    std::vector<uint8_t> batch(size, 0);
    const uint16_t type = kBatchType;
    const uint16_t n = static_cast<uint16_t>(requests.size());
    std::memcpy(batch.data(), &type, 2);
    std::memcpy(batch.data() + 16, &n, 2);
    size_t at = 18 + 2 * requests.size();
    for (size_t i = 0; i < requests.size(); ++i) {
        // The table has 16 bits per length, so a single request must stay below 65536 bytes.
        const uint16_t length = static_cast<uint16_t>(requests[i].size());
        std::memcpy(batch.data() + 18 + 2 * i, &length, 2);
        std::memcpy(batch.data() + at, requests[i].data(), requests[i].size());
        at += requests[i].size();
    }
    frame->Send(batch.data(), static_cast<int>(batch.size()), 1, 1);
}

void CInfoSend::OnVoidItem()
{
    // GetNextItem returns -1 when no row is selected, which the range test below turns into doing
    // nothing.
    const int row = m_serverList.GetSafeHwnd() ? m_serverList.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0 || row >= static_cast<int>(m_serverItems.size()))
        return;
    ServerItemEntry& entry = m_serverItems[static_cast<size_t>(row)];
    const int32_t status = InfoItem::Int(entry.record, InfoItem::kStatus);
    // Any of the three lowest status bits bars the change. 0x04 is the bit set below, so an item
    // already voided is refused a second time.
    if (status & (0x01 | 0x02 | 0x04)) {
        MessageBox("不能修改该资讯!!", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The bit is set before the body is built, because the body is made from this record. A status
    // of 0x10 becomes 0x14.
    InfoItem::SetInt(entry.record, InfoItem::kStatus, status | 0x04);
    const std::vector<uint8_t> body = BuildInfoVoidBody(entry.record, entry.index, 0);
    const std::vector<uint8_t> packet = FrameInfoServicePacket(InfoPublishing::kVoidType, body.data(), body.size());
    if (CQKChildFrame* frame = ActiveFrame())
        frame->Send(packet.data(), static_cast<int>(packet.size()), 0, 1);
    // Rewriting this one cell avoids a full refill, which would lose the selected row.
    m_serverList.SetItemText(row, 3, VoidStateText(status | 0x04));
}

// WM_USER+10 of the two lists: 22 an attachment row activated, 24 a press,
// anything else with an entry of the server list loads that item.
LRESULT CInfoSend::OnListNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 22) {
        OpenAttachment(static_cast<int>(lParam));
        return 0;
    }
    if (wParam == CPymListCtrlBase::kPressCode) {
        // A press in the attachment list must leave the chosen server item alone, since opening an
        // attachment still needs it. A press elsewhere is treated as one without an entry and
        // drops the choice below.
        if (GetFocus() == &m_attachmentList)
            return 0;
        lParam = 0;
    }
    const auto* entry = reinterpret_cast<const ServerItemEntry*>(lParam);
    // The address is only compared with those of the present elements and is not read until one
    // matches. An address from before a refill that matches none of them therefore ends up as no
    // selection.
    const bool known = std::any_of(m_serverItems.begin(), m_serverItems.end(),
                                   [entry](const ServerItemEntry& e) { return &e == entry; });
    if (!entry || !known) {
        m_selected.reset();
        m_currentItem.reset();
        return 0;
    }
    LoadServerItem(*entry);
    return 0;
}

// Empties the form, makes the entry the current item and asks for its text. The title and star
// level come from the record at once; the text, role, name and attachments follow in TakeItemText.
void CInfoSend::LoadServerItem(const ServerItemEntry& chosen)
{
    // The argument refers to an element of m_serverItems; the copy stays valid even if that vector
    // changes while the form is being reset.
    const ServerItemEntry entry = chosen;
    m_selected.reset();
    m_downloadAll = true;
    m_noteReturned = false;
    SetDlgItemText(kNoteEdit, "");
    SetDlgItemText(kTitleCombo, "");
    m_toolBar.RunAction(4109);
    ClearAttachments();
    m_blockA.Init();
    m_blockB.Init();
    SetDlgItemText(kNameEdit, "");
    // m_selected must be set before the answer comes, as TakeItemText splits the text by its
    // record and OpenAttachment takes the service number from it.
    m_selected = entry;
    if (InfoItem::CountAttachments(entry.record) > 0)
        m_currentItem = entry.record;
    else
        m_currentItem.reset();
    RequestItemText(entry);
    // The title without its leading "[category] ".
    CString title = InfoItem::Text(entry.record, 11, 64);
    // Skips the bracket and the blank after it: in "[A] News" the bracket is at 2 and the title
    // starts at 4. A title without a bracket is kept whole.
    const int bracket = title.Find(']');
    if (bracket >= 0)
        title = title.Mid(bracket + 2);
    SetDlgItemText(kTitleCombo, title);
    // The star level occupies bits 23 to 27 of its value. The other bits are masked off before the
    // comparison with the combo's item data; without a match the combo keeps its selection.
    const uint32_t star = static_cast<uint32_t>(InfoItem::Int(entry.record, InfoItem::kStarLevel)) & 0xF800000u;
    const int stars = static_cast<int>(SendDlgItemMessage(kStarCombo, CB_GETCOUNT));
    for (int i = 0; i < stars; ++i)
        if (static_cast<uint32_t>(SendDlgItemMessage(kStarCombo, CB_GETITEMDATA, i)) == star)
            SendDlgItemMessage(kStarCombo, CB_SETCURSEL, i);
}

// True means that the request was handed to the frame, not that an answer will follow.
// OpenAttachment relies on this to decide whether a row is being waited for.
bool CInfoSend::SendItemRequest(uint16_t type, const InfoTitleRecord& record, int32_t serviceNumber)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame)
        return false;
    CString key;
    key.Format("%d", serviceNumber);
    const uint8_t serial = static_cast<uint8_t>(NextRequestSerial(1));
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(nullptr, serial, type, "", m_ownerKey, &record, kCategorySection, key, "");
    if (request.empty())
        return false;
    frame->Send(request.data(), static_cast<int>(request.size()), 1, 1);
    return true;
}

void CInfoSend::RequestItemText(const ServerItemEntry& entry) { SendItemRequest(0x0503, entry.record, entry.serviceNumber); }

// Starts a chain with one request under way at a time: row 0 is asked for here, and TakeAttachment
// asks for the next row as each answer arrives.
void CInfoSend::DownloadAllAttachments()
{
    if (!m_attachmentList.GetSafeHwnd() || m_attachmentList.GetItemCount() == 0)
        return;
    // Must be set before OpenAttachment runs, which otherwise opens data already held instead of
    // asking for them.
    m_downloadAll = true;
    m_downloadIndex = 0;
    m_attachmentList.SetFocus();
    m_attachmentList.SetSelectionMark(0);
    m_attachmentList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The chain goes on only if the first request was really sent.
    m_downloadAll = OpenAttachment(0) == 1;
}

// The attachment of the row: asked of the server while its data are not
// held (or during a download of all), else opened from a temporary file.
int CInfoSend::OpenAttachment(int row)
{
    if (row < 0 || row >= m_attachmentList.GetItemCount() || row >= static_cast<int>(m_attachments.size()))
        return 0;
    InfoAttachment& attachment = m_attachments[static_cast<size_t>(row)];
    if (m_downloadAll || !HasAttachmentData(attachment)) {
        if (!m_currentItem || !m_selected)
            return 0;
        // The low seven bits hold a number counted from 1, the top bit being a separate mark. 0x82
        // gives index 1, the second id in the record. The range test keeps the read within the
        // attachments the record counts.
        const int number = (attachment.number & 0x7F) - 1;
        if (number < 0 || number >= InfoItem::CountAttachments(*m_currentItem))
            return 0;
        // The request is a copy, because the id is written into its file path and m_currentItem
        // must keep its own fields.
        InfoTitleRecord request = *m_currentItem;
        CString id;
        id.Format("%i", InfoItem::Int(*m_currentItem, InfoItem::kAttachmentIds + 4 * number));
        request.SetFilePath(id);
        request.offset = 0;
        request.length = 0;
        if (!SendItemRequest(0x0507, request, m_selected->serviceNumber))
            return 0;
        // The answer belongs to this row, whichever row is selected when it comes.
        m_requestedRow = row;
        return 1;
    }
    CString path;
    const CString name = attachment.Name();
    // The extension follows the last dot, so "a.b.txt" gives "txt"; a name without a dot passes an
    // empty one.
    const int dot = name.ReverseFind('.');
    OpenInfoAttachment(path, attachment.data.data(), static_cast<uint32_t>(attachment.data.size()),
                       dot >= 0 ? name.Mid(dot + 1) : CString());
    return 0;
}

LRESULT CInfoSend::TakeItemList(const uint8_t* packet, int length)
{
    const std::optional<std::span<const uint8_t>> data = InfoAnswerData(packet, length);
    if (!data || data->empty())
        return 1;
    std::vector<ServerItemEntry> taken =
        ParseServerItemList(data->data(), static_cast<uint32_t>(data->size()), m_userId, m_departmentId);
    // The categories are asked for separately, so answers add to the list instead of replacing it.
    m_serverItems.insert(m_serverItems.end(), taken.begin(), taken.end());
    // Also does the refill needed here: the insertion may have moved the elements whose addresses
    // the rows hold.
    SortServerList(0, true);
    return 1;
}

LRESULT CInfoSend::TakeItemText(const uint8_t* packet, int length)
{
    const std::optional<std::span<const uint8_t>> data = InfoAnswerData(packet, length);
    if (!data || data->empty())
        return 1;
    // Both blocks and the attachments are emptied first, so nothing of the item shown before
    // remains when the new text is split into them.
    m_blockA.Init();
    m_blockB.Init();
    ClearAttachments();
    CString text;
    std::vector<InfoAttachment> announced;
    const InfoTitleRecord* record = m_selected ? &m_selected->record : nullptr;
    SplitInfoItemText(record, data->data(), static_cast<uint32_t>(data->size()), text, &announced, &m_blockA,
                      &m_blockB);
    // m_currentItem is set only for an item with attachments, so for others the announced list is
    // ignored and no download starts.
    if (m_currentItem) {
        m_attachments = std::move(announced);
        RefillAttachmentList();
        DownloadAllAttachments();
    }
    // The submitter's role and name, blanks taken out.
    const CString role = NoBlanks(m_blockA.bytes + 10, 20);
    // CB_SELECTSTRING picks the first entry that begins with the role, searching from the top. An
    // empty role leaves the combo as it was.
    if (!role.IsEmpty())
        SendDlgItemMessage(kRoleCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(role.GetString()));
    SetDlgItemText(kNameEdit, NoBlanks(m_blockA.bytes + 30, 40));
    if (m_editor)
        m_editor->GetDocument()->LoadHtml(text);
    return 1;
}

LRESULT CInfoSend::TakeAttachment(const uint8_t* packet, int length)
{
    const std::optional<std::span<const uint8_t>> data = InfoAnswerData(packet, length);
    if (!data)
        return 1;
    // The data are the attachment of the row that asked for them, named by
    // the id the answer repeats: the user may have selected another row
    // while they travelled.
    int row = m_requestedRow;
    // The remembered row serves one answer only, so a later answer without an id cannot be put
    // into it.
    m_requestedRow = -1;
    if (const uint32_t id = AttachmentAnswerId(packet, length); id != 0) {
        const auto named = std::find_if(m_attachments.begin(), m_attachments.end(),
                                        [id](const InfoAttachment& a) { return a.timeId == id; });
        // An id that matches no attachment drops the answer, for instance when another item has
        // been loaded meanwhile. Only an answer with id 0 falls back on the remembered row.
        row = named != m_attachments.end() ? static_cast<int>(named - m_attachments.begin()) : -1;
    }
    if (row < 0 || row >= static_cast<int>(m_attachments.size()))
        return 1;
    InfoAttachment& attachment = m_attachments[static_cast<size_t>(row)];
    attachment.number &= 0x7F;
    attachment.length = static_cast<uint32_t>(data->size());
    attachment.data.assign(data->begin(), data->end());
    if (attachment.Name().CompareNoCase(kReturnNoteName) == 0) {
        // Set before the text, so that OnCtlColor already finds it when the note is painted.
        m_noteReturned = true;
        SetDlgItemText(kNoteEdit, GbkToUtf8(std::string(data->begin(), data->end())).c_str());
    }
    m_attachmentList.SetItemText(row, 0, AttachmentRowText(attachment));
    if (!m_downloadAll)
        return 1;
    // The index counts the answers taken and is also the next row to ask for. With three
    // attachments the first two answers ask for rows 1 and 2; the third makes it 3 and ends the
    // chain.
    ++m_downloadIndex;
    // If the current item was dropped during the download the count is 0, which stops the chain at
    // this answer.
    const int announced = m_currentItem ? InfoItem::CountAttachments(*m_currentItem) : 0;
    if (m_downloadIndex < announced && m_downloadIndex < m_attachmentList.GetItemCount()) {
        m_attachmentList.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
        m_attachmentList.SetItemState(m_downloadIndex, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_downloadAll = OpenAttachment(m_downloadIndex) == 1;
        return 1;
    }
    // With the flag cleared, activating a row opens the data now held instead of asking the server
    // again.
    m_downloadAll = false;
    m_downloadIndex = 0;
    return 1;
}

// A business action answer: its lines, "errorno" above 0, the action on
// the first line and the list on the fourth.
LRESULT CInfoSend::TakeActionAnswer(const uint8_t* packet, int length)
{
    CStringArray lines;
    if (!ReadActionAnswer(packet, length, lines))
        return 0;
    CString action;
    CStringArray names;
    CStringArray values;
    ParseActionList(lines[3], action, names, values);
    // The whole line is compared, so an action whose name merely begins like one of these is not
    // mistaken for it.
    const CString first = lines[0] + "\r\n";
    if (first == "Action=getrankinfo\r\n") {
        FillRankTables(m_ranks, names, values, m_rankGridA, m_rankGridB);
    } else if (first == "Action=getdepartment\r\n") {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(kDepartmentCombo));
        FillDepartmentCombo(m_departments, names, values, combo, false);
        // The publisher's own department is preselected. This has to follow the fill, which
        // supplies both the table entry and the combo index it holds.
        if (const TextItem* own = m_departments.Find(m_departmentId); own && combo)
            combo->SetCurSel(own->index);
    } else if (first == "Action=getservicedetail\r\n") {
        // The tables come first because the combo and ServiceTree.ini are both written from
        // m_services, which keeps their categories the same. RequestItemLists later walks this
        // combo to ask for the lists.
        FillServiceTables(m_categories, m_services, m_serviceCategory, names, values);
        FillComboFromMap(m_services, static_cast<CComboBox*>(GetDlgItem(kCategoryCombo)), 0, false);
        WriteServiceTreeFile(m_services, GetFolderPath(FOLDER_SETTING) + kServiceTreeFile);
    }
    return 1;
}
