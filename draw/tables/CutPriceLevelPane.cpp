/*
 * Hosts one K-line figure and draws a column of pictures over it. AddFigure creates the figure and
 * registers it, SetRect passes the pane's rectangle on to it, and OnChildNotify collects the
 * picture values reported for its lines. Draw paints the figure first and then the collected
 * pictures from top to bottom. A rectangle set before AddFigure does not reach the figure, so the
 * layout has to run after it.
 */
#include "draw/tables/CutPriceLevelPane.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/ChartImages.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

// Equal to PicturePoint's default value and exact in a double, so Draw can compare with ==.
constexpr double kNoPictureValue = 2147483647.0;

}  // namespace

CCutPriceLevelPane::CCutPriceLevelPane(const RECT* rect, const CStockInfo* stock, CQKView* view, int mode)
    : CCutBase(rect, view), m_nMode(mode)
{
    if (stock)
        SetStockInfo(stock);
    if (mode == 0)
        SetName("[个股-右小图成]");
}

CCutPriceLevelPane::~CCutPriceLevelPane() = default;

std::unique_ptr<CDrawTechKLine> CCutPriceLevelPane::CreateFigure(int)
{
    // Other modes get no figure; AddFigure then registers nothing, and LayoutPane and Draw skip
    // it.
    if (m_nMode != 0 && m_nMode != 1)
        return nullptr;
    // The cost page holds the K-line figure's cost-panel variant: the chart
    // pane of the page finds it among the view's objects and prepares it
    // from its own chart and cursor bar.
    std::unique_ptr<CDrawTechKLine> figure;
    if (m_nMode == 0) {
        figure = std::make_unique<CDrawTechKLine>();
    } else {
        RECT empty{};
        figure = std::make_unique<CDrawTechKLine>(&empty, "testcm", 0);
    }
    figure->SetView(m_pView);
    return figure;
}

void CCutPriceLevelPane::AddFigure(int pageId, CPtrArray* list, CQKBase* owner)
{
    // The pane owns the figure. The list and the owner receive plain pointers, which must not be
    // used after the pane is gone or has replaced its figure.
    m_pFigure = CreateFigure(pageId);
    if (!m_pFigure)
        return;
    AddChild(m_pFigure.get());
    if (list)
        list->Add(m_pFigure.get());
    if (owner)
        owner->AddChild(m_pFigure.get());
}

BOOL CCutPriceLevelPane::SetRect(const RECT* rect, CQKView* view)
{
    BOOL done = CQKDrawObj::SetRect(rect, view);
    // A null rectangle still goes to the base call but is not laid out.
    if (rect)
        LayoutPane(*rect, view, 1);
    return done;
}

int CCutPriceLevelPane::LayoutPane(const RECT& rect, CQKView* view, int)
{
    if (!m_pFigure)
        return 0;
    RECT r = rect;
    // The indicator page keeps the lower third for its pictures.
    if (m_nMode == 1)
        r.bottom = r.top + (r.bottom - r.top) / 3 * 2;
    m_pFigure->SetRect(&r, view);
    return 0;
}

int CCutPriceLevelPane::OnChildNotify(int kind, const PictureNotifyRecord* record)
{
    // The item must lie within 0 to count - 1, and a record with a zero flag is refused like an
    // incomplete one.
    if (kind != PANE_NOTIFY_PICTURE || !record || !record->lineName || !record->lineIndex || *record->lineIndex < 0 ||
        !record->flag || !record->items || record->item < 0 || record->item >= record->count)
        return 0;
    char key[160];
    std::snprintf(key, sizeof(key), "%s%i", record->lineName, *record->lineIndex);
    // Line name and index make the key, such as MA2 for line MA with index 2. A new key yields a
    // null slot, filled below; a known one has its point overwritten and keeps its place in the
    // column.
    PicturePoint*& slot = m_valueMap[key];
    if (!slot) {
        // The points are allocated one by one because the map keeps their addresses, which would
        // break if the vector held them by value and grew.
        m_values.push_back(std::make_unique<PicturePoint>());
        slot = m_values.back().get();
    }
    *slot = record->items[record->item];
    Invalidate();
    return 1;
}

CQKBase* CCutPriceLevelPane::GetFigure(BOOL wantFigure)
{
    return wantFigure ? static_cast<CQKBase*>(m_pFigure.get()) : this;
}

void CCutPriceLevelPane::Draw(CDC* dc, const RECT* clip)
{
    if (m_pFigure)
        m_pFigure->Draw(dc, clip);
    // Cleared before the early return, so the list does not keep tops from an earlier draw.
    m_pictureTops.clear();
    if (!dc || m_values.empty())
        return;
    CFont* font = GetPublicData()->FontOf(2014);
    // Without the font the current one is remembered, which makes the restore at the end valid in
    // both cases.
    CFont* oldFont = font ? dc->SelectObject(font) : dc->GetCurrentFont();
    int rowTop = m_rect.top;
    int xOffset = 0;
    int yOffset = 0;
    for (const auto& point : m_values) {
        // A skipped point takes up no row, so the pictures below move up.
        if (point->value == kNoPictureValue || point->value == 0 || point->info.IsEmpty())
            continue;
        CString caption;
        CString file = point->info;
        std::vector<std::string> parts;
        std::string info = point->info.GetString();
        // Splits at each bar and keeps empty fields, so the positions stay fixed; text without a
        // bar gives one part.
        for (size_t from = 0;;) {
            size_t bar = info.find('|', from);
            parts.push_back(info.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        if (parts.size() >= 4) {
            // For "pic|12,Low|5|.bmp" the file is pic.bmp, the x offset 12, the caption Low and
            // the y offset 5; atoi stops at the comma by itself.
            file = CString((parts[0] + parts[3]).c_str());
            xOffset = std::atoi(parts[1].c_str());
            yOffset = std::atoi(parts[2].c_str());
            size_t comma = parts[1].find(',');
            if (comma != std::string::npos)
                caption = parts[1].substr(comma + 1).c_str();
        }
        SIZE extent{};
        if (!caption.IsEmpty())
            extent = dc->GetTextExtent(caption);
        // The caption stands to the left of the picture, so the picture moves right by the
        // caption's width.
        int x = m_rect.left + xOffset + extent.cx;
        int y = rowTop + yOffset;
        int h = DrawBitmapTransparent(file.GetString(), dc, x, y, RGB(0, 0, 0), 1);
        m_pictureTops.push_back(y);
        if (!caption.IsEmpty()) {
            RECT box{m_rect.left + xOffset, y, x, y + std::max<int>(h, extent.cy)};
            dc->DrawText(caption, &box, DT_VCENTER | DT_SINGLELINE);
        }
        // The next row starts 20 pixels below this picture's height. The y offset is left out, so
        // it does not add up down the column.
        rowTop += h + 20;
    }
    dc->SelectObject(oldFont);
}
