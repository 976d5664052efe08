/*
 * Shows Hong Kong lists that are longer than their table one page at a time, with cell clicks
 * turning pages or picking an entry. A list is rebuilt in a fixed order: ClearList drops the old
 * pages, AddPages makes room, PlaceText fills slots in the page buffer, and ShowPage copies one
 * page into the table's cells. The broker queue builds from a stored answer record filtered by its
 * side, the related list from the security's static record. Both write entries as a mark
 * character, a space and the text, and their click handlers rely on that two-character prefix. Row
 * 0 belongs to the title band and never holds list text.
 */
#include "draw/tables/DrawRHKPagedList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/BrokerTable.h"
#include "core/HkStaticTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/DrawHelpers.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/TableShared.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "platform/window/WinUser.h"

namespace {

// COLORREF keeps blue in the high byte, so this is red 206, green 206, blue 255. The broker tables
// keep a pointer to it, so it must have static storage.
const COLORREF kBrokerBand = 0xFFCECE;

COLORREF Colour(int id) { return GetPublicData()->ColorOf(id); }

// A member that exists but has no font counts as missing and falls back to member 2003.
CFontItem* FontOr(int id)
{
    CFontItem* item = GetPublicData()->FontMember(id);
    return item && item->GetFont() ? item : GetPublicData()->FontMember(2003);
}

// A level heading: at most 3 characters, or one ending in 's' with a sign.
bool IsHeading(const CString& text)
{
    std::string s = text.GetString();
    if (s.size() <= 3)
        return true;
    // A level heading from Rebuild, such as a mark followed by "  +2s", is longer than three
    // characters and is caught here by its sign and final 's'.
    return s.back() == 's' && (s.find('+') != std::string::npos || s.find('-') != std::string::npos);
}

// Reads a fixed-width field that may fill all its bytes without a terminator; strnlen stops at the
// first NUL or at size. A field of blanks gives an empty string.
std::string Trimmed(const char* bytes, size_t size)
{
    std::string s(bytes, strnlen(bytes, size));
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

UINT CompileDragMessage()
{
    // Windows returns the same number for the same string throughout the session, so sender and
    // receiver can register it separately. The static saves asking again on later clicks.
    static const UINT message = ::RegisterWindowMessageA("Compile Drag Data");
    return message;
}

}  // namespace

// --- paged list -------------------------------------------------------------------

void CDrawRHKPagedList::AddPages(int n)
{
    if (m_nPageSize <= 0)
        return;
    // Rounds up and adds to the pages already there: with a page size of 42, 50 slots add 2 pages.
    // A rebuild must therefore call ClearList first, or the count keeps growing.
    m_nPageCount += (n + m_nPageSize - 1) / m_nPageSize;
    // At least one page of slots exists even when the count is 0, so a first page can be filled
    // and shown.
    m_pageTexts.resize(static_cast<size_t>(m_nPageSize * std::max(m_nPageCount, 1)));
}

// Columns run on across pages: a column past the last one of a page lands on the next page.
// Callers can thus count columns upwards without knowing about pages.
void CDrawRHKPagedList::PlaceText(int col, int row, const char* text)
{
    if (m_nColCount <= 0 || col < 0 || row < 0)
        return;
    // With 4 columns and a page size of 28, column 5 and row 2 give 2 * 4 + 1 + 1 * 28 = 37, the
    // second column of the second page.
    size_t index = static_cast<size_t>(row * m_nColCount + col % m_nColCount + (col / m_nColCount) * m_nPageSize);
    // A slot beyond the reserved pages is dropped silently, so AddPages has to be called before
    // the texts are placed.
    if (index < m_pageTexts.size())
        m_pageTexts[index] = text ? text : "";
}

// A negative page shows the current one again, for callers that have just changed the texts.
void CDrawRHKPagedList::ShowPage(int page)
{
    if (page < 0) {
        page = m_nCurPage;
        if (page > m_nPageCount)
            page = 0;
    }
    m_nCurPage = page;
    for (int i = 0; i < m_nPageSize; ++i) {
        size_t from = static_cast<size_t>(page * m_nPageSize + i);
        // A free slot stays blank rather than showing the no-value text.
        bool filled = from < m_pageTexts.size() && !m_pageTexts[from].IsEmpty();
        // List rows start at cell row 1 because row 0 lies under the band. With 4 columns, slot 6
        // goes to column 2 of row 2.
        SetCellText(i % m_nColCount, 1 + i / m_nColCount, filled ? m_pageTexts[from].GetString() : " ");
    }
    RepaintAll(nullptr);
}

// Empties cells and pages together and returns to page 0. The rows passed include the band row,
// and the cell count depends on m_nColCount, so the columns must be set before.
void CDrawRHKPagedList::ClearList(int rows)
{
    m_nRowCount = rows;
    m_cellTexts.assign(static_cast<size_t>(std::max(0, rows * m_nColCount)), CString());
    m_pageTexts.clear();
    m_nPageCount = 0;
    m_nCurPage = 0;
}

// Cell numbers start at 1, so the first and last cells of the band row are the arrows. A click on
// an arrow returns 0 even at the first or last page, where nothing turns, so callers don't take it
// for an entry.
int CDrawRHKPagedList::HandlePaging(int x, int y)
{
    int n = HitTestCell(x, y, m_pView, nullptr, nullptr);
    if (n < 1)
        return -1;
    if (n == 1) {
        if (m_nCurPage > 0)
            ShowPage(m_nCurPage - 1);
        return 0;
    }
    if (n == m_nColCount) {
        if (m_nCurPage < m_nPageCount - 1)
            ShowPage(m_nCurPage + 1);
        return 0;
    }
    return n;
}

BOOL CDrawRHKPagedList::OnLButtonDown(UINT, int x, int y, void*) { return HandlePaging(x, y); }

void CDrawRHKPagedList::DrawColumnSeparators(CDC* dc, int top, int bottom)
{
    CColorItem* item = GetPublicData()->ColorMember(17);
    CPen pen(PS_DOT, item ? std::max(1, static_cast<int>(item->m_nPenWidth)) : 1, Colour(17));
    CPen* old = dc->SelectObject(&pen);
    // Whole-pixel column width: a table 201 wide with 4 columns gives 200 / 4 = 50 and lines at
    // 50, 100 and 150 from the left. No line is drawn at the outer edges.
    int width = (m_rect.right - m_rect.left - 1) / std::max(1, m_nColCount);
    for (int c = 1; c < m_nColCount; ++c) {
        int x = m_rect.left + c * width;
        dc->MoveTo(x, top);
        dc->LineTo(x, bottom);
    }
    // The local pen is destroyed on return and must not still be selected in the device context
    // then.
    dc->SelectObject(old);
}

void CDrawRHKPagedList::Draw(CDC* dc, const RECT* clip)
{
    // The table paints first, since the band and its texts are laid over the table's first row.
    CDrawRTable::Draw(dc, clip);
    RECT cell{};
    if (!dc || m_nRowCount <= 0 || !GetCellRect(0, 0, &cell))
        return;
    if (clip && (clip->bottom < cell.bottom || clip->top > cell.bottom))
        return;
    RECT band{m_rect.left, cell.top - 1, m_rect.right + 4, cell.bottom};
    dc->FillSolidRect(&band, m_pBandColor ? *m_pBandColor : Colour(131));
    {
        CPen pen(PS_SOLID, 1, Colour(17));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(band.left, band.bottom - 1);
        dc->LineTo(band.right, band.bottom - 1);
        dc->SelectObject(old);
    }
    CFont* font = GetPublicData()->FontOf(2003);
    // Without a font the current one is remembered instead, so the restoring SelectObject at the
    // end works in both cases.
    CFont* oldFont = font ? dc->SelectObject(font) : dc->GetCurrentFont();
    int oldMode = dc->SetBkMode(TRANSPARENT);
    int quarter = (band.right - band.left - 1) / 4;
    RECT left{band.left, band.top, band.left + quarter, band.bottom};
    RECT right{band.right - quarter, band.top, band.right, band.bottom};
    // Colour 133 marks an arrow that has a page to go to, 134 one that has none. The tests match
    // those in HandlePaging and must change with them.
    dc->SetTextColor(Colour(m_nCurPage > 0 ? 133 : 134));
    dc->DrawText("<<<", -1, &left, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(Colour(m_nCurPage < m_nPageCount - 1 ? 133 : 134));
    dc->DrawText(">>>", -1, &right, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT title = band;
    title.top = std::max<LONG>(1, title.top + 1);
    dc->SetTextColor(m_pTitleColor ? *m_pTitleColor : Colour(132));
    dc->DrawText(m_title, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// --- broker queue ------------------------------------------------------------------

int BrokerQueueRowsPerPage() { return GetPublicData()->TestSystemFlag(0x84) ? 10 : 7; }

CDrawRHKBrokerQueue::CDrawRHKBrokerQueue(const RECT* rect, int side)
    : CDrawRHKPagedList(rect), m_nSide(static_cast<int16_t>(side))
{
    AddStyle(0x4001000);
    m_pBandColor = &kBrokerBand;
    SetName("[港股-经纪龙虎榜]");
}

void CDrawRHKBrokerQueue::InitColumns(CQKView* view, int nameMode)
{
    m_nNameMode = static_cast<int16_t>(nameMode);
    // Seat codes are short and fit six columns; the broker names of the other modes get four.
    int columns = nameMode == 0 ? 6 : 4;
    int rows = BrokerQueueRowsPerPage();
    RTableLayout layout;
    layout.addStyle = 0xFFFF;
    layout.colCount = columns;
    layout.rowsPerGroup = rows + 1;
    layout.groupCount = 1;
    layout.font = FontOr(2026);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    for (int c = 0; c < columns; ++c)
        layout.columns.push_back(MakeItem("123456", 0x0A, DT_LEFT, nullptr, nullptr));
    layout.rows.push_back(MakeItem("", 0, DT_RIGHT, nullptr, nullptr));
    // The page size leaves out the band row: 7 rows of 6 columns hold 42 slots, 10 rows of 4 hold
    // 40. ClearList below counts the band row in.
    m_nPageSize = rows * columns;
    CalcLayout(layout);
    ClearList(rows + 1);
}

void CDrawRHKBrokerQueue::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    CDrawRHKPagedList::UpdateCells(stocks, count, view);
    // Clears the shown texts so the former stock's brokers don't stay up until an answer arrives.
    // m_record is not touched here.
    ClearList(BrokerQueueRowsPerPage() + 1);
}

void* CDrawRHKBrokerQueue::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*,
                                       CWordArray*)
{
    uint8_t* packet = BuildQuoteRequest(PKT_BROKER_QUEUE, serial);
    if (length)
        *length = packet ? RTABLE_QUOTE_REQUEST_SIZE : 0;
    return packet;
}

void CDrawRHKBrokerQueue::OnUpdate(void* pNewData, CQKView*, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet || !NamesTableStock(packet, length) || ReadU16(packet) != PKT_BROKER_QUEUE)
        return;
    StoreRecord(packet, length);
}

// Walks the records of the answer until one carries the table's stock, keeps a copy of its bytes
// and rebuilds the list. Without a match the present list stays.
void CDrawRHKBrokerQueue::StoreRecord(const uint8_t* packet, int length)
{
    CStockInfo* stock = TableStock();
    const AnswerBytes answer(packet, length);
    int32_t count = 0;
    if (!stock || !answer.I32(16, &count) || count < 1)
        return;
    // Records of a code, 20 bytes with their entry count at 16, then 8 bytes
    // an entry; each count is judged against the bytes left.
    size_t offset = 20;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = 0;
        // The order matters: the 20-byte head is checked before its entry count is read, and the
        // count before the entries are stepped over. A record that doesn't fit ends the walk,
        // because the next offset can't be known.
        if (!answer.Has(offset, 20) || !answer.I32(offset + 16, &n) || n < 0 ||
            !answer.HasItems(offset + 20, static_cast<uint64_t>(n), 8))
            return;
        const size_t size = 20 + 8 * static_cast<size_t>(n);
        StockCode code = ReadCode(packet + offset);
        if (IsSameStock(&code, &stock->m_code)) {
            m_record.clear();
            // A record with no entries or more than 80 leaves m_record empty, and Rebuild then
            // shows a blank list. One with 3 entries keeps 20 + 24 = 44 bytes.
            if (n >= 1 && n <= BROKER_QUEUE_MAX_ENTRIES)
                m_record.assign(packet + offset, packet + offset + size);
            Rebuild();
            return;
        }
        offset += size;
    }
}

// Lets two tables share one answer, since a record holds entries of both sides and Rebuild picks
// its own. An empty source changes nothing.
void CDrawRHKBrokerQueue::CopyRecordFrom(const CDrawRHKBrokerQueue* other)
{
    if (!other || other == this || other->m_record.empty())
        return;
    m_record.clear();
    CStockInfo* stock = TableStock();
    // A record starts with its 8-byte stock code. If it names another stock this table ends up
    // empty rather than showing foreign brokers.
    if (stock && std::memcmp(other->m_record.data(), &stock->m_code, 8) == 0 && ReadI32(other->m_record.data() + 16) >= 1)
        m_record = other->m_record;
    Rebuild();
}

// Goes over the entries twice: first to count the slots and reserve pages, then to place the
// texts. Both passes must filter by side and detect level changes in the same way.
void CDrawRHKBrokerQueue::Rebuild()
{
    int rows = BrokerQueueRowsPerPage();
    int n = m_record.size() >= 20 ? ReadI32(m_record.data() + 16) : 0;
    ClearList(rows + 1);
    if (n <= 0) {
        RepaintAll(nullptr);
        return;
    }
    n = std::min(n, BROKER_QUEUE_MAX_ENTRIES);
    int entries = 0;
    int headings = 0;
    int16_t previous = 0;
    for (int k = 0; k < n; ++k) {
        const uint8_t* e = m_record.data() + 20 + 8 * k;
        if (ReadI16(e + 4) != m_nSide)
            continue;
        ++entries;
        // A heading is due when the level differs from the entry before it, so entries of one
        // level must be adjacent to share a heading. Starting from 0, leading entries of level 0
        // get none.
        if (ReadI16(e + 6) != previous) {
            ++headings;
            previous = ReadI16(e + 6);
        }
    }
    // An upper bound, as entries with a blank seat are counted but not placed. In a 42-slot page,
    // 45 entries and 5 headings take 50 slots, hence 2 pages.
    AddPages(entries + headings);
    int slot = 0;
    int level = 0;
    previous = 0;
    auto place = [&](const std::string& text) {
        // Fills down a column before moving right: with 7 rows, slot 9 goes to column 1, row 2.
        PlaceText(slot / rows, slot % rows, text.c_str());
        ++slot;
    };
    char text[96];
    for (int k = 0; k < n; ++k) {
        const uint8_t* e = m_record.data() + 20 + 8 * k;
        if (ReadI16(e + 4) != m_nSide)
            continue;
        int16_t entryLevel = ReadI16(e + 6);
        if (entryLevel != previous) {
            ++level;
            previous = entryLevel;
            std::snprintf(text, sizeof(text), "%c %s%ds", GetCycleMarkChar(level), m_nSide == 1 ? " -" : " +",
                          std::abs(entryLevel));
            place(text);
        }
        // Tested after the heading, so a level whose seats are blank still shows its heading.
        if (e[0] == 0)
            continue;
        std::string seat = Trimmed(reinterpret_cast<const char*>(e), 4);
        std::string shown = seat;
        if (m_nNameMode != 0) {
            // A seat that isn't in the broker table keeps its code as the shown text.
            if (BrokerRecord* broker = FindBroker(CString(seat.c_str())))
                shown = (m_nNameMode == 1 ? broker->m_strNC : broker->m_strNE).GetString();
        }
        std::snprintf(text, sizeof(text), "%c %s", GetCycleMarkChar(level), shown.c_str());
        place(text);
    }
    // ClearList has reset the page to 0, so this shows the first page.
    ShowPage(-1);
}

void CDrawRHKBrokerQueue::Draw(CDC* dc, const RECT* clip)
{
    m_title = m_nSide == 1 ? "买入经纪" : "卖出经纪";
    CDrawRHKPagedList::Draw(dc, clip);
    RECT band{};
    if (dc && GetCellRect(0, 0, &band))
        DrawColumnSeparators(dc, band.bottom, clip ? clip->bottom : m_rect.bottom);
}

BOOL CDrawRHKBrokerQueue::OnLButtonDown(UINT, int x, int y, void* view)
{
    int n = HandlePaging(x, y);
    // Tells an arrow click, which counts as handled, from a click outside the cells.
    if (n < 1)
        return n == 0 ? TRUE : FALSE;
    CString text;
    // Free slots hold a single blank, which IsHeading rejects by its length.
    if (!GetCellText(n - 1, &text) || text.IsEmpty() || IsHeading(text) || text.GetLength() < 3)
        return TRUE;
    // Drops the mark and the space. What remains is a seat code or a broker name, depending on the
    // name mode.
    CString key = text.Mid(2);
    BrokerRecord* broker = FindBroker(key);
    CString info;
    info.Format("经纪名：%s\r\nName:%s\r\n代码：", broker ? broker->m_strNC.GetString() : "无",
                broker ? broker->m_strNE.GetString() : "无");
    if (broker)
        for (int i = 0; i < broker->GetSeatCount(); ++i)
            info += broker->GetSeat(i) + " ";
    m_lastInfo = info;
    auto* v = static_cast<CQKView*>(view);
    // Capture brings the button release to this window even if the cursor has left it; OnLButtonUp
    // gives it back.
    if (v && v->GetSafeHwnd())
        ::SetCapture(v->GetSafeHwnd());
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ShowProgramMessageBox(cursor.x, cursor.y, info.GetString(), "经纪信息", 0x1010000);
    return TRUE;
}

BOOL CDrawRHKBrokerQueue::OnLButtonUp(UINT, int, int, void*)
{
    if (::GetCapture())
        ::ReleaseCapture();
    return TRUE;
}

BOOL CDrawRHKBrokerQueue::OnLButtonDblClk(UINT, int x, int y, void*)
{
    // Uses the plain hit test and not HandlePaging, so a double-click on an arrow doesn't turn a
    // further page here.
    int n = HitTestCell(x, y, m_pView, nullptr, nullptr);
    if (n < 1)
        return FALSE;
    if (m_nNameMode != 0 && n == 2)
        return TRUE;
    CString text;
    if (!GetCellText(n - 1, &text) || text.IsEmpty() || IsHeading(text) || text.GetLength() < 3)
        return TRUE;
    CString seat = text.Mid(2);
    CWnd* main = AfxGetMainWnd();
    if (FindBroker(seat) && main) {
        // PostMessage returns before the message is handled, so the payload can't live on the
        // stack. A later double-click reuses the same storage.
        static BrokerSeat posted;
        posted = {};
        std::strncpy(posted.text, seat.GetString(), 4);
        ::PostMessage(main->GetSafeHwnd(), CompileDragMessage(), drag::Brokers::code,
                      tidemark::window::PayloadParam<drag::Brokers>(&posted));
    }
    return TRUE;
}

// --- related securities -------------------------------------------------------------

CDrawRHKRelated::CDrawRHKRelated(const RECT* rect) : CDrawRHKPagedList(rect)
{
    m_dwStyle = 0x4001000;
    SetName("[港股-相关股票页]");
    m_title = "相关证券";
    m_pBandColor = TableColor(131);
    m_pTitleColor = TableColor(132);
}

void CDrawRHKRelated::InitColumns(CQKView* view, int rowsPerPage)
{
    m_nRowsPerPage = rowsPerPage;
    RTableLayout layout;
    layout.addStyle = 0xFFFF;
    layout.colCount = 4;
    // One band row, the list rows and two rows for the security name. With 3 list rows that makes
    // 6: row 0 the band, 1 to 3 the list, 4 and 5 the name.
    layout.rowsPerGroup = rowsPerPage + 3;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    for (int c = 0; c < 4; ++c)
        layout.columns.push_back(MakeItem("123456", 0x0B, DT_LEFT, nullptr, nullptr));
    layout.rows.push_back(MakeItem("", 0, DT_RIGHT, nullptr, nullptr));
    m_nPageSize = rowsPerPage * 4;
    CalcLayout(layout);
    ClearList(rowsPerPage + 1);
}

void CDrawRHKRelated::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    CDrawRHKPagedList::UpdateCells(stocks, count, view);
    if (stocks && count > 0)
        BuildList(GetHkStaticRecord(&stocks->m_code));
}

