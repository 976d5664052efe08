/*
 * Builds the top bar's buttons from lines in a settings file, lays them out, draws them and turns
 * clicks into commands, menus and pages. A group loads its section into buttons it owns, measures
 * one common cell size, is given its rectangle and then paints. Painting stores the rectangles
 * that the hover and hit tests read, so it has to come before them. Captions or skin bitmaps are
 * drawn, as the settings say. Adding or removing a button writes the section back at once.
 */
#include "shell/TopToolButton.h"

#include <algorithm>
#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "draw/base/PublicData.h"
#include "platform/base/File.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "frames/QKChildFrame.h"
#include "controls/MaskBitmapCache.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ReportTabMenus.h"
#include "pages/TabManagerWnd.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/MainFrame.h"
#include "shell/SkinBitmaps.h"

namespace {

// This name, like the key "BubToButDist" below, must match the spelling in the settings file; a
// corrected one would make the reads fall back to their defaults.
constexpr const char* kSettingsSection = "自绘制顶部工具条设置";
constexpr int kSkinFace = 3;
constexpr COLORREF kHotBegin = 0x99CCFF;
// Commands of the special buttons.
constexpr int kSpecialStartPage = 500;
constexpr int kSpecialPrint = 300;
constexpr int kSpecialSearch = 400;
constexpr UINT kCommandStartPage = 26203;
constexpr UINT kCommandPrint = 29122;
constexpr UINT kCommandSearch = 28508;
constexpr UINT kCommandClosePage = 40507;
constexpr UINT kCommandNewPage = 40502;
constexpr UINT kCommandSavePage = 40504;
constexpr int kQuoteBoardTemplate = 26201;

CString ButtonFilePath(const char* fileName) { return GetFolderPath(FOLDER_SETTING) + fileName; }

// Gives an empty string past the end, so a line may leave out its later fields.
CString Token(const CStringArray& tokens, int index)
{
    if (index >= tokens.GetSize())
        return CString();
    CString text = tokens[index];
    text.Trim();
    return text;
}

// Fills row by row, mixing each colour channel on its own. From kHotBegin's red of 255 to a red of
// 130 over 22 rows, row 10 gets 255 - 1250/21 = 196 and row 21 exactly 130.
void GradientFillRect(CDC* pDC, const CRect& rect, COLORREF from, COLORREF to)
{
    if (rect.IsRectEmpty())
        return;
    const int bits = pDC->GetDeviceCaps(BITSPIXEL);
    // A palette display has few colours for the steps between, so it gets the first colour alone,
    // as does a gradient with equal ends.
    if (from == to || (bits >= 1 && bits <= 8)) {
        pDC->FillSolidRect(&rect, from);
        return;
    }
    const int rows = rect.Height();
    for (int y = 0; y < rows; ++y) {
        // The divisor is at least 1, so a single row does not divide by zero.
        const auto mix = [&](int a, int b) { return a + (b - a) * y / std::max(rows - 1, 1); };
        const COLORREF color = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                                   mix(GetBValue(from), GetBValue(to)));
        pDC->FillSolidRect(rect.left, rect.top + y, rect.Width(), 1, color);
    }
}

CFont* PublicFont()
{
    CPublicData* data = GetPublicData();
    return data ? data->FontAt(0).GetFont() : nullptr;
}

// Selects the public font for the painter's lifetime.
class PublicFontScope {
public:
    explicit PublicFontScope(CDC* pDC) : m_dc(pDC)
    {
        if (CFont* font = PublicFont())
            m_old = pDC->SelectObject(font);
    }
    ~PublicFontScope()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    // A copy would select the old font back a second time, perhaps after the drawing context had
    // gone.
    PublicFontScope(const PublicFontScope&) = delete;
    PublicFontScope& operator=(const PublicFontScope&) = delete;

private:
    CDC* m_dc;
    // Stays null when there is no public font; the destructor then has nothing to put back.
    CFont* m_old = nullptr;
};

}  // namespace

