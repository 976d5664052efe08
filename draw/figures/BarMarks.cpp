// The icons under and over a bar that tell what else the bar has.
#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/ImageList.h"

namespace {

// Flags of a bar record.
constexpr uint16_t kBarHasInformation = 0x1;
constexpr uint16_t kBarHasExRights = 0x80;
constexpr uint16_t kBarHasSignal = 0x100;
constexpr uint16_t kBarHasMemo = 0x400;
// Chart options: ex-rights adjustment backwards, or automatic.
constexpr uint32_t kOptionBackwardAdjust = 0x80000;
constexpr uint32_t kOptionAutoAdjust = 0x40000;
// Icons of the chart image list.
constexpr int kIconInformation = 56;
constexpr int kIconSignal = 22;
constexpr int kIconMemo = 42;
constexpr int kIconBackward = 97;
constexpr int kIconAuto = 98;
constexpr int kIconExRights = 11;

}  // namespace

void CStdChartDrawer::DrawBarMarks(int x, int y, const KLineRecord& bar)
{
    CPublicData* data = GetPublicData();
    CImageList* images = data->m_pImageList;
    if (!m_pDC || !images)
        return;
    const auto icon = [&](int image, int ix, int iy) {
        DrawImageListIcon(images, m_pDC, image, ix, iy, ILD_TRANSPARENT, RECT{});
    };
    const uint16_t flags = bar.m_wFlags;
    if (flags & kBarHasInformation)
        icon(kIconInformation, x - 8, m_plot.top + 1);
    if (flags & kBarHasSignal)
        icon(kIconSignal, x - 4, y - 17);
    if (flags & kBarHasMemo)
        icon(kIconMemo, x - 8, y - 33);
    if (flags & kBarHasExRights) {
        if (data->TestOption(kOptionBackwardAdjust))
            icon(kIconBackward, x + 3, y - 16);
        else if (data->TestOption(kOptionAutoAdjust))
            icon(kIconAuto, x - 18, y - 16);
        icon(kIconExRights, x - 8, y - 17);
    }
}