void CDrawRHKRelated::BuildList(std::span<const uint8_t> file)
{
    // The record: the name at 80 (40 bytes), the counts of shares, call and
    // put warrants at 144, their 8-byte codes from 152. A record too short
    // for its name shows none; codes are listed as far as the record holds.
    constexpr size_t kNameAt = 80, kCountsAt = 144, kCodesAt = 152;
    ClearList(m_nRowsPerPage + 1);
    const uint8_t* record = file.size() >= kNameAt + 40 ? file.data() : nullptr;
    m_securityName = record ? CString(Trimmed(reinterpret_cast<const char*>(record + kNameAt), 40).c_str()) : CString();
    if (!record || file.size() < kCodesAt) {
        // Reserves a blank page, so that ShowPage overwrites the cells of the former list.
        AddPages(m_nRowsPerGroup - 2);
        ShowPage(0);
        return;
    }
    // Caps the three counts by the codes that really fit. A 200-byte record has room for (200 -
    // 152) / 8 = 6, so stated counts of 4, 5 and 1 become 4, 2 and 0. A negative count becomes 0.
    size_t room = (file.size() - kCodesAt) / 8;
    int counts[3] = {};
    for (int group = 0; group < 3; ++group) {
        const int stated = ReadI16(record + kCountsAt + 2 * group);
        counts[group] = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, stated)), room));
        room -= static_cast<size_t>(counts[group]);
    }
    // Allows for three headings even if a group is empty and gets none, so this too is an upper
    // bound.
    AddPages(counts[0] + counts[1] + counts[2] + 3);
    static constexpr const char* kHeadings[] = {"股票", "认购证", "认沽证"};
    int slot = 0;
    size_t codeAt = kCodesAt;
    char text[64];
    auto place = [&](const char* t) {
        PlaceText(slot / m_nRowsPerPage, slot % m_nRowsPerPage, t);
        ++slot;
    };
    for (int group = 0; group < 3; ++group) {
        if (counts[group] <= 0)
            continue;
        std::snprintf(text, sizeof(text), "%c %s", GetCycleMarkChar(group), kHeadings[group]);
        place(text);
        // codeAt runs on from group to group, because the codes of the three groups follow one
        // another without gaps.
        for (int i = 0; i < counts[group]; ++i, codeAt += 8) {
            StockCode code = ReadCode(record + codeAt);
            CString codeText = code.GetCode();
            codeText.TrimRight();
            std::snprintf(text, sizeof(text), "%c %s", GetCycleMarkChar(group), codeText.GetString());
            place(text);
        }
    }
    ShowPage(0);
}

