/*
 * Runs the HTML editor's tool bar, with its font and size combos, popup menus and colour palette.
 * BindEditor must succeed first: it stores the editor and builds the combos. Clicks enter through
 * HandleCommand and become action numbers, which menus and picked colours share, and RunAction
 * turns these into editor commands, dialogs or document edits. In the other direction
 * OnEditorNotify brings buttons and combos in line with the editor. The flag m_showingValues keeps
 * the bar's own changes to the combos from being taken for the user's.
 */
#include "web/editor/HyperToolBar.h"

#include <cstdlib>
#include <cstring>

#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"
#include "controls/FODropColorPaletteWnd.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HtmlStyleText.h"
#include "web/editor/HtmlText.h"

namespace {

constexpr UINT kSizeTimer = 33403;
constexpr UINT kSourceButton = 33394;
constexpr UINT kDesignButton = 33393;

// index, id, style (0 button, 1 separator, 2 check), image or width.
constexpr CHyperToolBar::ToolButtonInfo kButtons[] = {
    {0, 33372, 1, 150}, {1, 33373, 1, 45},  {2, 0, 1, 5},       {3, 33374, 0, 2},   {4, 0, 1, 5},
    {5, 33375, 2, 3},   {6, 33376, 2, 4},   {7, 33377, 2, 5},   {8, 33378, 2, 6},   {9, 33379, 0, 7},
    {10, 33380, 0, 8},  {11, 33381, 0, 9},  {12, 33382, 0, 10}, {13, 0, 1, 5},      {14, 33383, 0, 11},
    {15, 33385, 0, 12}, {16, 33384, 0, 13}, {17, 33386, 0, 14}, {18, 0, 1, 5},      {19, 33389, 2, 15},
    {20, 33388, 2, 16}, {21, 33387, 2, 17}, {22, 33390, 2, 18}, {23, 33391, 2, 19}, {24, 33392, 0, 20},
    {25, 0, 1, 5},      {26, 33393, 2, 21}, {27, 33394, 2, 22}, {28, 33395, 0, 23}, {29, 0, 1, 5},
    {30, 33396, 0, 24}, {31, 33397, 0, 25}, {32, 33398, 0, 26}, {33, 33399, 0, 27}, {34, 33400, 0, 28},
    {35, 33401, 0, 29}, {36, 33402, 0, 30},
};

// Buttons that may be enabled (1) or never are (0). The source view button
// is allowed: it is the user's only way into the source view and back.
constexpr std::pair<UINT, int> kAllowed[] = {
    {33374, 0}, {33375, 1}, {33376, 1}, {33377, 1}, {33378, 1}, {33379, 1}, {33380, 1}, {33381, 1},
    {33382, 1}, {33383, 1}, {33385, 1}, {33384, 1}, {33386, 0}, {33389, 1}, {33388, 1}, {33387, 1},
    {33390, 1}, {33391, 1}, {33392, 1}, {33393, 1}, {33394, 1}, {33395, 0}, {33396, 1}, {33397, 1},
    {33398, 1}, {33399, 1}, {33400, 1}, {33401, 1}, {33402, 1},
};

// The action a click on a button runs (0: a menu or the palette instead).
UINT ActionOf(UINT id)
{
    // The identifiers 33396 to 33402 map in order to 30 to 36, so 33398 gives 33398 - 33396 + 30 =
    // 32, the open action. For the colour buttons the result is 0, since HandleCommand deals with
    // them before it asks here.
    switch (id) {
    case 33375: return 5;
    case 33376: return 6;
    case 33377: return 7;
    case 33378: return 8;
    case 33382: return 12;
    case 33383: return 14;
    case 33385: return 16;
    case 33386: return 17;
    case 33389: return 21;
    case 33388: return 20;
    case 33387: return 19;
    case 33390: return 22;
    case 33391: return 23;
    case 33393: return 26;
    case 33394: return 27;
    default: return id >= 33396 && id <= 33402 ? id - 33396 + 30 : 0;
    }
}

// The synchronised check buttons and the commands whose latched state they show.
constexpr std::pair<UINT, UINT> kCheckPairs[] = {
    {33394, 2139}, {33393, 2127}, {33375, 52}, {33376, 56}, {33377, 63},
    {33378, 91},   {33389, 59},   {33388, 57}, {33387, 60}, {33390, 2184},
};

// The font combo offers these names and no others, and of these just the ones installed.
constexpr const char* kFonts[] = {"Arial", "MS Sans Serif", "Times New Roman", "仿宋_GB2312", "黑体", "楷体_GB2312", "隶书", "宋体"};

// One popup entry; its action is a RunAction number and doubles as the menu identifier.
struct MenuItem {
    const char* text;  // null: separator
    UINT action;
};
constexpr MenuItem kParagraphMenu[] = {{"段落", 4115}};
constexpr MenuItem kTableMenu[] = {
    {"插入表格\tCtrl + T", 4098}, {"表格属性", 4099},   {nullptr, 0},       {"向上添加行", 4100}, {"向下添加行", 4101},
    {"向左添加列", 4102},         {"向右添加列", 4103}, {nullptr, 0},       {"删除当前行", 4104}, {"删除当前列", 4105},
    {nullptr, 0},                 {"拆分单元格", 4106}, {"合并单元格", 4107}, {nullptr, 0},       {"表格背景色", 4108},
};
constexpr MenuItem kRuleMenu[] = {{"插入分割线", 4096}, {"分割线属性", 4097}};
constexpr MenuItem kFileMenu[] = {
    {"打开", 32}, {"加载", 4110}, {"保存", 33}, {"清空", 4109}, {nullptr, 0}, {"剪切", 34}, {"复制", 35},
    {"粘贴", 36}, {nullptr, 0},   {"恢复", 31}, {"撤销", 30},   {nullptr, 0}, {"颜色设置", 4111},
};
constexpr MenuItem kBrowseMenu[] = {{"向后", 4113}, {"向前", 4114}};

// Font enumeration callback; lParam carries the combo. Names are compared exactly, including case,
// and one already in the list is not added twice. Returning nonzero keeps the enumeration going.
int CALLBACK AddAllowedFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    auto* combo = reinterpret_cast<CComboBox*>(lParam);
    for (const char* name : kFonts)
        if (std::strcmp(font->lfFaceName, name) == 0 && combo->FindStringExact(-1, name) < 0)
            combo->AddString(name);
    return 1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CHyperToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CHyperToolBar, CToolBar)
    ON_WM_TIMER()
    ON_MESSAGE(WM_USER + 220, OnColourPicked)
    ON_MESSAGE(WM_USER + 221, OnColourPicked)
    ON_MESSAGE(WM_USER + 222, OnMoreColours)