TopToolbarSettings TopToolbarSettings::Read()
{
    const CString path = GetAdvanceFilePath();
    TopToolbarSettings settings;
    settings.textMode = ReadIniIntOr(kSettingsSection, "是否使用高级绘制", 0, path);
    settings.height = ReadIniIntOr(kSettingsSection, "高度", 0, path);
    settings.buttonMargin = ReadIniIntOr(kSettingsSection, "ButMargin", 4, path);
    settings.buttonSpacing = ReadIniIntOr(kSettingsSection, "BubToButDist", 4, path);
    // Colours are stored as COLORREF numbers with blue in the high byte: 0x111182 below is red
    // 130, green 17, blue 17.
    settings.backBegin = static_cast<COLORREF>(ReadIniIntOr(kSettingsSection, "backBegin", 0x7D7576, path));
    settings.backEnd = static_cast<COLORREF>(ReadIniIntOr(kSettingsSection, "backEnd", 0x5F5859, path));
    settings.hotEnd = static_cast<COLORREF>(ReadIniIntOr(kSettingsSection, "bkEnd", 0x111182, path));
    return settings;
}

// Reads the file on the first call and keeps that result until the program ends; later changes are
// seen only through Read.
const TopToolbarSettings& TopToolbarSettings::Get()
{
    static const TopToolbarSettings settings = Read();
    return settings;
}

// --- buttons -----------------------------------------------------------------

TopToolButton* TopToolButton::ParseButtonLine(TopToolButtonGroup* group, const CStringArray& tokens,
                                              const TopToolbarSettings* settings)
{
    // Image, flags and id are required; the name, parameter, tip and caption after them may be
    // missing.
    if (tokens.GetSize() < 3)
        return nullptr;
    auto button = std::make_unique<TopToolButton>();
    button->image = Token(tokens, 0);
    button->flags = static_cast<int>(std::atol(tokens[1].GetString()));
    button->id = static_cast<int>(std::atol(tokens[2].GetString()));
    button->name = Token(tokens, 3);
    button->param = Token(tokens, 4);
    button->tip = Token(tokens, 5);
    button->caption = Token(tokens, 6);
    // Outside text mode a button without its normal bitmap is dropped, while the hover bitmap may
    // be missing: DrawButton then frames the button instead. The group's cell grows to the largest
    // bitmap.
    if (!settings || !settings->IsTextMode()) {
        const CString path = GetFaceImagePath(button->image.GetString(), kSkinFace);
        if (!LoadSkinBitmap(button->normalBitmap, path))
            return nullptr;
        LoadSkinBitmap(button->hoverBitmap, path + ".bmp");
        if (group) {
            BITMAP info{};
            button->normalBitmap.GetBitmap(&info);
            group->width = std::max<int>(group->width, info.bmWidth);
            group->height = std::max<int>(group->height, info.bmHeight);
        }
    }
    TopToolButton* made = button.get();
    // The group owns a plain button and the caller only borrows it. A drop-down button, or one
    // parsed without a group, belongs to the caller, who must free it.
    if (group && !(made->flags & TOPBTN_MORE)) {
        made->group = group;
        group->buttons.push_back(std::move(button));
        return made;
    }
    return button.release();
}

// Builds the fields of a button line and parses them like one from the file. The id must be above
// 0, or HitTestButtons and OnHover would pass the button over. The caller owns the result, which
// is null for an empty name.
TopToolButton* TopToolButton::MakePageButton(const char* pageName, const TopToolbarSettings* settings)
{
    if (!pageName || !*pageName)
        return nullptr;
    CStringArray tokens;
    tokens.Add("");
    tokens.Add("256");
    tokens.Add("1");
    tokens.Add(pageName);
    tokens.Add("");
    tokens.Add("");
    tokens.Add(pageName);
    return ParseButtonLine(nullptr, tokens, settings);
}

