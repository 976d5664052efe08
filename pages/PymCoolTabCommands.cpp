// What the cool tab strip does itself: its push buttons, the menus of its
// fixed items, the commodity-class menu and the tab-set commands.

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menu.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "pages/CoolTabButton.h"
#include "pages/PageFrameBase.h"
#include "pages/PageTemplates.h"
#include "pages/PageColors.h"
#include "pages/PopupListBox.h"
#include "pages/PymCoolTab.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ReportTabMenus.h"
#include "pages/TableBaseWnd.h"

namespace {

// Each row drives two steps: CreateButtons tests styleBit and creates the button, and
// LayoutButtons looks the row up again by id for its width. An id must lie within 1200 to 1210 for
// OnCommand to pass its click on to OnButtonCommand.
struct TabButtonDef {
    UINT id;
    DWORD styleBit;  // 0: always made, never shown
    const char* caption;
    // Multiplied by the measured width of "文": with 12 pixels per character, 4 gives a button 48
    // pixels wide.
    int widthInChars;
};
// In creation order, which is also the order of the row from the right.
constexpr TabButtonDef kButtons[] = {
    {1202, 0x200000, "▼", 1}, {1203, 0x800000, "◆", 1}, {1204, 0x2000000, "页面", 4},
    {1205, 0x1000000, "下单", 3}, {1206, 0x4000000, "手机炒股", 5}, {1208, 0x20000000, "设置", 3},
};

// The ids from here to kBlockTab must stay contiguous. OnCommand tests them as one range, and the
// 1208 menu reaches the last two by adding to kCommodityLast.
constexpr UINT kCommodityFirst = 27870;
constexpr UINT kCommodityLast = 27880;
constexpr UINT kTabDefinitions = 27881;
constexpr UINT kBlockTab = 27882;
constexpr UINT kPageMenuResource = 10192;
constexpr UINT kNewPageCommand = 40502;
constexpr UINT kOpenPageCommand = 40506;
constexpr const char* kOrderSection = "外部委托设置";

// The function-local static is constructed at the first call, so a hook can be installed at any
// point of start-up. It is empty until then, and calling an empty std::function throws, so callers
// test it first.
std::function<void()>& NewPageHook()
{
    static std::function<void()> hook;
    return hook;
}

CPymCoolTab::TabDefinitionEditor& Editor()
{
    static CPymCoolTab::TabDefinitionEditor editor;
    return editor;
}

CPymCoolTab::BlockPicker& Picker()
{
    static CPymCoolTab::BlockPicker picker;
    return picker;
}

// The page frame that menus of the strip send their commands to: the active
// page of the main window, else the main window.
CWnd* MenuOwner()
{
    CWnd* main = AfxGetMainWnd();
    // The cast also yields null when there is no main window, so the result can be NULL.
    // RunCommandItem checks for that.
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(main))
        if (CWnd* active = mdi->MDIGetActive())
            return active;
    return main;
}

// Splits at the first separator that gives two pieces: ";" then ",".
bool SplitCommand(const CString& text, CString* first, CString* second)
{
    // The comma is tried only when the text has no semicolon: "url;a,b" gives "url" and "a,b",
    // while "txt,a" gives "txt" and "a".
    for (char separator : {';', ','}) {
        const int at = text.Find(separator);
        // A separator at position 0 counts too, so either piece may come out empty.
        if (at >= 0) {
            *first = text.Left(at);
            *second = text.Mid(at + 1);
            return true;
        }
    }
    // Both outputs are left untouched here, so callers must test the result before using them.
    return false;
}

}  // namespace

// The result is the position in kinds plus one, so reordering the array changes the codes sent by
// RunCommandItem. The whole text is compared, which keeps "urlie" from matching as "url".
int ParseFrameKind(const CString& text)
{
    static const char* const kinds[] = {"url", "urlie", "txt", "xiadan", "urlnotBar"};
    for (int i = 0; i < 5; ++i)
        if (text.CompareNoCase(kinds[i]) == 0)
            return i + 1;
    return 0;
}

void CPymCoolTab::SetTabDefinitionEditor(TabDefinitionEditor editor) { Editor() = std::move(editor); }
void CPymCoolTab::SetBlockPicker(BlockPicker picker) { Picker() = std::move(picker); }
const CPymCoolTab::TabDefinitionEditor& CPymCoolTab::GetTabDefinitionEditor() { return Editor(); }

// ---------------------------------------------------------------------------
// Buttons

