#pragma once
// The chart page's right bar as the end-to-end tests find it on the screen:
// its tab strip just above the status bar (one character a tab, the chosen
// one filled red), its title naming the stock, and its panel between them.

#include <vector>

#include <QImage>
#include <QRect>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace e2e {

// The band of the strip.
inline QRect RightBarStripBand(const QImage& s, const XSession::Window& w)
{
    return QRect(w.x + w.width * 4 / 5, w.y + w.height - 41, w.width / 5 - 4, 13).intersected(s.rect());
}

// The strip's tabs left to right: the column runs of their light text.
inline std::vector<QRect> RightBarTabs(const QImage& s, const XSession::Window& w)
{
    const QRect band = RightBarStripBand(s, w);
    std::vector<QRect> tabs;
    int last = -100;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool lit = false;
        for (int y = band.top(); y <= band.bottom() && !lit; ++y)
            lit = Luminance(s.pixel(x, y)) > 180;
        if (!lit)
            continue;
        if (x - last > 5)
            tabs.emplace_back(x, band.top(), 1, band.height());
        else
            tabs.back().setRight(x);
        last = x;
    }
    return tabs;
}

inline bool IsChosenTab(const QImage& s, const QRect& tab)
{
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    return CountIn(s, tab.adjusted(-2, 0, 2, 0), red) > 10;
}

// The position of the chosen tab among those with `following` tabs after
// them, -1 for none.
inline int ChosenRightBarTab(const QImage& s, const XSession::Window& w, size_t following = 0)
{
    const std::vector<QRect> tabs = RightBarTabs(s, w);
    for (size_t i = 0; i + following < tabs.size(); ++i)
        if (IsChosenTab(s, tabs[i]))
            return static_cast<int>(i);
    return -1;
}

// The bar's title, which names the stock.
inline QRect RightBarTitle(const XSession::Window& w) { return QRect(w.x + w.width - 226, w.y + 100, 220, 22); }

// The bar's panel: between its title and the strip.
inline QRect RightBarPanel(const QImage& s, const XSession::Window& w)
{
    const QRect title = RightBarTitle(w);
    const QRect strip = RightBarStripBand(s, w);
    return QRect(strip.left(), title.bottom() + 4, strip.width(), strip.top() - title.bottom() - 8);
}

// A test of the connected program's chart page and its right bar.
class RightBarTest : public ConnectedScreenTest {
protected:
    // Clicks the tab until it shows chosen, from the screen shown; the
    // picture that shows it. A click while the page is still laid out after
    // its first answers can go to the strip before it takes clicks (bounded).
    QImage ChooseTab(const QRect& tab, QImage shown = {})
    {
        for (int attempt = 0; attempt < 3 && !IsChosenTab(shown, tab); ++attempt) {
            m_x->Click(m_window->id, tab.center().x() - m_window->x, tab.center().y() - m_window->y);
            shown = GrabUntil(*m_program, [&](const QImage& s) { return IsChosenTab(s, tab); }, 10s);
        }
        return shown;
    }
};

}  // namespace e2e