// Writes the fields in the order ParseButtonLine reads them, for example ",256,1,Page1,,,Page1".
// The hover bit is a passing state of the pointer and stays out of the file.
CString TopToolButton::FormatButtonLine() const
{
    CString line;
    line.Format("%s,%i,%i,%s,%s,%s,%s", image.GetString(), flags & ~TOPBTN_HOVER, id, name.GetString(),
                param.GetString(), tip.GetString(), caption.GetString());
    return line;
}

// The group is not taken over; AddButton sets it once the copy is in its list.
std::unique_ptr<TopToolButton> TopToolButton::Copy() const
{
    auto copy = std::make_unique<TopToolButton>();
    copy->flags = flags;
    copy->rect = rect;
    copy->id = id;
    copy->image = image;
    copy->name = name;
    copy->param = param;
    copy->tip = tip;
    copy->caption = caption;
    return copy;
}

// No group is passed to the parser, so each button comes back unowned and children takes it.
// Entries of an earlier load are dropped first, even when the section cannot be read.
void TopToolButton::LoadChildButtons(const char* section, const char* path, const TopToolbarSettings* settings)
{
    children.clear();
    CStringArray keys;
    if (!ReadIniSectionKeys(section, keys, path))
        return;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        CString line;
        ReadIniString(section, keys[i].GetString(), line, path);
        CStringArray tokens;
        SplitString(line, ",", tokens);
        if (TopToolButton* child = ParseButtonLine(nullptr, tokens, settings))
            children.emplace_back(child);
    }
}