void CPymCoolTab::CreateButtons()
{
    for (const TabButtonDef& def : kButtons) {
        if (!(m_dwStyle & def.styleBit))
            continue;
        auto button = std::make_unique<CCoolTabButton>(def.id);
        // A caption the button object already holds after construction wins over the one in the
        // table.
        const CString caption = button->m_caption.IsEmpty() ? CString(def.caption) : button->m_caption;
        // The rectangle is empty because LayoutButtons places the whole row afterwards. A button
        // whose window cannot be created is destroyed here and enters neither list.
        if (!button->Create(caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this, def.id))
            continue;
        // m_buttonRow only records the order, while m_buttons owns the buttons. The raw pointer
        // has to be taken before the move, which leaves the local pointer null.
        m_buttonRow.push_back(button.get());
        m_buttons.push_back(std::move(button));
    }
    LayoutButtons();
}

// Null when the style did not ask for the button or its window was not created, so callers test
// the result.
CCoolTabButton* CPymCoolTab::GetButton(UINT id) const
{
    for (const auto& button : m_buttons)
        if (button->m_id == id)
            return button.get();
    return nullptr;
}

void CPymCoolTab::LayoutButtons()
{
    // The width is reset as well, so that no earlier value keeps space reserved for a row that is
    // not there.
    if (!::IsWindow(m_hWnd) || m_buttonRow.empty()) {
        m_buttonRowWidth = 0;
        return;
    }
    CRect client;
    GetClientRect(&client);
    int charWidth = 12;
    {
        // The text is measured with the strip's own font, so the widths follow a font change at
        // the next layout. The old font goes back before the DC is released at the end of this
        // block.
        CClientDC dc(this);
        CFont* old = nullptr;
        if (CFont* font = StripFont())
            old = dc.SelectObject(font);
        charWidth = dc.GetTextExtent("文").cx;
        if (old)
            dc.SelectObject(old);
    }
    const bool above = (m_dwStyle & 0x20000) != 0;
    const int top = client.top + (above ? 2 : 1);
    const int bottom = client.bottom - (above ? 3 : 1);
    // The row is filled from the right edge leftwards. In a client 600 wide with 12-pixel
    // characters, 1202 takes 588 to 600 and 1204 then takes 540 to 588, which makes the row 60
    // wide.
    int right = client.right;
    m_buttonRowWidth = 0;
    for (CCoolTabButton* button : m_buttonRow) {
        int chars = 1;
        for (const TabButtonDef& def : kButtons)
            if (def.id == button->m_id)
                chars = def.widthInChars;
        const int width = chars * charWidth;
        // A strip lower than its margins would give a negative height, so the height stops at 0.
        button->MoveWindow(right - width, top, width, std::max(0, bottom - top));
        right -= width;
        m_buttonRowWidth += width;
    }
}

void CPymCoolTab::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The list box covers the whole client area in list mode, so neither the buttons nor the
    // scroll position are worked out.
    if (IsListMode()) {
        m_listBox->MoveWindow(0, 0, cx, cy);
        return;
    }
    LayoutButtons();
    // Scrolling restarts at the first tab, because the old position may not suit the new width.
    // EnsureVisible then moves on only as far as the current tab needs.
    m_firstVisible = 0;
    EnsureVisible(m_nCurSel);
}