END_MESSAGE_MAP()

CHyperToolBar::CHyperToolBar() = default;

// The palette goes first, while the bar it was created on still exists. Editor, host and font are
// plain pointers that the bar does not own, so they are just dropped.
CHyperToolBar::~CHyperToolBar()
{
    m_palette.reset();
    m_editor = nullptr;
    m_host = nullptr;
    m_font = nullptr;
    m_buttons.clear();
}

// Ties the bar to its editor and builds its contents. The bar and the host must already have
// windows, and the tool bar resource must load; otherwise it returns FALSE before editor or host
// is stored. Calling it again rebuilds both combos.
BOOL CHyperToolBar::BindEditor(int resourceId, CHtmlEditor* editor, CWnd* host, int)
{
    if (resourceId == -1)
        return FALSE;
    m_resourceId = resourceId;
    if (!editor || !host || !GetSafeHwnd() || !host->GetSafeHwnd() || !LoadToolBar(static_cast<UINT>(resourceId)))
        return FALSE;
    // A font given earlier through SetFont is kept; otherwise the bar's current one is used for
    // the combos.
    if (!m_font)
        m_font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    m_host = host;
    m_editor = editor;
    m_buttons.assign(std::begin(kButtons), std::end(kButtons));
    for (const ToolButtonInfo& button : m_buttons) {
        const UINT style = button.style == 1 ? TBBS_SEPARATOR : button.style == 2 ? TBBS_CHECKBOX : TBBS_BUTTON;
        // For a separator the last value is its width, not an image. Items 0 and 1 are separators
        // 150 and 45 wide, which reserve the room for the two combos.
        SetButtonInfo(button.index, button.id, style, button.image);
    }
    m_allowed.clear();
    for (const auto& [id, allowed] : kAllowed)
        m_allowed[id] = allowed;

    // Filling and selecting the combos is not the user choosing a font or a size.
    m_showingValues = true;
    CRect rect;
    GetItemRect(0, &rect);
    // A combo's creation height includes its drop-down list, so 200 pixels are added for it below
    // the bar.
    rect.bottom += 200;
    if (m_fontCombo.GetSafeHwnd())
        m_fontCombo.DestroyWindow();
    if (!m_fontCombo.Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT | CBS_AUTOHSCROLL, rect, this, 33372)) {
        // The flag must be lowered on each way out, or OnCommand would go on swallowing the
        // combos' notifications.
        m_showingValues = false;
        return FALSE;
    }
    if (m_font)
        m_fontCombo.SetFont(m_font);
    if (HDC dc = ::GetDC(m_hWnd)) {
        ::EnumFontFamiliesA(dc, nullptr, &AddAllowedFont, reinterpret_cast<LPARAM>(&m_fontCombo));
        ::ReleaseDC(m_hWnd, dc);
    }
    m_fontCombo.SelectString(-1, "宋体");

    GetItemRect(1, &rect);
    rect.bottom += 200;
    if (m_sizeCombo.GetSafeHwnd())
        m_sizeCombo.DestroyWindow();
    if (!m_sizeCombo.Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, rect, this, 33373)) {
        m_showingValues = false;
        return FALSE;
    }
    if (m_font)
        m_sizeCombo.SetFont(m_font);
    // The blank entry sets nothing: OnTimer reads it as 0, which is outside the range it accepts.
    m_sizeCombo.AddString(" ");
    CString size;
    // The list runs 5 to 18 in single steps, then 20 to 36 in twos, then 40 and 45. Other sizes
    // can be typed in, since this combo has an edit field.
    for (int n = 5; n <= 18; ++n) {
        size.Format("%d", n);
        m_sizeCombo.AddString(size);
    }
    for (int n = 20; n <= 36; n += 2) {
        size.Format("%d", n);
        m_sizeCombo.AddString(size);
    }
    m_sizeCombo.AddString("40");
    m_sizeCombo.AddString("45");
    m_sizeCombo.SelectString(-1, "16");
    m_showingValues = false;
    // The index of the last entry in kButtons.
    m_lastItem = 36;
    // Set last, because SetFont and OnEditorNotify take it as the sign that both combos exist.
    m_created = 1;
    return TRUE;
}