// Paints the button and stores the area it covered in rect for later hover and hit tests. isHot
// comes from the group's hotIndex, set by a hit test, and is separate from the hover flag.
void TopToolButton::DrawButton(CDC* pDC, const RECT& cell, const TopToolbarSettings* settings, bool isHot)
{
    if (settings && settings->IsTextMode()) {
        rect = CRect(cell.left, cell.top + 1, cell.right, cell.bottom + 1);
        if ((IsHovered() || isHot) && !(flags & TOPBTN_MORE))
            GradientFillRect(pDC, rect, kHotBegin, settings->hotEnd);
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->SetBkMode(TRANSPARENT);
        CRect text = rect;
        text.top += 2;
        CString shown = caption;
        // The hot page button gets a close glyph 14 pixels wide, 3 pixels in from the right edge:
        // with that edge at 100 it spans 83 to 97. The two spaces widen the caption so that its
        // centred text moves left.
        if ((flags & TOPBTN_PAGE) && isHot) {
            shown += "  ";
            closeRect = CRect(text.right - 14, text.top, text.right, text.bottom);
            closeRect.OffsetRect(-3, 0);
            CRect glyph = closeRect;
            ::DrawFrameControl(pDC->GetSafeHdc(), &glyph, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_TRANSPARENT);
        } else {
            // With no glyph drawn there is nothing to hit, so OnPageClick opens the page.
            closeRect.SetRectEmpty();
        }
        pDC->DrawText(shown, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        CBrush black(RGB(0, 0, 0));
        pDC->FrameRect(&rect, &black);
        return;
    }
    CBitmap* shown = IsHovered() && hoverBitmap.GetSafeHandle() ? &hoverBitmap : &normalBitmap;
    BITMAP info{};
    if (!shown->GetSafeHandle() || !shown->GetBitmap(&info))
        return;
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(shown);
    pDC->BitBlt(cell.left, cell.top, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    // The bitmap's own size counts, not the cell's, so the space beside a small bitmap takes no
    // clicks.
    rect = CRect(cell.left, cell.top, cell.left + info.bmWidth, cell.top + info.bmHeight);
    if (IsHovered() && !hoverBitmap.GetSafeHandle()) {
        CBrush black(RGB(0, 0, 0));
        pDC->FrameRect(&rect, &black);
    }
}

// The first flag that matches decides, so the order of the tests matters for a button with
// several. A button with none of them sends its id as a command, apart from the information
// search, which opens the page numbered in its name.
LRESULT TopToolButton::OnButtonClick(CWnd* target, int screenX, int screenY, const POINT* clientPoint)
{
    if (target && (flags & TOPBTN_CLASS_MENU))
        return ShowMarketMenu(target, screenX, screenY, id, 0, CString(), nullptr) ? 1 : 0;
    if (flags & TOPBTN_SPECIAL)
        return OnSpecialClick();
    if (flags & TOPBTN_PAGE)
        return OnPageClick(clientPoint);
    if (flags & TOPBTN_WORK_AREA) {
        if (CTabManagerWnd* manager = GetTabManager())
            manager->LoadWorkArea(name.GetString(), TRUE);
        // After the work area an information page may follow, its number taken from param and not
        // from name.
        return id == kCommandSearch && (flags & TOPBTN_INFO_PAGE) ? ShowInfoTreePage(std::atoi(param.GetString())) : 0;
    }
    if (flags & TOPBTN_MESSAGE)
        return target ? target->SendMessage(TOPBTN_TARGET_MESSAGE, 0, id) : 0;
    if (flags & TOPBTN_MORE)
        return ShowMoreMenu(target, screenX, screenY);
    if (flags & TOPBTN_DRAG)
        return 0;  // dragging the image onto the target is not offered
    if (id == static_cast<int>(kCommandSearch))
        return ShowInfoTreePage(std::atoi(name.GetString()));
    if (!target || id == 0)
        return 0;
    // The board's own commands open the board first.
    if ((id >= 28768 && id <= 28772) || id == 28790)
        OpenPageByTemplateId(kQuoteBoardTemplate, TRUE);
    return target->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
}

LRESULT TopToolButton::OnSpecialClick()
{
    CFrameWnd* page = GetActiveChildFrame();
    switch (id) {
    case kSpecialStartPage:
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, kCommandStartPage, 0);
        return 1;
    case kSpecialPrint:
        if (page)
            page->SendMessage(WM_COMMAND, kCommandPrint, 0);
        return 1;
    case kSpecialSearch:
        // The information tree bar belongs to the main frame: sent there,
        // the command still reaches the active page frame first.
        if (CWnd* main = AfxGetMainWnd(); page && main)
            main->SendMessage(WM_COMMAND, kCommandSearch, 0);
        return 0;
    default:
        return 0;  // information entries are opened by the page frames
    }
}

// The point must be in the coordinates of the window the button was drawn in, as closeRect is.
// Without a point the click opens the page.
LRESULT TopToolButton::OnPageClick(const POINT* clientPoint)
{
    if (!clientPoint || !closeRect.PtInRect(CPoint(*clientPoint)))
        return CQKChildFrame::OpenPageDialog(name, TRUE) ? 1 : 0;
    // The close glyph: the page closes and its button goes (the user agreeing).
    if (CQKChildFrame* frame = CQKChildFrame::OpenPageDialog(name, FALSE))
        frame->SendMessage(WM_COMMAND, kCommandClosePage, 0);
    // Emptied while the button surely still exists. If the user keeps the button, clicks open the
    // page until a hot repaint sets the rectangle again.
    closeRect.SetRectEmpty();
    if (group)
        group->RemoveButton(*this);  // may free this button: nothing after it
    return 0;
}

LRESULT TopToolButton::ShowMoreMenu(CWnd*, int screenX, int screenY)
{
    if (children.empty())
        return 0;
    CMenu menu;
    menu.CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu returns 0 for a dismissed menu: the third child has id
    // 3 and is found at index 2.
    for (size_t i = 0; i < children.size(); ++i)
        menu.AppendMenu(MF_STRING, i + 1, children[i]->caption.GetString());
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kCommandNewPage, "新建...");
    menu.AppendMenu(MF_STRING, kCommandSavePage, "保存");
    const UINT chosen = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, screenX, screenY, AfxGetMainWnd()));
    if (chosen == 0)
        return 0;
    if (chosen == kCommandNewPage) {
        CString pageName;
        CQKChildFrame* frame = CQKChildFrame::SavePageAs(CString(), &pageName);
        if (!frame)
            return 0;
        frame->SendMessage(WM_COMMAND, kCommandSavePage, 0);
        // AddButton stores a copy, so this button is freed at the end of the block in either case.
        std::unique_ptr<TopToolButton> button(MakePageButton(pageName.GetString(), group ? group->settings : nullptr));
        if (button && group)
            group->AddButton(*button);
        return 1;
    }
    if (chosen == kCommandSavePage) {
        CFrameWnd* page = GetActiveChildFrame();
        if (!page)
            return 0;
        page->SendMessage(WM_COMMAND, kCommandSavePage, 0);
        return 1;
    }
    if (chosen > children.size())
        return 1;
    TopToolButton& child = *children[chosen - 1];
    // The child stays in the menu; the bar gets a copy, and only once the page has opened.
    if ((child.flags & TOPBTN_PAGE) && CQKChildFrame::OpenPageDialog(child.name, TRUE) && group)
        group->AddButton(child);
    return 1;
}