BOOL CPymCoolTab::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the id for menu commands and for button notifications alike. The
    // notification code in the high word is not looked at.
    const UINT id = LOWORD(wParam);
    if (id >= 1200 && id <= 1210) {
        OnButtonCommand(id);
        return TRUE;
    }
    if (id >= kCommodityFirst && id <= kBlockTab) {
        OnTabMenuCommand(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

int CPymCoolTab::ShowTabListMenu(int first, int last)
{
    if (first < 0)
        first = 0;
    // last is exclusive and is cut to the item count, so the default -1, -1 lists every tab.
    if (last < 0 || last > GetItemCount())
        last = GetItemCount();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 0;
    for (int i = first; i < last; ++i) {
        CString text;
        text.Format("%i、%s", i + 1, GetItemText(i).GetString());
        // Commands are index + 1 because TrackPopupMenu returns 0 when the user cancels.
        menu.AppendMenu(MF_STRING | (i == m_nCurSel ? MF_CHECKED : 0), static_cast<UINT_PTR>(i + 1), text);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const int choice = static_cast<int>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this));
    menu.DestroyMenu();
    if (choice > 0 && choice <= GetItemCount()) {
        // The selection is set directly and the parent is not told. The caller has to notify it,
        // as OnButtonCommand does.
        m_nCurSel = choice - 1;
        Invalidate();
    }
    return choice;
}

void CPymCoolTab::OnButtonCommand(UINT id)
{
    switch (id) {
    case 1201:
    case 1202:
        // A cancelled menu sends nothing. Otherwise the command is turned back into an index, so
        // the third tab comes back as 3 and is reported as 2.
        if (const int choice = ShowTabListMenu(); choice > 0)
            Notify(CoolTabChangeMessage(), static_cast<WPARAM>(choice - 1), kCoolTabSelect);
        break;
    case 1203:
        Notify(CoolTabChangeMessage(), static_cast<WPARAM>(m_nCurSel), kCoolTabButton1203);
        break;
    case 1206:
        if (CCoolTabButton* button = GetButton(id))
            button->RunAction();
        break;
    case 1208: {
        auto* host = dynamic_cast<CTableBaseWnd*>(GetParent());
        if (host && host->KeepsPageTabs()) {
            CMenu menu;
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, 1, "设置Tab标签");
            menu.AppendMenu(MF_STRING, 2, "设置商品分类");
            CPoint cursor;
            ::GetCursorPos(&cursor);
            const int choice = static_cast<int>(
                menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this));
            menu.DestroyMenu();
            // Choice 1 becomes 27881, the tab definitions, and choice 2 becomes 27882, the block
            // tab. The order of the two menu entries therefore matters.
            if (choice > 0)
                OnTabMenuCommand(kCommodityLast + static_cast<UINT>(choice));
        } else {
            ShowCommodityClassMenu();
        }
        break;
    }
    case 1204:
        ShowPageButtonMenu();
        break;
    case 1205:
        ShowOrderButtonMenu();
        break;
    default:
        break;
    }
}

void CPymCoolTab::ShowPageButtonMenu()
{
    CCoolTabButton* button = GetButton(1204);
    CRect place;
    if (button && ::IsWindow(button->m_hWnd))
        button->GetWindowRect(&place);
    CPageFrameBase* frame = GetActivePageFrame();
    if (frame) {
        // The page commands go to the page frame.
        CMenu menu;
        if (!menu.LoadMenu(kPageMenuResource))
            return;
        // Without TPM_RETURNCMD the choice reaches the frame as an ordinary WM_COMMAND, so nothing
        // is evaluated here. The popup belongs to the loaded menu, which must outlive the call.
        if (CMenu* popup = menu.GetSubMenu(0))
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, place.left, place.bottom, frame);
        return;
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, kNewPageCommand, "新建");
    menu.AppendMenu(MF_STRING, kOpenPageCommand, "打开");
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, place.left,
                                            place.bottom, this);
    menu.DestroyMenu();
    if (chosen == kNewPageCommand && NewPageHook())
        NewPageHook()();
}

void CPymCoolTab::ShowOrderButtonMenu()
{
    CPageFrameBase* frame = GetActivePageFrame();
    if (!frame)
        return;
    CStringArray keys;
    ReadIniSectionKeys(kOrderSection, keys, GetProgramProfilePath());
    CStringArray values;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (int i = 0; i < keys.GetSize(); ++i) {
        CString value;
        // Keys without a value are left out, so commands number the kept values and not the keys.
        // With keys A, B, C and B empty, A is 1 and C is 2, which matches values[chosen - 1].
        if (!ReadIniString(kOrderSection, keys[i].GetString(), value, GetProgramProfilePath()) || value.IsEmpty())
            continue;
        values.Add(value);
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(values.GetSize()), keys[i]);
    }
    if (values.GetSize() == 0)
        return;
    CCoolTabButton* button = GetButton(1205);
    CRect place;
    if (button && ::IsWindow(button->m_hWnd))
        button->GetWindowRect(&place);
    // The menu's bottom is aligned to the button's top, so it opens upwards, while the 1204 menu
    // opens below its button.
    const auto chosen = static_cast<int>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_BOTTOMALIGN, place.left, place.top, this));
    menu.DestroyMenu();
    if (chosen >= 1 && chosen <= values.GetSize() && ::IsWindow(frame->m_hWnd))
        frame->RunConfiguredLink(values[chosen - 1], kOrderSection, CString());
}

void CPymCoolTab::SetNewPageHook(std::function<void()> hook) { NewPageHook() = std::move(hook); }

