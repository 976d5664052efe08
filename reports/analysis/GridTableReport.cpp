/*
 * Quote table that can be ranked by a column. The star and slash keys move the ranking to a
 * neighbouring column and request the rows again. A changed request decides whether the default
 * ranking is due, and the next column set applied successfully carries it out, so SetRequestParam
 * has to come before ApplyColumnSet for a new ranking to start in its default order. Titles by
 * market and an icon in the first header cell complete the table.
 */
#include "reports/analysis/GridTableReport.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinUser.h"
#include "pages/ReportTabMenus.h"

namespace {

constexpr int32_t kRankingKind = 0x110;
constexpr int kDefaultRanking = 10057;  // 涨幅%
constexpr int kSequenceColumn = 10073;  // 序
constexpr int kSequenceImage = 9;
constexpr std::array<int, 6> kRankingCycle{10057, 10070, 10051, 10060, 10067, 10071};
constexpr UINT kStarKey = 106;
constexpr UINT kSlashKey = 111;
constexpr UINT kSlashKeyMain = 191;

// The list is a ring: with six entries, forward from index 5 gives (5 + 1) % 6 = 0, and backward
// from 0 gives (0 + 5) % 6 = 5. Adding count - 1 instead of subtracting 1 keeps the index from
// going negative. An empty list or an unlisted column gives -1.
int Step(const int* first, const int* last, int current, bool forward)
{
    const auto count = last - first;
    const auto at = std::find(first, last, current);
    if (count == 0 || at == last)
        return -1;
    const auto index = at - first;
    return first[(index + (forward ? 1 : count - 1)) % count];
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridTableReport, CQKGridTable)

CString CGridTableReport::GetTitle()
{
    switch (static_cast<uint16_t>(GetRequestParam().stock.m_wMarket)) {
    case 0x1101: return "上海Ａ股报价表";
    case 0x1102: return "上海Ｂ股报价表";
    case 0x1103: return "上海国债报价表";
    case 0x1201: return "深圳Ａ股报价表";
    case 0x1202: return "深圳Ｂ股报价表";
    case 0x1203: return "深圳国债报价表";
    default: return CQKGridTable::GetTitle();
    }
}

int CGridTableReport::NextRankingColumn(int32_t kind, int current, bool forward, const std::vector<int>& menuColumns)
{
    // A ranking request whose column is outside the fixed cycle falls through to the menu's
    // columns, as do requests of other kinds.
    if (kind == kRankingKind &&
        std::find(kRankingCycle.begin(), kRankingCycle.end(), current) != kRankingCycle.end())
        return Step(kRankingCycle.data(), kRankingCycle.data() + kRankingCycle.size(), current, forward);
    return Step(menuColumns.data(), menuColumns.data() + menuColumns.size(), current, forward);
}

// The entries are stored as 76-byte records in the profile's letter
// encoding (as the ranking menu reads them), not as ";" text.
std::vector<int> CGridTableReport::RankingMenuColumns()
{
    std::vector<int> columns;
    for (const RankMenuItem& item : ReadRankMenuItems())
        columns.push_back(item.id);
    return columns;
}

void CGridTableReport::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (GetRankingColumn() != -1) {
        // Shift+8 counts as the keypad star, which steps backward; both slash keys step forward.
        if (key == '8' && (::GetKeyState(VK_SHIFT) & 0x8000))
            key = kStarKey;
        if (key == kStarKey || key == kSlashKey || key == kSlashKeyMain) {
            const int next =
                NextRankingColumn(GetRequestParam().kind, GetRankingColumn(), key != kStarKey, RankingMenuColumns());
            // With no neighbour found, the key goes on to the base table.
            if (next != -1) {
                EnterRanking(next, IsSortAscending());
                InvalidateGrid();
                RequestData();
                return;
            }
        }
    }
    CQKGridTable::OnKeyDown(key, repeat, flags);
}

void CGridTableReport::SetRequestParam(const ReportRequestParam& request)
{
    // Compared before the base call, which takes the new request. Setting an identical request
    // again leaves a pending default ranking pending and a finished one finished.
    const bool changed = std::memcmp(&request, &GetRequestParam(), sizeof request) != 0;
    CQKGridTable::SetRequestParam(request);
    if (changed)
        m_defaultRankingDue = request.kind == kRankingKind;
}

BOOL CGridTableReport::ApplyColumnSet(const CString& name)
{
    // Read before the base applies the set, so that the user's ranking and direction can be
    // entered again afterwards.
    const int ranked = GetRankingColumn();
    const bool ascending = IsSortAscending();
    // A failure leaves the default ranking due for the next set.
    if (!CQKGridTable::ApplyColumnSet(name))
        return FALSE;
    if (m_defaultRankingDue) {
        m_defaultRankingDue = false;
        // The default takes precedence over the ranking held before, and runs highest first.
        EnterRanking(kDefaultRanking, false);
    } else if (ranked != -1) {
        EnterRanking(ranked, ascending);
    }
    return TRUE;
}

bool CGridTableReport::DrawCellText(CDC* dc, int row, int column, const CRect& rect, const CString& text,
                                    ReportColumn* descriptor)
{
    // Returning true without the base call leaves the header's text undrawn; the icon stands in
    // its place, centred by half its size.
    if (row == 0 && column == 0 && descriptor && descriptor->Id() == kSequenceColumn) {
        constexpr int kImageSize = 16;
        const CPoint centre = rect.CenterPoint();
        DrawImageListIcon(GetPublicData()->m_pImageList, dc, kSequenceImage, centre.x - kImageSize / 2,
                          centre.y - kImageSize / 2, ILD_TRANSPARENT, RECT{});
        return true;
    }
    return CBatchCalcTable::DrawCellText(dc, row, column, rect, text, descriptor);
}
