/*
 * Draws one day's money flow as four labelled bars under a title, and finds the day to draw.
 * ChangeStock sets the kind, title and stock that OnDraw goes by, but loads no day. The day record
 * sits behind MoneyFlowDay(), not in a field of the page: the constructor clears it, LoadDay fills
 * it from files after a day message, and PassToFrameViews copies it from chart data already in
 * memory. Both loaders ask for a repaint once they have a day, and DrawChart reads the record
 * then.
 */
#include "views/ViewTopPage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/MarketData.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/panes/ChartDataHolder.h"
#include "platform/base/File.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

constexpr int kTitleHeight = 20;
constexpr COLORREF kBackground = 0x303030;
constexpr COLORREF kTitleText = 0xC0C0C0;
// COLORREF holds its bytes as 0x00BBGGRR, so 0x0000FF is red and 0xFFFF00 is cyan.
constexpr COLORREF kPositiveText = 0x0000FF;
constexpr COLORREF kNegativeText = 0xFFFF00;
constexpr COLORREF kAxis = 0xC0C0C0;
constexpr int kDataFolderId = 34;
constexpr int kFace = 10;
constexpr int kTitleFont = 2004;  // "名称标题文本"

// Plain pointers that own nothing: ChangeStock sets them and the destructor clears them, so
// neither outlives its page.
CViewTopPage* g_registered118 = nullptr;
CViewTopPage* g_registered119 = nullptr;

// An empty string means no override, so setting an empty folder brings the default back.
CString& DataFolderOverride()
{
    static CString folder;
    return folder;
}

CString DataFolder()
{
    return DataFolderOverride().IsEmpty() ? GetFolderPath(kDataFolderId) : DataFolderOverride();
}

// tm_year counts from 1900 and tm_mon from 0: 5 March 2024 is 124, 2 and 5, which gives 20240000 +
// 300 + 5 = 20240305.
int32_t TodayDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The bar bitmap of the face folder, stretched into the bar; nothing when
// the file is not a bitmap.
void DrawBarBitmap(CDC* dc, const char* file, const CRect& bar)
{
    const CString path = GetFaceFolder(kFace) + "images\\" + file;
    auto bitmap = static_cast<HBITMAP>(::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    // The old bitmap is kept because GDI does not delete a bitmap that is still selected into a
    // device context; it goes back in before DeleteObject.
    HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), bitmap);
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    dc->StretchBlt(bar.left, bar.top, bar.Width(), bar.Height(), &memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory.GetSafeHdc(), old);
    ::DeleteObject(bitmap);
}

// The block's stock, looked up by its code as a typed code is: in the
// block's own market first, else in the first market that lists the code
// (a unit's default block names a code, not always its market's).
CStockInfo* FindStockOfBlock(const StockCode& code)
{
    if (CStockInfo* stock = FindStockByCode(&code, FALSE))
        return stock;
    // One byte more than the six copied, all zero at first, so a code that fills its six bytes
    // still ends in a terminator. An empty code skips the second search and gives null.
    char text[7] = {};
    std::memcpy(text, code.m_szCode, 6);
    return text[0] != '\0' ? FindStock(text, 0, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE) : nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewTopPage, CViewCutPage)

BEGIN_MESSAGE_MAP(CViewTopPage, CViewCutPage)
    ON_MESSAGE(WM_MONEY_FLOW_DAY, OnDayMessage)
END_MESSAGE_MAP()

CViewTopPage::CViewTopPage() { MoneyFlowDay() = MoneyFlowDayRecord{}; }

CViewTopPage::~CViewTopPage()
{
    // Compared first, because another page may have taken the slot since; its registration must
    // stay.
    if (g_registered118 == this)
        g_registered118 = nullptr;
    if (g_registered119 == this)
        g_registered119 = nullptr;
}

void CViewTopPage::SetDataFolder(const CString& folder) { DataFolderOverride() = folder; }

CViewTopPage* CViewTopPage::RegisteredPage(int kind)
{
    return kind == 118 ? g_registered118 : kind == 119 ? g_registered119 : nullptr;
}

// A null stock returns 0 and leaves the page as it was. Only the code and name change here; the
// day record is untouched.
int CViewTopPage::ShowStock(CStockInfo* stock)
{
    if (!stock)
        return 0;
    m_bHasStock = true;
    m_code = stock->m_code;
    m_strStockName = stock->GetName();
    m_context.m_code = stock->m_code;
    Invalidate(FALSE);
    return 1;
}

