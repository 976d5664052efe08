/*
 * Paints the main window's caption into the menu bar's band, and the title strips of chart units,
 * from bitmaps in the settings folder. The bitmaps and fonts are created on first use and kept for
 * the life of the process, so painting does not reload them. Both painters stretch their bitmaps
 * first and then write the text transparently on top, and they put the DC's stretch and background
 * modes back before returning. A missing bitmap shortens the work: the band keeps its plain
 * background, and the strip reports 0.
 */
#include "shell/CaptionBand.h"

#include <memory>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"
#include "shell/MainFrame.h"
#include "shell/SkinBitmaps.h"

namespace {

constexpr uint32_t kHalftoneCaptions = 0x10;
constexpr int kButtonColumn = 32;

// A bitmap of the settings folder, read once per process; NULL when the
// file is missing or unreadable (then and on every later call).
class SettingBitmap {
public:
    // Keeps the pointer and not a copy, so the name must outlive the object; the globals below
    // pass string literals.
    explicit SettingBitmap(const char* name) : m_name(name) {}
    CBitmap* Get()
    {
        if (!m_tried) {
            // Set before the load, so a failed attempt is not repeated at every paint. A file
            // added later is not seen until the next start.
            m_tried = true;
            auto bitmap = std::make_unique<CBitmap>();
            if (LoadSkinBitmap(*bitmap, GetFolderPath(FOLDER_SETTING) + m_name))
                m_bitmap = std::move(bitmap);
        }
        return m_bitmap.get();
    }

private:
    const char* m_name;
    bool m_tried = false;
    std::unique_ptr<CBitmap> m_bitmap;
};

SettingBitmap g_titleMid("title_Mid.bmp");
SettingBitmap g_titleLeftRight("title_LeftRight.bmp");
SettingBitmap g_titleCaption("title_Caption.bmp");
SettingBitmap g_chartBar("title_Chart.bmp");
SettingBitmap g_chartMax("title_Chart_Max.bmp");
SettingBitmap g_chartNormal("title_Chart_Normal.bmp");

CSize BitmapSize(CBitmap* bitmap)
{
    BITMAP info{};
    bitmap->GetBitmap(&info);
    return CSize(info.bmWidth, info.bmHeight);
}

// Draws the bitmap stretched over the rectangle through a memory DC.
void StretchBitmap(CDC* dc, CBitmap* bitmap, const CRect& to)
{
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    // The old bitmap must go back before the memory DC is destroyed: the cached bitmap is reused,
    // and GDI lets a bitmap be selected into one DC at a time.
    CBitmap* old = memory.SelectObject(bitmap);
    const CSize size = BitmapSize(bitmap);
    dc->StretchBlt(to.left, to.top, to.Width(), to.Height(), &memory, 0, 0, size.cx, size.cy, SRCCOPY);
    memory.SelectObject(old);
}

int CaptionStretchMode()
{
    return GetPublicData()->TestOption(kHalftoneCaptions) ? HALFTONE : COLORONCOLOR;
}

// The caption fonts and colours: the title larger and bold in white, the
// page's caption after it in light yellow.
struct CaptionStyle {
    CFont title;
    CFont subTitle;
    COLORREF titleColour = RGB(255, 255, 255);
    COLORREF subTitleColour = RGB(255, 255, 160);
    CaptionStyle()
    {
        // The negative height asks for a character height of 14 units without the internal
        // leading.
        title.CreateFont(-14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "黑体");
        subTitle.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
    }
};

CaptionStyle& Style()
{
    // Built at the first paint and shared by the band and the chart strips, so the fonts are not
    // created again at each paint.
    static CaptionStyle style;
    return style;
}

CSize TextSize(CDC* dc, CFont* font, const CString& text)
{
    if (text.IsEmpty())
        return CSize(0, 0);
    CFont* old = dc->SelectObject(font);
    const CSize size = dc->GetTextExtent(text);
    dc->SelectObject(old);
    return size;
}

void DrawLine(CDC* dc, CFont* font, COLORREF colour, const CString& text, CRect place)
{
    CFont* old = dc->SelectObject(font);
    dc->SetTextColor(colour);
    dc->DrawText(text, text.GetLength(), &place, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    dc->SelectObject(old);
}

// The free part of the band: right of the menu titles, left of the "Top" group.
CRect FreePart(CMainFrame& frame, const CRect& band)
{
    // The menu bar supplies the horizontal extent and the band the vertical one. When the menu
    // leaves no room, the whole band is used.
    CRect free = frame.MenuBar().GetFreeArea();
    free.top = band.top;
    free.bottom = band.bottom;
    return free.IsRectEmpty() ? band : free;
}

}  // namespace

CString CaptionMainTitle(CMainFrame& frame)
{
    CString title = frame.TitleText();
    if (title.IsEmpty() && AfxGetApp() && AfxGetApp()->m_pszAppName)
        title = AfxGetApp()->m_pszAppName;
    return title;
}

CString CaptionSubTitle(CMainFrame& frame)
{
    // Read once and kept, so a changed profile entry takes effect at the next start.
    static const int hidden = AfxGetApp() ? static_cast<int>(AfxGetApp()->GetProfileInt("system", "子标题不显示", 0)) : 0;
    // The caption bitmap stands in for the texts, so no sub-title is built when it is loaded.
    if (hidden || g_titleCaption.Get())
        return CString();
    CPageFrameBase* page = GetActivePageFrame();
    if (!page)
        return CString();
    // The frame's caption for the page comes first, then the page's own name; with neither, the
    // result is empty and not a bare pair of brackets.
    CString text = frame.GetPageCaption(page->m_hWnd);
    if (text.IsEmpty())
        text = page->GetPageInfo().m_strName;
    if (text.IsEmpty())
        return CString();
    CString sub;
    sub.Format("[%s]", text.GetString());
    return sub;
}

int PaintCaptionBand(CMainFrame& frame, CDC* dc, const CRect& band)
{
    if (!dc)
        return 0;
    // Drawn before the skin bitmaps are checked, so the band still has a background when they are
    // missing.
    DrawFaceBitmap(dc, 0, band.top, band.Width(), band.Height(), "menu_back.bmp", 2);
    CBitmap* mid = g_titleMid.Get();
    CBitmap* ends = g_titleLeftRight.Get();
    if (!mid || !ends)
        return 0;
    const int oldMode = dc->SetStretchBltMode(CaptionStretchMode());
    // GDI requires the brush origin to be set after switching to HALFTONE, or the brush pattern
    // may be misaligned.
    dc->SetBrushOrg(0, 0);
    StretchBitmap(dc, mid, band);
    const int endWidth = BitmapSize(ends).cx;
    // The end pieces go over the stretched middle, so they must follow it. The same bitmap serves
    // both ends at its own width, stretched in height alone.
    StretchBitmap(dc, ends, CRect(band.left, band.top, band.left + endWidth, band.bottom));
    StretchBitmap(dc, ends, CRect(band.right - endWidth, band.top, band.right, band.bottom));
    dc->SetStretchBltMode(oldMode);

    const CRect free = FreePart(frame, band);
    const int oldBk = dc->SetBkMode(TRANSPARENT);
    if (CBitmap* caption = g_titleCaption.Get()) {
        const CSize size = BitmapSize(caption);
        // Centres the bitmap at its natural size: in a free part 600 wide, a 200 wide bitmap
        // starts 200 from the left.
        const CPoint at(free.left + (free.Width() - size.cx) / 2, free.top + (free.Height() - size.cy) / 2);
        StretchBitmap(dc, caption, CRect(at, size));
    } else {
        CaptionStyle& style = Style();
        const CString title = CaptionMainTitle(frame);
        const CString sub = CaptionSubTitle(frame);
        const int titleWidth = TextSize(dc, &style.title, title).cx;
        const int subWidth = TextSize(dc, &style.subTitle, sub).cx;
        // Centres the two texts as one run. With 500 free, a title of 160 and a sub-title of 80,
        // the title starts at 130 and the sub-title at 290. Texts wider than the free part start
        // at its left edge and lose their right end.
        int x = free.left + std::max(0, (free.Width() - titleWidth - subWidth) / 2);
        DrawLine(dc, &style.title, style.titleColour, title, CRect(x, free.top, free.right, free.bottom));
        x += titleWidth;
        if (!sub.IsEmpty())
            DrawLine(dc, &style.subTitle, style.subTitleColour, sub, CRect(x, free.top, free.right, free.bottom));
    }
    dc->SetBkMode(oldBk);
    return 0;
}

int PaintChartTitleBar(CDC* dc, const CRect& rect, UINT flags, const char* subTitle, const char* title)
{
    if (!dc)
        return 0;
    CBitmap* bar = g_chartBar.Get();
    if (!bar)
        return 0;
    const int oldMode = dc->SetStretchBltMode(CaptionStretchMode());
    dc->SetBrushOrg(0, 0);
    StretchBitmap(dc, bar, rect);
    // The maximize flag wins when both are set; with neither, no button is drawn.
    CBitmap* button = (flags & CHART_TITLE_MAX_BUTTON)      ? g_chartMax.Get()
                      : (flags & CHART_TITLE_NORMAL_BUTTON) ? g_chartNormal.Get()
                                                            : nullptr;
    if (button) {
        const CSize size = BitmapSize(button);
        // Centres the button in the 32 wide column at the right end: a 20 wide bitmap starts 26
        // left of rect.right.
        const int left = rect.right - kButtonColumn + (kButtonColumn - size.cx) / 2;
        const int top = rect.top + (rect.Height() - size.cy) / 2;
        StretchBitmap(dc, button, CRect(CPoint(left, top), size));
    }
    dc->SetStretchBltMode(oldMode);

    const int oldBk = dc->SetBkMode(TRANSPARENT);
    CaptionStyle& style = Style();
    const CString main = title ? title : "";
    const CString sub = subTitle ? subTitle : "";
    const int titleWidth = TextSize(dc, &style.title, main).cx;
    const int subWidth = TextSize(dc, &style.subTitle, sub).cx;
    // Text is dropped whole when it does not fit: in a strip 200 wide, a title of 120 and a
    // sub-title of 90 need 210, so the title stands alone. A title as wide as the strip or wider
    // is not drawn either.
    if (rect.Width() > titleWidth + subWidth) {
        DrawLine(dc, &style.title, style.titleColour, main, CRect(rect.left + 1, rect.top, rect.right, rect.bottom));
        DrawLine(dc, &style.subTitle, style.subTitleColour, sub,
                 CRect(rect.left + 1 + titleWidth, rect.top, rect.right, rect.bottom));
    } else if (rect.Width() > titleWidth) {
        DrawLine(dc, &style.title, style.titleColour, main, CRect(rect.left + 1, rect.top, rect.right, rect.bottom));
    }
    dc->SetBkMode(oldBk);
    return 1;
}