void CPymCoolTab::ShowCommodityClassMenu()
{
    const CString user = ReportTabUsrPath();
    CStringArray sections;
    // With no section named, the call is used to list the section names of the user's file.
    ReadIniSectionKeys(nullptr, sections, user);
    if (sections.GetSize() == 0) {
        // The user's tab sets start as a copy of the delivered ones.
        ::CopyFileA(ReportTabPath(), user, FALSE);
        ReadIniSectionKeys(nullptr, sections, user);
    }
    auto* host = dynamic_cast<CTableBaseWnd*>(GetParent());
    const CString currentSection = host ? host->GetCurrentSection() : CString();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    UINT id = kCommodityFirst;
    UINT checked = 0;
    // At most eleven sections get an entry, since ids end at 27880. A skipped section uses up no
    // id, so the ids stay contiguous for the radio check below.
    for (int i = 0; i < sections.GetSize() && id <= kCommodityLast; ++i) {
        if (sections[i] == "股票风格")
            continue;
        const CString caption = ReportTabSectionCaption(sections[i]);
        m_commandCaptions.emplace(id, caption);
        menu.AppendMenu(MF_STRING, id, caption);
        if (sections[i].CompareNoCase(currentSection) == 0)
            checked = id;
        ++id;
    }
    if (checked)
        menu.CheckMenuRadioItem(kCommodityFirst, id - 1, checked, MF_BYCOMMAND);
    if (id > kCommodityFirst)
        menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kTabDefinitions, "设置");
    CPoint cursor;
    ::GetCursorPos(&cursor);
    const UINT choice = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this));
    menu.DestroyMenu();
    // TPM_RETURNCMD with TPM_NONOTIFY sends no WM_COMMAND, so the choice is carried out directly.
    if (choice)
        OnTabMenuCommand(choice);
}

// Within this file only ShowCommodityClassMenu fills the map. A section command arriving before
// that finds no caption, and OnTabMenuCommand loads nothing.
CString CPymCoolTab::GetCommandCaption(UINT id) const
{
    const auto found = m_commandCaptions.find(id);
    return found == m_commandCaptions.end() ? CString() : found->second;
}

void CPymCoolTab::OnTabMenuCommand(UINT id)
{
    // All the tab-set commands act on the parent, so under any other kind of parent they do
    // nothing.
    auto* host = dynamic_cast<CTableBaseWnd*>(GetParent());
    if (!host)
        return;
    if (id >= kCommodityFirst && id <= kCommodityLast) {
        const CString caption = GetCommandCaption(id);
        if (!caption.IsEmpty())
            host->LoadSectionByCaption(caption);
        return;
    }
    if (id == kTabDefinitions) {
        if (!Editor())
            return;
        if (host->KeepsPageTabs()) {
            CStringArray lines;
            // The editor works on a copy, so the host's lines stay as they are when it is
            // cancelled.
            lines.Copy(host->GetTabLines());
            if (Editor()(lines, true, CString()))
                host->ReloadPageTabs(lines);
        } else {
            const CString section = host->GetCurrentSection();
            const ReportTabRecord* current = host->GetCurrentRecord();
            // The name is copied before the section is loaded again, so MarkShownTab does not
            // depend on the old record.
            const CString shown = current ? current->GetName() : CString();
            CStringArray lines;
            lines.Copy(host->GetTabLines());
            // The order of the conditions matters: the section is reloaded only after OK, and the
            // shown tab is marked only after a successful load. The edited lines are not handed to
            // the host here, which loads by caption instead.
            if (Editor()(lines, false, ReportTabSectionCaption(section)) &&
                host->LoadSectionByCaption(ReportTabSectionCaption(section)))
                host->MarkShownTab(shown);
        }
        return;
    }
    if (id == kBlockTab && host->KeepsPageTabs() && Picker()) {
        CString name;
        if (Picker()(&name) && !name.IsEmpty())
            host->AddBlockTabLine(name);
    }
}

// ---------------------------------------------------------------------------
// Fixed items

void CPymCoolTab::ActivateFixedItem(CoolTabItem& item, int code)
{
    // The position is read first, so that a menu opens where the click was made.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    auto* host = dynamic_cast<CTableBaseWnd*>(GetParent());
    // The data is cast for every item but dereferenced only for ids 256 and 512, whose data must
    // be a ReportTabRecord or null.
    auto* record = reinterpret_cast<ReportTabRecord*>(item.data);
    const ReportRequestParam* current = nullptr;
    if (host && host->GetCurrentRecord())
        current = &host->GetCurrentRecord()->request;
    switch (item.id) {
    case kCoolTabCommandItemId:
        RunCommandItem(item);
        return;  // command items tell nobody
    case 256:
        if (host && record)
            host->ShowChildrenMenu(*record, cursor);
        // A group item only opens its sub-tab menu, so the parent gets no notification for it.
        return;
    case 512:
        if (record && record->owner)
            ShowMarketBlockMenu(0, cursor.x, cursor.y, MenuOwner(), {record->request.stock.m_wMarket}, {},
                                CString(), current);
        break;
    case 1024:
    case 0x2000000:
    case 0x4000000:
        break;
    default:
        ShowMarketMenu(MenuOwner(), cursor.x, cursor.y, item.id, item.style, item.text, current);
        break;
    }
    // wParam carries the address of the item here, not a tab index as in OnButtonCommand. The
    // receiver has to look at the code, -3 or -5, before it interprets the value.
    Notify(CoolTabChangeMessage(), reinterpret_cast<WPARAM>(&item), code);
}