int CViewTopPage::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    if (!record)
        return 0;
    // Copied before the lookup: FindStockOfBlock may find the code in another market, and
    // ShowStock then writes the found stock's own code over the one copied here.
    m_context = *record;
    m_strTitle = MoneyFlowTitle(m_context.m_nPageKind);
    if (CStockInfo* stock = FindStockOfBlock(m_context.m_code))
        ShowStock(stock);
    // The last page to change to a kind holds that kind's slot. Other kinds register nothing.
    if (m_context.m_nPageKind == 118)
        g_registered118 = this;
    else if (m_context.m_nPageKind == 119)
        g_registered119 = this;
    Invalidate(FALSE);
    return 0;
}

void CViewTopPage::LoadDay(int32_t date, const CString& code, int32_t today)
{
    const CString folder = DataFolder();
    // The history file must hold the date, even for today: without it the function returns before
    // the live record is tried, and the old day stays with no repaint.
    const std::optional<MoneyFlowDayRecord> day = FindMoneyFlowDay(folder + "zjlxday\\" + code + ".zjlx", date);
    if (!day)
        return;
    MoneyFlowDay() = *day;
    // The flag starts at 0 and becomes 1 only after a live record was read in full and decoded, so
    // on any failure the history day stands.
    MoneyFlowTodayFlag() = 0;
    if (date == today) {
        CFile live;
        if (live.Open(folder + "WLSS\\WL.css", CFile::modeRead | CFile::shareDenyNone)) {
            uint8_t record[kMoneyFlowLiveSize] = {};
            if (live.Read(record, sizeof record) == sizeof record) {
                if (std::optional<MoneyFlowDayRecord> now = LoadMoneyFlowRecord(record, sizeof record, date)) {
                    MoneyFlowDay() = *now;
                    MoneyFlowTodayFlag() = 1;
                }
            }
        }
    }
    Invalidate(FALSE);
}