void CDrawRHKRelated::Draw(CDC* dc, const RECT* clip)
{
    CDrawRHKPagedList::Draw(dc, clip);
    RECT band{}, nameRow{};
    if (!dc || !GetCellRect(0, 0, &band) || !GetCellRect(0, m_nRowsPerGroup - 2, &nameRow))
        return;
    {
        CPen pen(PS_SOLID, 1, Colour(17));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(m_rect.left, nameRow.top);
        dc->LineTo(m_rect.right, nameRow.top);
        dc->SelectObject(old);
    }
    // The separators stop at the name row, leaving its two rows undivided for the wrapped name.
    DrawColumnSeparators(dc, band.bottom, nameRow.top);
    CFont* font = GetPublicData()->FontOf(2003);
    CFont* oldFont = font ? dc->SelectObject(font) : dc->GetCurrentFont();
    int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(Colour(5));
    RECT name{m_rect.left, nameRow.top + 2, m_rect.right, m_rect.bottom};
    dc->DrawText(m_securityName, &name, DT_LEFT | DT_WORDBREAK);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

BOOL CDrawRHKRelated::OnLButtonDown(UINT, int x, int y, void*)
{
    int n = HandlePaging(x, y);
    if (n < 1)
        return FALSE;
    CString text;
    // Headings are recognised by their words and blank slots by their length, so a changed heading
    // text in BuildList has to be changed here as well.
    if (!GetCellText(n - 1, &text) || text.Find("股票") >= 0 || text.Find("认购证") >= 0 || text.Find("认沽证") >= 0 ||
        text.GetLength() <= 3)
        return FALSE;
    CString code = text.Mid(2);
    CStockInfo* stock = FindStock(code.GetString(), 0, 0x11, TRUE);
    if (!stock)
        return FALSE;
    // Set before the message is posted, so GetChosenCode already gives the new stock when it is
    // handled.
    m_chosen = stock->m_code;
    if (CWnd* main = AfxGetMainWnd()) {
        // Static for the same reason as the broker payload: the posted pointer is read after this
        // handler has returned.
        static DragDataRecord record;
        record.Reset();
        record.Clear();
        record.SetStock(&stock->m_code);
        ::PostMessage(main->GetSafeHwnd(), CompileDragMessage(), drag::SelectStock::code,
                      tidemark::window::PayloadParam<drag::SelectStock>(&record));
    }
    return FALSE;
}