void CPymCoolTab::RunCommandItem(const CoolTabItem& item)
{
    CString first;
    CString second;
    if (!SplitCommand(item.extra, &first, &second))
        return;
    // "page" is handled before ParseFrameKind, which does not know the word and would return 0.
    // "page;abc" opens the page template and navigates to "abc" in the self-menu folder.
    if (first.CompareNoCase("page") == 0) {
        CPageFrameBase* page = OpenPageByTemplateId(30331, TRUE);
        NavigateMainMenuPage(page, GetFolderPath(FOLDER_SELF_MENU) + second);
        return;
    }
    const int kind = ParseFrameKind(first);
    if (kind <= 0)
        return;
    CWnd* frame = MenuOwner();
    if (!frame)
        return;
    DragDataRecord record;
    record.Reset();
    // "txt;notes" is sent as code 3 with the text "notes".
    record.code = kind;
    record.SetText(second);
    tidemark::window::SendPayload<drag::OpenLink>(frame->m_hWnd, CompileDragDataMessage(), &record);
}

// ---------------------------------------------------------------------------
// Sub-tab arrows

bool CPymCoolTab::HasArrow(const CoolTabItem& item) const
{
    if (item.id != 256 && item.id != 1024)
        return false;
    // Only under a report host is the item's data taken to be a ReportTabRecord, so this test must
    // come before the cast.
    if (!dynamic_cast<CTableBaseWnd*>(GetParent()))
        return false;
    const auto* record = reinterpret_cast<const ReportTabRecord*>(item.data);
    if (!record)
        return false;
    // A group needs sub-tabs already present. A block category needs only its category text,
    // because OnArrowClick fills in its blocks later.
    return item.id == 256 ? !record->children.empty() : !record->extra.IsEmpty();
}

// The arrow points to where OnArrowClick opens the menu: below the strip with bit 0x20000,
// otherwise at its top edge.
CString CPymCoolTab::ArrowText() const { return (m_dwStyle & 0x20000) ? " ▼" : " ▲"; }

BOOL CPymCoolTab::OnArrowClick(CoolTabItem& item, CPoint point)
{
    // Passing this test also guarantees that host and record below are not null.
    if (!HasArrow(item))
        return FALSE;
    auto* host = dynamic_cast<CTableBaseWnd*>(GetParent());
    auto* record = reinterpret_cast<ReportTabRecord*>(item.data);
    // This runs before the arrow is hit-tested, so a click anywhere on the tab loads the blocks.
    // If the file lists none, the children stay empty and the next click reads it again.
    if (item.id == 1024 && record->children.empty()) {
        // A block category gets its blocks as sub-tabs on first use.
        const CString file = GetFolderPath(FOLDER_MARKET_BLOCK) + "block.def";
        CStringArray keys;
        ReadIniSectionKeys(record->GetName(), keys, file);
        for (int i = 0; i < keys.GetSize(); ++i) {
            auto child = std::make_unique<ReportTabRecord>();
            child->owner = host;
            child->SetName(keys[i]);
            child->request.kind = 130;
            child->request.flags = 0x200;
            record->children.push_back(std::move(child));
        }
    }
    // The right edge is exclusive: with right at 200 and an arrow 16 wide, x from 184 to 199 hits.
    // FALSE leaves the click to the caller.
    if (point.x < item.rect.right - item.arrowWidth || point.x >= item.rect.right)
        return FALSE;
    CRect window;
    GetWindowRect(&window);
    // The item's rectangle is relative to the strip and the menu needs screen coordinates, so the
    // window's left edge is added.
    CPoint at(window.left + item.rect.left, (m_dwStyle & 0x20000) ? window.bottom : window.top);
    host->ShowChildrenMenu(*record, at);
    host->RequestData(-1, -1);
    return TRUE;
}
