#pragma once
// The demo's page in the bar under the menu ("top.htm", written with
// datagen's --top-page): its navy rows and its links' faces on a grab.

#include <QImage>
#include <QPoint>

#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace e2e {

bool IsPageNavy(QRgb c);
bool IsLinkFace(QRgb c);
// The rows of the upper screen that the page's navy fills across most of
// the window's width.
std::vector<int> PageRows(const QImage& s, const XSession::Window& window);
// The links along a row: runs of their face at least 20 pixels long.
std::vector<Span> LinkRuns(const QImage& s, int y);
// The links of the page rows' row that holds the most.
std::vector<Span> PageLinks(const QImage& s, const std::vector<int>& rows);

// The page's links in order: 日线 周线 月线 5分钟 前复权, 多股同列 多周期 画线,
// 条件选股 一键选股 公式管理 数据维护, 热门板块 指标排列 强弱分析 区间分析, 返回.
inline constexpr size_t kTopPageLinks = 17;
inline constexpr size_t kTopPageScreeningLink = 8;
inline constexpr size_t kTopPageFormulasLink = 10;
inline constexpr size_t kTopPageSectorLink = 12;
inline constexpr size_t kTopPageRankingLink = 13;
inline constexpr size_t kTopPageStrengthLink = 14;
inline constexpr size_t kTopPageIntervalLink = 15;

// The demo page's link of a tool-bar command (3006 to 3009) on a grab once
// the page shows all its links: the middle of its face on the screen.
std::optional<QPoint> DemoPageLinkCentre(const QImage& s, const XSession::Window& window, int command);

// A page for the bar under the menu with one orange link block that runs a
// tool-bar command: how tests reach a window whose command has no menu item.
std::string OneLinkTopPage(int command);
// The centre of that block on a grab, once it is painted.
std::optional<QPoint> OneLinkCentre(const QImage& s, const XSession::Window& window);

}  // namespace e2e