// --- groups --------------------------------------------------------------------

int TopToolButtonGroup::LoadButtonGroup(const char* sectionName, const char* file, const TopToolbarSettings* drawing,
                                        int align)
{
    // Kept before the file is looked for, so that SaveButtonGroup knows where to write even when
    // the file is missing.
    alignment = align;
    section = sectionName;
    fileName = file;
    settings = drawing;
    const CString path = ButtonFilePath(file);
    CFileStatus status;
    if (!CFile::GetStatus(path.GetString(), status))
        return 0;
    CStringArray keys;
    ReadIniSectionKeys(sectionName, keys, path.GetString());
    // Held back until the loop ends, so the drop-down comes last wherever its line stands;
    // AddButton relies on that place.
    std::unique_ptr<TopToolButton> more;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        CString line;
        ReadIniString(sectionName, keys[i].GetString(), line, path.GetString());
        CStringArray tokens;
        SplitString(line, ",", tokens);
        TopToolButton* button = TopToolButton::ParseButtonLine(this, tokens, drawing);
        if (!button)
            continue;
        button->group = this;
        if (button->flags & TOPBTN_MORE) {
            // Only the last drop-down line of a section counts.
            more.reset(button);
            more->LoadChildButtons(more->name.GetString(), path.GetString(), drawing);
        }
    }
    if (more)
        buttons.push_back(std::move(more));
    MeasureCaptions();
    return static_cast<int>(buttons.size());
}

// Gives the buttons one cell width, the widest caption plus the margin: 60 with a margin of 4
// makes 64. The old width takes part in the maximum, so it can only grow. Outside text mode the
// bitmap sizes found while parsing stand.
void TopToolButtonGroup::MeasureCaptions()
{
    if (!settings || !settings->IsTextMode())
        return;
    CWindowDC screen(nullptr);
    // Declared after the context so that it is destroyed first and can still put the old font
    // back.
    PublicFontScope font(&screen);
    for (const auto& button : buttons) {
        const int text = screen.GetSafeHdc() ? screen.GetTextExtent(button->caption).cx : 0;
        width = std::max(width, text + settings->buttonMargin);
        height = std::max(height, settings->height - 2);
    }
    spacing = settings->buttonSpacing;
}

// Centres the buttons across the bar: in orientation 1 a bar from 0 to 30 with a button height of
// 20 gets an offset of 5. A size of 0 leaves the offset as it was.
void TopToolButtonGroup::PlaceBarControl(int left, int top, int right, int bottom, int orientation)
{
    rect = CRect(left, top, right, bottom);
    if (orientation == 1) {
        if (height > 0)
            offset = (bottom - height - top) / 2;
    } else if (width > 0) {
        offset = (right - width - left) / 2;
    }
}

// Returns the length used, the gap after the last button included: three buttons of width 64 with
// spacing 4 give 204. A button that starts inside the rectangle is drawn even if it ends beyond
// it.
int TopToolButtonGroup::PaintLeftToRight(CDC* pDC, const TopToolbarSettings* drawing)
{
    PublicFontScope font(pDC);
    CRect cell(rect.left, rect.top + offset, rect.left + width, rect.top + height);
    int used = 0;
    for (size_t i = 0; i < buttons.size() && cell.left < rect.right; ++i) {
        buttons[i]->DrawButton(pDC, cell, drawing, static_cast<int>(i) == hotIndex);
        const int step = std::max(width, buttons[i]->rect.Width()) + spacing;
        cell.OffsetRect(step, 0);
        used += step;
    }
    return used;
}

