/*
 * Finds clickable places in the bar under the menu by colour alone, working on a screen grab. For
 * the demo page, navy rows are collected first, the row with the most link runs is taken from
 * them, and a command picks its link by position. A second pair writes a page with one block and
 * finds that block by its colour.
 */
#include "tests/apps/tidemark/TopPageLinks.h"

#include <algorithm>
#include <cstdlib>

namespace e2e {

// The page's background is a navy gradient, its links a lighter navy.
bool IsPageNavy(QRgb c)
{
    return qRed(c) < 50 && qGreen(c) >= 18 && qGreen(c) <= 75 && qBlue(c) >= 38 && qBlue(c) <= 115 &&
           qBlue(c) > qRed(c) + 25;
}
// This colour also passes IsPageNavy, so rows crossing the links still count as page rows.
bool IsLinkFace(QRgb c) { return std::abs(qRed(c) - 0x24) < 8 && std::abs(qGreen(c) - 0x40) < 8 && std::abs(qBlue(c) - 0x6A) < 8; }

std::vector<int> PageRows(const QImage& s, const XSession::Window& window)
{
    std::vector<int> rows;
    const int width = std::min(window.width, s.width() - window.x);
    for (int y = window.y; y < window.y + 140 && y < s.height(); ++y)
        if (CountIn(s, QRect(window.x, y, width, 1), IsPageNavy) > width * 3 / 4)
            rows.push_back(y);
    return rows;
}

std::vector<Span> LinkRuns(const QImage& s, int y)
{
    std::vector<Span> runs;
    int start = -1;
    // Runs one step past the last pixel so that a face touching the right edge is closed too.
    for (int x = 0; x <= s.width(); ++x) {
        const bool face = x < s.width() && IsLinkFace(s.pixel(x, y));
        if (face && start < 0)
            start = x;
        if (!face && start >= 0) {
            if (x - start >= 20)
                runs.push_back({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

std::vector<Span> PageLinks(const QImage& s, const std::vector<int>& rows)
{
    // The row through the links' faces above their texts.
    std::vector<Span> links;
    for (int y : rows) {
        std::vector<Span> runs = LinkRuns(s, y);
        // Only a larger count replaces the row, so the topmost of equal rows wins.
        if (runs.size() > links.size())
            links = std::move(runs);
    }
    return links;
}

std::optional<QPoint> DemoPageLinkCentre(const QImage& s, const XSession::Window& window, int command)
{
    if (command < 3006 || command > 3009)
        return std::nullopt;
    const std::vector<int> rows = PageRows(s, window);
    const std::vector<Span> links = PageLinks(s, rows);
    // Without page rows there are no links either, so front() and back() below never meet an empty
    // vector.
    if (links.size() != kTopPageLinks)
        return std::nullopt;
    // Command 3006 takes link 12 and 3009 link 15.
    return QPoint(links[kTopPageSectorLink + static_cast<size_t>(command - 3006)].centre(),
                  (rows.front() + rows.back()) / 2);
}

namespace {

// Must match the block's #dc8c14 in OneLinkTopPage.
constexpr QRgb kOneLinkColour = qRgb(220, 140, 20);

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 && std::abs(qBlue(a) - qBlue(b)) < 8;
}

}  // namespace

std::string OneLinkTopPage(int command)
{
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 55px; overflow: hidden; background: #101010; }
a { position: absolute; top: 6px; left: 20px; width: 90px; height: 40px; background: #dc8c14; }
</style></head><body><a href="a&amp;工具条&amp;)" + std::to_string(command) + R"("></a></body></html>
)";
}

std::optional<QPoint> OneLinkCentre(const QImage& s, const XSession::Window& window)
{
    QRect box;
    int count = 0;
    for (int y = std::max(window.y, 0); y < window.y + 160 && y < s.height(); ++y)
        for (int x = std::max(window.x, 0); x < window.x + window.width && x < s.width(); ++x)
            if (Near(s.pixel(x, y), kOneLinkColour)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    // The whole block has 90 * 40 = 3600 pixels; fewer than 2400 counts as not yet painted.
    return count < 80 * 30 ? std::nullopt : std::optional<QPoint>(box.center());
}

}  // namespace e2e