int CViewTopPage::PassToFrameViews(int flag, FramePassRecord* pass)
{
    if (flag != 0 || !pass || !pass->NamesDay())
        return 0;
    const CChartDataHolder* holder = FindChartDataHolder(pass->stock);
    const std::vector<uint8_t>* block = holder ? holder->Block(kFundFlowDaySeries) : nullptr;
    constexpr size_t kRecord = sizeof(MoneyFlowDayRecord);
    // A block that is not a whole number of records is refused, since the search below steps
    // through it by record size.
    if (!block || block->empty() || block->size() % kRecord != 0)
        return 0;
    // The days come sorted by date.
    size_t low = 0;
    // One past the last record. With 5 records the first middle is 2; if its date is too early,
    // low becomes 3 and the next middle is 4.
    size_t high = block->size() / kRecord;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        int32_t date = 0;
        // Copied rather than read through a pointer, as the byte block promises no alignment. The
        // date is taken from the first four bytes of each record.
        std::memcpy(&date, block->data() + middle * kRecord, sizeof date);
        if (date == pass->date) {
            std::memcpy(&MoneyFlowDay(), block->data() + middle * kRecord, kRecord);
            // A day chosen on a chart: the live records leave it alone.
            MoneyFlowTodayFlag() = 0;
            Invalidate(FALSE);
            return 1;
        }
        if (date < pass->date)
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

LRESULT CViewTopPage::OnDayMessage(WPARAM, LPARAM lParam)
{
    const auto* request = reinterpret_cast<const MoneyFlowDayRequest*>(lParam);
    if (!request)
        return 0;
    // The code field has no room for a terminator after six characters, so its length is passed.
    // The record is read only during this call.
    LoadDay(request->date, CString(request->code, sizeof request->code), TodayDate());
    return 0;
}

void CViewTopPage::OnDraw(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    m_drawRect = rect;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    CBrush background(kBackground);
    // Repaints are asked for without erasing, so this fill is what removes the previous picture.
    pDC->FillRect(&rect, &background);
    CRect titleBand(rect.left, rect.top, rect.right, rect.top + kTitleHeight);
    if (m_bHasStock) {
        pDC->SetTextColor(kTitleText);
        CFont* font = GetPublicData()->FontOf(kTitleFont);
        CFont* oldFont = font ? pDC->SelectObject(font) : nullptr;
        pDC->DrawText(m_strTitle + " [" + m_strStockName + "]", &titleBand, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont)
            pDC->SelectObject(oldFont);
    }
    const int kind = m_context.m_nPageKind;
    if (kind == 118 || kind == 119)
        DrawChart(pDC, CRect(rect.left, titleBand.bottom, rect.right, rect.bottom), kind);
    pDC->SetBkMode(oldMode);
}

void CViewTopPage::DrawChart(CDC* dc, const CRect& area, int kind)
{
    const std::vector<float> values = MoneyFlowChartValues(MoneyFlowDay(), kind);
    // Four values are needed because the loop below indexes values by column. The size limits also
    // keep the plot from vanishing between its margins of 30 above and 40 below.
    if (values.size() != 4 || area.Height() < 60 || area.Width() < 80)
        return;
    // The range starts from the integer extremes and takes the values in.
    double low = INT_MAX;
    double high = INT_MIN;
    for (float v : values) {
        low = std::min<double>(low, v);
        high = std::max<double>(high, v);
    }
    const int left = area.left + area.Width() * 12 / 63;
    const int top = area.top + 30;
    const int bottom = area.bottom - 40;
    const int height = bottom - top;
    // The zero line: at the bottom for an all-positive day, at the top for an
    // all-negative one, else where zero falls in the range.
    int zero = bottom;
    // With high 300, low -100 and a height of 200, zero lies 200 * 300 / 400 = 150 pixels below
    // the top. A day of four zeros takes the first branch and puts the line at the top.
    if (high <= 0)
        zero = top;
    else if (low < 0)
        zero = top + static_cast<int>(height * high / (high - low));

    CPen axisPen(PS_SOLID, 1, kAxis);
    CPen* oldPen = dc->SelectObject(&axisPen);
    dc->MoveTo(left, top);
    dc->LineTo(left, bottom);
    dc->MoveTo(left, zero);
    dc->LineTo(area.right - 10, zero);
    // The local pen must leave the device context before it is destroyed at the end of the
    // function.
    dc->SelectObject(oldPen);

    dc->SetTextColor(kAxis);
    CRect caption(area.left, area.top + 4, left + 60, top);
    dc->DrawText(kind == 118 ? "净额(万元)" : "成交(手)", &caption, DT_LEFT | DT_SINGLELINE);
    CString time;
    time.Format("时间: %i", MoneyFlowDay().date % 100000000);
    CRect timeBand(left, area.top + 4, area.right - 10, top);
    dc->DrawText(time, &timeBand, DT_RIGHT | DT_SINGLELINE);
    CRect classCaption(area.left, bottom + 4, left, area.bottom);
    dc->DrawText("分类", &classCaption, DT_CENTER | DT_SINGLELINE);

    // Whole pixels: a plot 403 wide gives columns of 100, and the 3 left over stay at the right.
    const int column = (area.right - 10 - left) / 4;
    const auto& labels = MoneyFlowClassLabels();
    for (size_t i = 0; i < 4; ++i) {
        const int x = left + column * static_cast<int>(i);
        CRect label(x, bottom + 4, x + column, area.bottom);
        dc->SetTextColor(kAxis);
        dc->DrawText(labels[i], &label, DT_CENTER | DT_SINGLELINE);
        const double v = values[i];
        // A zero value takes neither branch, so four zeros never reach a division by zero.
        int barHeight = 0;
        // On an all-positive day the largest value fills the height: with high 400 and 200 pixels,
        // a value of 100 gets 50.
        if (v > 0)
            barHeight = static_cast<int>((high > 0 && low >= 0 ? v / high : v / (high - low)) * (zero - top));
        else if (v < 0)
            barHeight = static_cast<int>((low < 0 && high <= 0 ? v / low : -v / (high - low)) * (bottom - zero));
        // The bar takes the middle half of its column: 25 to 75 in a column of 100.
        const int barLeft = x + column / 4;
        const int barRight = x + column * 3 / 4;
        CString text;
        text.Format("%0.2f", v);
        if (v > 0) {
            const CRect bar(barLeft, zero - barHeight, barRight, zero);
            DrawBarBitmap(dc, "positive.bmp", bar);
            CRect textRect(x, bar.top - 18, x + column, bar.top);
            dc->SetTextColor(kPositiveText);
            dc->DrawText(text, &textRect, DT_CENTER | DT_SINGLELINE);
        } else {
            // Negative bars hang down from the zero line with the figure beneath. A zero value
            // comes here too: it has no bar, just its figure in the positive colour.
            const CRect bar(barLeft, zero, barRight, zero + barHeight);
            if (v < 0)
                DrawBarBitmap(dc, "negative.bmp", bar);
            CRect textRect(x, bar.bottom, x + column, bar.bottom + 18);
            dc->SetTextColor(v < 0 ? kNegativeText : kPositiveText);
            dc->DrawText(text, &textRect, DT_CENTER | DT_SINGLELINE);
        }
    }
}