// Before the combos exist the font is stored and BindEditor applies it later. The font is not
// copied, so it must outlive its use here.
void CHyperToolBar::SetFont(CFont* font, BOOL redraw)
{
    m_font = font;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
    if (m_created) {
        m_fontCombo.SetFont(font, TRUE);
        m_sizeCombo.SetFont(font, TRUE);
    }
}

// Combines the wanted state with the table of allowed buttons: a 0 there wins, so 33386 stays
// disabled even when enable is TRUE. An identifier missing from the table follows enable alone.
void CHyperToolBar::UpdateButtonState(UINT id, BOOL enable)
{
    if (const auto allowed = m_allowed.find(id); allowed != m_allowed.end())
        enable = enable && allowed->second;
    SendMessage(TB_ENABLEBUTTON, id, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

BOOL CHyperToolBar::IsButtonChecked(UINT id) { return static_cast<BOOL>(m_owner->SendMessage(TB_ISBUTTONCHECKED, id)); }

// Entry point for a button click. Identifiers outside the bar's range, and clicks before an editor
// is bound, are ignored.
void CHyperToolBar::HandleCommand(UINT id)
{
    if (id < 33374 || id > kHyperLastCommand || !m_editor)
        return;
    switch (id) {
    case 33379:
    case 33380:
    case 33381: {
        // The colour buttons follow one another, and their action number equals their item index:
        // 33380 gives slot 1, action 10 and item 10, under which the palette opens.
        const int slot = static_cast<int>(id - 33379);
        ShowColourPicker(9 + slot, 9 + slot, m_colours[slot]);
        return;
    }
    case 33374:
    case 33384:
    case 33392:
    case 33395:
        ShowPopupMenu(id);
        return;
    default:
        if (const UINT action = ActionOf(id))
            RunAction(action);
        return;
    }
}

// Builds the menu for a button, shows it at the mouse pointer and runs the chosen action. For the
// last button, 33395, the entries depend on the edit mode; a mode other than design or browse
// leaves the menu empty.
void CHyperToolBar::ShowPopupMenu(UINT id)
{
    const MenuItem* items = nullptr;
    size_t count = 0;
    // Generic because the menu tables differ in length; pointer and count are always set together.
    auto take = [&](const auto& table) {
        items = table;
        count = std::size(table);
    };
    if (id == 33374)
        take(kParagraphMenu);
    else if (id == 33384)
        take(kTableMenu);
    else if (id == 33392)
        take(kRuleMenu);
    else if (m_editor->GetEditMode() == kEditModeDesign)
        take(kFileMenu);
    else if (m_editor->GetEditMode() == kEditModeBrowse)
        take(kBrowseMenu);
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    for (size_t i = 0; i < count; ++i) {
        if (items[i].text)
            ::InsertMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, items[i].action, items[i].text);
        else
            ::InsertMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }
    POINT at{};
    ::GetCursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen action directly, with no WM_COMMAND to
    // handle. It returns 0 when the menu is dismissed, and then nothing runs.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    // The cell background needs a colour before it can run, so it goes through the palette;
    // ApplyColour then calls RunAction with 4108.
    if (id == 33384 && chosen == 4108)
        ShowColourPicker(4108, 15, m_colours[3]);
    else if (chosen)
        RunAction(chosen);
}

// Opens the palette and returns at once; the choice arrives later as a message. The action is
// therefore kept in m_pendingColourAction, which must be set before the palette or the fallback
// dialog can deliver a colour.
void CHyperToolBar::ShowColourPicker(UINT action, int anchorItem, COLORREF colour)
{
    CRect anchor;
    GetItemRect(anchorItem, &anchor);
    ClientToScreen(&anchor);
    m_pendingColourAction = action;
    // A palette still open from an earlier click is closed first, so there is one at most.
    m_palette.reset();
    auto palette = std::make_unique<CFODropColorPaletteWnd>();
    constexpr DWORD kPopupBelow = 0x90000001;  // WS_POPUP | WS_VISIBLE, below the anchor
    if (!palette->Create(kPopupBelow, anchor, this, colour, 300, 200, 0)) {
        // If the palette cannot be created, the system colour dialog takes its place, starting
        // from 255, which as a COLORREF is pure red.
        OnMoreColours(255, 0);
        return;
    }
    palette->ShowLineStyleRow(FALSE, TRUE);
    m_palette = std::move(palette);
}

LRESULT CHyperToolBar::OnColourPicked(WPARAM wParam, LPARAM)
{
    ApplyColour(static_cast<COLORREF>(wParam));
    return 1;
}

// The wParam is the colour the dialog starts with. Cancel applies nothing and leaves the stored
// colours unchanged.
LRESULT CHyperToolBar::OnMoreColours(WPARAM wParam, LPARAM)
{
    CColorDialog dialog(static_cast<COLORREF>(wParam), CC_FULLOPEN, this);
    if (dialog.DoModal() == IDOK)
        ApplyColour(dialog.GetColor());
    return 1;
}

// Where palette and colour dialog meet. The colour is stored both as a number, for the next time
// the palette opens, and as text, which RunAction reads; so storing must come before running.
void CHyperToolBar::ApplyColour(COLORREF colour)
{
    const int slot = m_pendingColourAction == 9 ? 0 : m_pendingColourAction == 10 ? 1 : m_pendingColourAction == 11 ? 2
                                                  : m_pendingColourAction == 4108 ? 3 : -1;
    if (slot >= 0) {
        m_colours[slot] = colour;
        m_colourTexts[slot] = FormatColourText(colour);
    }
    // 0xFFFF stands for no action waiting.
    if (m_pendingColourAction != 0xFFFF)
        RunAction(m_pendingColourAction);
}

void CHyperToolBar::InvalidMessage(const char* text) { ::MessageBoxA(m_hWnd, text, "Error", MB_OK | MB_ICONERROR); }

BOOL CHyperToolBar::ExecEditorCommand(UINT command)
{
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_I4;
    zero.lVal = 0;
    return m_editor->ExecCommand(command, zero, TRUE);
}

// Runs a command with a text argument; besides colours it also carries the font name from
// OnFontNameChange.
BOOL CHyperToolBar::ExecEditorColour(UINT command, const CString& colour)
{
    const std::u16string units = tidemark::com::Utf8ToUtf16(colour.str());
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
    const BOOL done = m_editor->ExecCommand(command, text, TRUE);
    // Frees the BSTR whether or not the command succeeded, so ExecCommand must not free it.
    VariantClear(&text);
    return done;
}

// Carries out one action from a button, menu or colour choice. Cases that set command and break
// share the call and the error box at the end; the others do their own work and return. A new case
// that neither sets a command nor returns would send command 0 to the editor.
void CHyperToolBar::RunAction(UINT action)
{
    if (!m_editor)
        return;
    CHtmlDocument& document = *m_editor->GetDocument();
    UINT command = 0;
    switch (action) {
    case 5: command = IDM_BOLD; break;
    case 6: command = IDM_ITALIC; break;
    case 7: command = IDM_UNDERLINE; break;
    case 8: command = IDM_STRIKETHROUGH; break;
    case 12: command = IDM_REMOVEFORMAT; break;
    case 14: command = IDM_HYPERLINK; break;
    case 16: command = IDM_IMAGE; break;
    case 19: command = IDM_JUSTIFYRIGHT; break;
    case 20: command = IDM_JUSTIFYCENTER; break;
    case 21: command = IDM_JUSTIFYLEFT; break;
    case 22: command = IDM_ORDERLIST; break;
    case 23: command = IDM_UNORDERLIST; break;
    case 24:
    case 4096: command = IDM_HORIZONTALLINE; break;
    case 30: command = IDM_UNDO; break;
    case 31: command = IDM_REDO; break;
    case 32: command = IDM_OPEN; break;
    case 34: command = IDM_CUT; break;
    case 36: command = IDM_PASTE; break;
    case 9:
    case 10:
        if (!ExecEditorColour(action == 9 ? IDM_FORECOLOR : IDM_BACKCOLOR, m_colourTexts[action == 9 ? 0 : 1]))
            InvalidMessage("The selection or cursor position is invalid for this function!");
        return;
    case 11:
        // The page background is an attribute of the body element rather than an editor command,
        // so it does not depend on the selection.
        document.GetBody(TRUE).SetAttribute("bgcolor", m_colourTexts[2]);
        return;
    case 15:
    case 4098:
        InsertTableFromDialog();
        // Runs even if the dialog was cancelled.
        document.CleanUp();
        return;
    case 26:
    case 27:
        // Both modes are taken from the check state of the two view buttons, whichever of them was
        // clicked.
        m_editor->SetMode(IsButtonChecked(kSourceButton), IsButtonChecked(kDesignButton));
        return;
    case 33:
        // The clean-up must come before saving, so that the file receives the cleaned document.
        document.CleanUp();
        m_editor->SaveToFile();
        return;
    case 35:
        m_editor->Copy();
        return;
    case 4097:
        EditHorizontalRule();
        return;
    case 4099:
        EditTableProperties();
        return;
    case 4100:
    case 4101:
        // The flag tells the two directions apart: 4101 and, below, 4103 pass TRUE, for the menu
        // entries that add a row downwards and a column to the right.
        document.InsertRow(action == 4101);
        return;
    case 4102:
    case 4103:
        document.InsertColumn(action == 4103);
        return;
    case 4104:
    case 4105:
    case 4106:
    case 4107:
    case 4108: {
        // The five cell actions all start from the cell at the cursor. Outside a table they end
        // quietly, without a message.
        const CHtmlTableCell cell = document.GetCurrentCell();
        if (!cell.IsValid())
            return;
        const CHtmlTable table = cell.GetTable();
        if (!table.IsValid())
            return;
        if (action == 4104)
            table.DeleteRow(cell.GetRowIndex());
        else if (action == 4105)
            table.DeleteColumn(cell.GetColumnIndex());
        else if (action == 4106)
            cell.Split();
        else if (action == 4107) {
            if (!cell.MergeWithRight())
                InvalidMessage("You can only combine cells which have a right neighbour.");
        } else
            cell.SetBackground(m_colourTexts[3]);
        return;
    }
    case 4109:
        m_editor->LoadStartDocument();
        return;
    case 4112:
        if (!document.WrapSelection("<Nobr>", "</Nobr>"))
            InvalidMessage("The selection or cursor position is invalid for this function!");
        return;
    case 4113:
        m_editor->GoBack();
        return;
    case 4114:
        m_editor->GoForward();
        return;
    case 4115:
        EditParagraph();
        return;
    default:
        return;  // 13, 17, 18, 25, 28, 29, 4110, 4111 and the rest: nothing
    }
    if (!ExecEditorCommand(command))
        InvalidMessage("The selection or cursor position is invalid for this function!");
}

// Brings the bar in line with the editor. Notifications that arrive before BindEditor has finished
// are dropped, since the combos used here do not exist yet.
void CHyperToolBar::OnEditorNotify(WPARAM code)
{
    if (!m_editor || !m_created)
        return;
    switch (code) {
    case kEditorUpdateUi: {
        const int mode = m_editor->GetEditMode();
        // Enabling is redone only when the mode changes, as the update notification may come many
        // times in the same mode.
        if (mode != m_mode) {
            m_mode = mode;
            const BOOL enable = mode == kEditModeDesign;
            m_fontCombo.EnableWindow(enable);
            m_sizeCombo.EnableWindow(enable);
            for (UINT id = 33374; id <= 33392; ++id)
                if (id != 33393)
                    UpdateButtonState(id, enable);
            for (UINT id = 33396; id <= 33402; ++id)
                UpdateButtonState(id, enable);
            // These come after the loops because they do not follow the design mode: the source
            // button stays enabled in each mode so that the user can switch back, and the design
            // button is off while the source is shown.
            UpdateButtonState(33395, TRUE);
            UpdateButtonState(33394, TRUE);
            UpdateButtonState(33393, mode != kEditModeSource);
        }
        for (size_t i = 0; i < std::size(kCheckPairs); ++i) {
            const int checked = (m_editor->QueryCommandState(kCheckPairs[i].second) & OLECMDF_LATCHED) ? 1 : 0;
            // m_checked remembers what was last sent, in the order of kCheckPairs, so a button
            // gets a message only when its state differs.
            if (checked != m_checked[i]) {
                m_checked[i] = checked;
                m_owner->SendMessage(TB_CHECKBUTTON, kCheckPairs[i].first, MAKELPARAM(checked, 0));
            }
        }
        if (mode == kEditModeDesign) {
            // Writing to the combos can raise the same notifications as a user's choice; with the
            // flag up, OnCommand discards them and no font is set in the document.
            m_showingValues = true;
            CString value;
            // A combo is left alone while its list is open, so that the user's browsing is not
            // disturbed. The remembered value is not updated either, and a later notification
            // catches up.
            if (m_editor->QueryCommandValue(IDM_FONTNAME, value) && value != m_values[0] && !value.IsEmpty() &&
                !m_fontCombo.GetDroppedState()) {
                m_values[0] = value;
                m_fontCombo.SelectString(-1, value);
            }
            if (m_editor->QueryCommandValue(kPixelFontSizeCommand, value) && value != m_values[1] && !value.IsEmpty() &&
                !m_sizeCombo.GetDroppedState()) {
                m_values[1] = value;
                m_sizeCombo.SetWindowText(value);
            }
            m_showingValues = false;
        }
        return;
    }
    case kEditorCleaned: {
        CHtmlDocument& document = *m_editor->GetDocument();
        // Puts the editor's default font, size and margins back into the document after it has
        // been cleaned. The margins are skipped if there is no body.
        document.SetStyleRule("BODY", kStyleFontSize, "16");
        document.SetStyleRule("TABLE", kStyleFontSize, "16");
        document.SetStyleRule("BODY", kStyleFontFamily, "宋体");
        document.SetStyleRule("TABLE", kStyleFontFamily, "宋体");
        if (const CHtmlElement body = document.GetBody(FALSE); body.IsValid()) {
            body.SetAttribute("topMargin", "2");
            body.SetAttribute("leftMargin", "3");
        }
        return;
    }
    case kEditorLoaded:
        // The host's title shows the address in readable form; "a%20b" appears as "a b".
        if (m_host && m_host->GetSafeHwnd())
            m_host->SetWindowText(UrlUnescape(m_editor->GetDocument()->GetUrl()));
        return;
    default:
        return;
    }
}

BOOL CHyperToolBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Swallows the combos' notifications while the bar itself is filling or updating them.
    if (m_showingValues && lParam && (id == 33372 || id == 33373))
        return TRUE;
    if (lParam && id == 33372 && code == CBN_SELCHANGE) {
        OnFontNameChange();
        return TRUE;
    }
    // Typing, selecting and closing the list all lead to the same delayed handler, which reads the
    // final text.
    if (lParam && id == 33373 && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_CLOSEUP)) {
        OnFontSizeChange();
        return TRUE;
    }
    return CToolBar::OnCommand(wParam, lParam);
}