// The last button stands at the right edge, so the list still reads from left to right. Only whole
// cells are drawn: across 0 to 200, with width 64 and spacing 4, they start at 136, 68 and 0, and
// the next, at -68, ends the loop.
int TopToolButtonGroup::PaintRightToLeft(CDC* pDC, const TopToolbarSettings* drawing)
{
    PublicFontScope font(pDC);
    CRect cell(rect.right - width, rect.top + offset, rect.right, rect.top + height);
    int used = 0;
    // The decrement stands in the test, so the body sees count - 1 down to 0 and never a wrapped
    // index.
    for (size_t i = buttons.size(); i-- > 0 && cell.left >= rect.left;) {
        buttons[i]->DrawButton(pDC, cell, drawing, static_cast<int>(i) == hotIndex);
        const int step = std::max(width, buttons[i]->rect.Width()) + spacing;
        cell.OffsetRect(-step, 0);
        used += step;
    }
    return used;
}

// The step is the common height, not the button's own. The loop stops at the first cell whose
// bottom reaches the rectangle's.
int TopToolButtonGroup::PaintTopToBottom(CDC* pDC, const TopToolbarSettings* drawing)
{
    PublicFontScope font(pDC);
    CRect cell(rect.left + offset, rect.top, rect.right, rect.top + height);
    int used = 0;
    for (size_t i = 0; i < buttons.size() && cell.bottom < rect.bottom; ++i) {
        buttons[i]->DrawButton(pDC, cell, drawing, static_cast<int>(i) == hotIndex);
        cell.OffsetRect(0, height + spacing);
        used += height + spacing;
    }
    return used;
}

// The last button stands at the bottom edge, so the list still reads downwards; a cell that would
// start above the rectangle ends the loop.
int TopToolButtonGroup::PaintBottomToTop(CDC* pDC, const TopToolbarSettings* drawing)
{
    PublicFontScope font(pDC);
    CRect cell(rect.left + offset, rect.bottom - height, rect.right, rect.bottom);
    int used = 0;
    for (size_t i = buttons.size(); i-- > 0 && cell.top >= rect.top;) {
        buttons[i]->DrawButton(pDC, cell, drawing, static_cast<int>(i) == hotIndex);
        cell.OffsetRect(0, -(height + spacing));
        used += height + spacing;
    }
    return used;
}

// Makes the button it finds the hot one; a miss leaves hotIndex alone. Alignments 1 and 3 are
// searched from the last button, which matters only where rectangles overlap.
TopToolButton* TopToolButtonGroup::HitTestButtons(CPoint point)
{
    if (!rect.PtInRect(point))
        return nullptr;
    const int count = static_cast<int>(buttons.size());
    const bool fromEnd = alignment == 1 || alignment == 3;
    for (int n = 0; n < count; ++n) {
        const int i = fromEnd ? count - 1 - n : n;
        TopToolButton& button = *buttons[static_cast<size_t>(i)];
        if (button.id > 0 && !button.rect.IsRectEmpty() && button.rect.PtInRect(point)) {
            hotIndex = i;
            return &button;
        }
    }
    return nullptr;
}

// Brings the hover flags in line with the pointer and repaints only the buttons that changed. A
// point outside the group changes nothing; clearing the flags is the work of OnLeave.
BOOL TopToolButtonGroup::OnHover(CPoint point, CWnd* window)
{
    if (!rect.PtInRect(point))
        return FALSE;
    BOOL changed = FALSE;
    for (const auto& button : buttons) {
        if (button->id <= 0 || button->rect.IsRectEmpty())
            continue;
        const bool inside = button->rect.PtInRect(point) != FALSE;
        if (inside)
            ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
        if (inside != button->IsHovered()) {
            // The flag is known to differ from the wanted state, so flipping it sets the right
            // one.
            button->flags ^= TOPBTN_HOVER;
            changed = TRUE;
            if (window)
                window->InvalidateRect(&button->rect, FALSE);
        }
    }
    return changed;
}

// Only the flags change; the redraw is left to the caller.
void TopToolButtonGroup::OnLeave()
{
    for (const auto& button : buttons)
        if (!button->rect.IsRectEmpty())
            button->flags &= ~TOPBTN_HOVER;
}

// The name, compared without regard to case, is a button's identity within its group, so a copy or
// a menu entry finds its match here. The index is written only on a match.
TopToolButton* TopToolButtonGroup::FindButtonByName(const TopToolButton* button, int* index)
{
    if (!button)
        return nullptr;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->name.CompareNoCase(button->name) == 0) {
            if (index)
                *index = static_cast<int>(i);
            return buttons[i].get();
        }
    return nullptr;
}

// Inserts a copy before the last button, so a drop-down stays at the end: A, B, More becomes A, B,
// new, More. A name already present changes nothing.
void TopToolButtonGroup::AddButton(const TopToolButton& button)
{
    if (FindButtonByName(&button, nullptr))
        return;
    std::unique_ptr<TopToolButton> copy = button.Copy();
    const auto at = buttons.empty() ? buttons.end() : buttons.end() - 1;
    buttons.insert(at, std::move(copy));
    for (const auto& each : buttons)
        each->group = this;
    MeasureCaptions();
    SaveButtonGroup();
}

// Asks the user first, with No as the default answer. The argument may be the very button that is
// erased, so it must not be used after that.
BOOL TopToolButtonGroup::RemoveButton(const TopToolButton& button)
{
    int index = -1;
    if (!FindButtonByName(&button, &index))
        return FALSE;
    if (AfxMessageBox("是否从工具条里删除?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return FALSE;
    buttons.erase(buttons.begin() + index);
    // The buttons behind the erased one have moved down by one, so the old index could mark the
    // wrong one.
    hotIndex = -1;
    return SaveButtonGroup();
}

// Writes the buttons in list order under the keys 1, 2, 3 and so on. Entries of a drop-down are
// not written here, as they come from a section of their own. A group that was never loaded has no
// section and gets FALSE.
BOOL TopToolButtonGroup::SaveButtonGroup()
{
    if (section.IsEmpty())
        return FALSE;
    const CString path = ButtonFilePath(fileName.IsEmpty() ? TOP_BUTTON_FILE : fileName.GetString());
    // The group's own section, rewritten whole so keys of removed buttons go.
    WriteIniString(section.GetString(), nullptr, nullptr, path.GetString());
    for (size_t i = 0; i < buttons.size(); ++i) {
        CString key;
        key.Format("%d", static_cast<int>(i) + 1);
        if (!WriteIniString(section.GetString(), key.GetString(), buttons[i]->FormatButtonLine().GetString(),
                            path.GetString()))
            return FALSE;
    }
    return TRUE;
}

namespace {

std::unique_ptr<TopToolButtonGroup>& TopGroupSlot()
{
    static std::unique_ptr<TopToolButtonGroup> group;
    return group;
}

}  // namespace

// Builds the group on first use and again after a reset. The reference holds only until the next
// reset.
TopToolButtonGroup& MenuBarTopGroup()
{
    // Static because the group keeps a pointer to it.
    static TopToolbarSettings settings;
    std::unique_ptr<TopToolButtonGroup>& group = TopGroupSlot();
    if (!group) {
        // The menu bar's group reads the drawing settings itself, so it is
        // drawn the same way whether or not a title bar has read them.
        settings = TopToolbarSettings::Read();
        group = std::make_unique<TopToolButtonGroup>();
        group->LoadButtonGroup("Top", TOP_BUTTON_FILE, &settings, 1);
    }
    return *group;
}

// Frees the group with its buttons, so no pointer to one may be kept across this call.
void ResetMenuBarTopGroup() { TopGroupSlot().reset(); }