void CHyperToolBar::OnFontNameChange()
{
    CString name;
    m_fontCombo.GetWindowText(name);
    if (!ExecEditorColour(IDM_FONTNAME, name))
        InvalidMessage("The selection or cursor position is invalid!");
}

// Does not apply the size at once: when CBN_SELCHANGE arrives, the edit field still holds the old
// text, and typing raises one notification per character. Setting the same timer again restarts
// the 200 milliseconds, so "12" typed quickly gives one command with 12.
void CHyperToolBar::OnFontSizeChange() { SetTimer(kSizeTimer, 200, nullptr); }

void CHyperToolBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kSizeTimer) {
        // Windows timers repeat, so it is stopped on its first tick. This comes before the
        // command, whose error box would otherwise let further ticks in.
        KillTimer(kSizeTimer);
        CString text;
        m_sizeCombo.GetWindowText(text);
        // Leading digits count and the rest is ignored: "12px" gives 12, while text without a
        // number gives 0.
        const long size = std::atol(text);
        // Sizes outside 4 to 99 are passed over without a message, as they also occur halfway
        // through typing, such as the "1" of "16".
        if (size >= 4 && size <= 99) {
            VARIANT pixels;
            VariantInit(&pixels);
            pixels.vt = VT_I4;
            pixels.lVal = size;
            if (!m_editor || !m_editor->ExecCommand(kPixelFontSizeCommand, pixels, TRUE))
                InvalidMessage("The selection or cursor position is invalid!");
        }
    }
    CToolBar::OnTimer(nIDEvent);
}
