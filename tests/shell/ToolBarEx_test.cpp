// The customisable tool bar: labels by the shared text option, its button
// table and the control's customisation notifications, the saved state with
// the bar's 8-byte prefix (icon option, text option) and its profile copy,
// reset to the resource's buttons, and the overflow menu of a bar docked on
// the side.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/IniAccess.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/base/StringTable.h"
#include "platform/controls/Menu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/shell/ShellTestSupport.h"
#include "controls/CustomizeDialog.h"
#include "controls/ToolBarEx.h"

namespace {

using tidemark::testing::DrainMessages;

// The four commands stand at table places 0, 1, 4 and 3 in that order of need: kNew, kOpen and
// kSave are on the bar from the start, with a separator at place 2, while kExtra is only in the
// button table.
constexpr UINT kNew = 40001;
constexpr UINT kOpen = 40002;
constexpr UINT kSave = 40003;
constexpr UINT kExtra = 40004;
// Becomes part of the name under which the state is stored, "ToolBars-24201", which the tests
// below spell out.
constexpr int kStateId = 24201;

// Command strings: the menu text, then the label after the last line feed.
void LoadCommandStrings()
{
    // Runs once per process, since a static local is initialised only on the first call. The
    // directory is static too, so it lasts beyond the lambda.
    static bool loaded = [] {
        static testing_support::TempDir dir;
        const std::string path = (dir.path() / "toolbar-strings.txt").string();
        // The doubled backslash writes a backslash and an n into the file, the escape for a line
        // feed inside a string; the single one ends an entry. kSave has no inner line feed, so its
        // label is the whole text.
        std::ofstream(path) << "40001\t新建页面\\n新建\n40002\t打开页面\\n打开\n40003\t保存页面\n40004\t打印\\n打印\n";
        return tidemark::LoadStringTableFile(reinterpret_cast<HINSTANCE>(0x7B00), path) != FALSE;
    }();
    ASSERT_TRUE(loaded);
}

// Each test gets a new frame and bar, but the text and icon options are static in CToolBarEx and
// shared by all its bars. A test that depends on an option therefore sets it first.
class ToolBarExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        LoadCommandStrings();
        // Has to come before the bar is constructed, because the constructor takes the text option
        // from the profile.
        AfxGetApp()->WriteProfileInt("工具条", "工具条-DispText", 0);
        ASSERT_TRUE(m_frame->Create(nullptr, "tools", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
        m_bar = new CToolBarEx;
        ASSERT_TRUE(m_bar->CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER));
        const UINT ids[] = {kNew, kOpen, ID_SEPARATOR, kSave};
        ASSERT_TRUE(m_bar->SetButtons(ids, 4));
        // The extra button carries its label in the entry's text rather than in the button, whose
        // string index is -1. The final 0 is visibleByDefault, so it can be offered in the
        // customisation without standing on the bar.
        const std::vector<CToolBarEx::ToolButtonInfo> extra{CToolBarEx::ToolButtonInfo{TBBUTTON{3, static_cast<int>(kExtra), TBSTATE_ENABLED,
                                                                         TBSTYLE_BUTTON, {}, 0, -1},
                                                                 "打印", 0}};
        // Has to follow SetButtons: the table starts with the buttons the bar has at this moment,
        // here places 0 to 3, and the extra one is appended as place 4.
        m_bar->InitButtonTable(&extra);
        SetStateId();
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
    }
    void TearDown() override
    {
        // The frame goes first and takes the bars' windows with it; the bar objects do not delete
        // themselves and are freed afterwards. Without a window the frame cannot delete itself,
        // hence the other branch.
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
        else
            delete m_frame;
        m_otherBars.clear();
        delete m_bar;
    }
    // A further bar of the test's frame, freed with the fixture's.
    CToolBarEx* NewBar() { return m_otherBars.emplace_back(std::make_unique<CToolBarEx>()).get(); }
    void SetStateId()
    {
        // A bar of no tool bar resource takes its state id from its creator.
        ASSERT_EQ(m_bar->StateId(), -1);
        m_bar->SetStateId(kStateId);
        m_stateId = m_bar->StateId();
    }

    // Sends the frame the message the control would send, so the answer passes through the same
    // routing as a real one. The header is the first member of the larger notification structures,
    // so a caller passes &info.hdr and the handler can still reach the rest.
    LRESULT Notify(UINT code, NMHDR* header)
    {
        header->hwndFrom = m_bar->m_hWnd;
        header->idFrom = AFX_IDW_TOOLBAR;
        header->code = code;
        return m_frame->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, reinterpret_cast<LPARAM>(header));
    }
    // Lists the command ids in bar order. A separator appears as 0, so the expected lists hold a 0
    // at its place.
    std::vector<int> Commands()
    {
        std::vector<int> ids;
        for (int i = 0; i < m_bar->GetToolBarCtrl().GetButtonCount(); ++i) {
            TBBUTTON button{};
            m_bar->GetToolBarCtrl().GetButton(i, &button);
            ids.push_back(button.idCommand);
        }
        return ids;
    }
    // Reads the button from the control itself, so changes of style and label made by the bar are
    // seen as the control holds them.
    TBBUTTON Button(int index)
    {
        TBBUTTON button{};
        m_bar->GetToolBarCtrl().GetButton(index, &button);
        return button;
    }

    CFrameWnd* m_frame = new CFrameWnd;  // deletes itself with its window
    CToolBarEx* m_bar = nullptr;
    // Holds pointers rather than bars, so what NewBar returned stays valid when the vector grows.
    std::vector<std::unique_ptr<CToolBarEx>> m_otherBars;
    int m_stateId = -1;
};

TEST_F(ToolBarExTest, TheTextOptionComesFromTheProfileAndAnUnknownOneMeansNoLabels)
{
    struct Row {
        int stored;
        int option;
    };
    // 0, 1 and 2 are taken as they are; -1 and 7 lie outside that range on either side and both
    // give 2.
    for (const Row row : {Row{0, 0}, Row{1, 1}, Row{2, 2}, Row{-1, 2}, Row{7, 2}}) {
        AfxGetApp()->WriteProfileInt("工具条", "工具条-DispText", row.stored);
        // Constructing the bar is what reads the stored value; no window is needed for it.
        CToolBarEx bar;
        EXPECT_EQ(CToolBarEx::GetTextOption(), row.option) << row.stored;
        EXPECT_EQ(CToolBarEx::GetIconOption(), 0);
    }
}

TEST_F(ToolBarExTest, TheTableHoldsTheBarsButtonsWithTheirLabelsThenTheExtraOnes)
{
    const auto& table = m_bar->ButtonTable();
    // Four entries from the bar, its separator included, and one extra.
    ASSERT_EQ(table.size(), 5u);
    const char* labels[] = {"新建", "打开", "", "保存页面", "打印"};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].text.GetString(), labels[i]) << i;
        // Places 0 to 3 came from the bar and belong to its default set; place 4 is the extra
        // button.
        EXPECT_EQ(table[i].visibleByDefault, i < 4 ? 1 : 0) << i;
    }
    EXPECT_TRUE(m_bar->GetToolBarCtrl().GetStyle() & CCS_ADJUSTABLE);

    // The customisation asks entry by entry until the table ends.
    char text[64] = {};
    // The caller supplies the place and a text buffer, and the handler fills in the button and its
    // label. Place 4 is the last one; place 5 must be refused, because that answer is what ends
    // the control's questions.
    NMTOOLBARA info{};
    info.iItem = 4;
    info.pszText = text;
    info.cchText = sizeof text;
    EXPECT_TRUE(Notify(TBN_GETBUTTONINFO, &info.hdr));
    EXPECT_EQ(info.tbButton.idCommand, static_cast<int>(kExtra));
    EXPECT_STREQ(text, "打印");
    info.iItem = 5;
    EXPECT_FALSE(Notify(TBN_GETBUTTONINFO, &info.hdr));

    // A hidden button with a command stays; any other may go.
    NMTOOLBARA query{};
    // The answer depends on command and state together. The same command is refused while hidden
    // and allowed once enabled, and the hidden separator below may go because its command is 0.
    query.tbButton.idCommand = static_cast<int>(kOpen);
    query.tbButton.fsState = TBSTATE_HIDDEN;
    EXPECT_FALSE(Notify(TBN_QUERYDELETE, &query.hdr));
    query.tbButton.fsState = TBSTATE_ENABLED;
    EXPECT_TRUE(Notify(TBN_QUERYDELETE, &query.hdr));
    query.tbButton = TBBUTTON{0, 0, TBSTATE_HIDDEN, TBSTYLE_SEP, {}, 0, -1};
    EXPECT_TRUE(Notify(TBN_QUERYDELETE, &query.hdr));
}

TEST_F(ToolBarExTest, EachTextOptionSetsTheLabelsAndTheBarsStyle)
{
    struct Row {
        int option;
        bool hasString;
        bool showText;
        bool list;
    };
    // Option 0 attaches the strings and leaves the style alone, so labels stand below the images.
    // Option 1 adds the list style, which puts text on the right, and marks the button as showing
    // it. Option 2 takes the string away, leaving a negative index.
    for (const Row row : {Row{0, true, false, false}, Row{1, true, true, true}, Row{2, false, false, false}}) {
        m_bar->SetTextOption(row.option, TRUE);
        const TBBUTTON first = Button(0);
        EXPECT_EQ(first.iString >= 0, row.hasString) << row.option;
        EXPECT_EQ((first.fsStyle & BTNS_SHOWTEXT) != 0, row.showText) << row.option;
        EXPECT_TRUE(first.fsStyle & BTNS_AUTOSIZE);
        EXPECT_EQ((m_bar->GetToolBarCtrl().GetStyle() & TBSTYLE_LIST) != 0, row.list) << row.option;
        EXPECT_EQ(Button(2).iString, -1) << "a separator has no label";
    }
    m_bar->SetTextOption(0, TRUE);
    // The loop ended with option 2, which has no labels, so option 0 was set again just above to
    // have text for the pixel check.
    ASSERT_TRUE(DrainMessages());
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("toolbar-labels.png"), true);
    // The label is drawn inside its button: some of the button's pixels are text-dark.
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
    CRect first;
    m_bar->GetToolBarCtrl().GetItemRect(0, &first);
    // Counts dark pixels instead of comparing the glyphs, so the check does not depend on the
    // font.
    int dark = 0;
    for (int y = first.top; y < first.bottom; ++y)
        for (int x = first.left; x < first.right; ++x)
            dark += GetRValue(grab.at(x, y)) < 160 ? 1 : 0;
    EXPECT_GT(dark, 10);
    EXPECT_STREQ(m_bar->GetToolBarCtrl().GetButtonText(kNew).GetString(), "新建");
}

// Returns the raw bytes of a value under the tool bars' key. A missing key and a missing or empty
// value all give an empty vector, so callers check the size before they copy a prefix out of it.
std::vector<BYTE> RegistryValue(const char* name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, TOOLBAR_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    DWORD type = 0;
    ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    // The first query passed no buffer and only asked for the size. It stays 0 when the value does
    // not exist, and the second query is then skipped.
    std::vector<BYTE> bytes(size);
    if (size)
        ::RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size);
    ::RegCloseKey(key);
    return bytes;
}

TEST_F(ToolBarExTest, TheSavedStateStartsWithTheOptionsAndComesBackWithThem)
{
    m_bar->SetTextOption(1, FALSE);
    m_bar->SetIconOption(1, FALSE);
    m_bar->SaveState();
    const std::vector<BYTE> saved = RegistryValue("ToolBars-24201");
    // 8 + 4 x 12 = 56 bytes; the separator has a record as well.
    ASSERT_EQ(saved.size(), 8u + 4u * 12u) << "the 8 bytes of the bar, then a record per button";
    ToolBarStatePrefix prefix;
    // Copied rather than cast, since a byte vector is not an object of the prefix type. The size
    // check above guarantees enough bytes.
    std::memcpy(&prefix, saved.data(), sizeof prefix);
    EXPECT_EQ(prefix.iconOption, 1);
    EXPECT_EQ(prefix.textOption, 1);
    // The profile keeps a copy and the two options.
    const char* profile = AfxGetApp()->m_pszProfileName;
    CString copy;
    ASSERT_TRUE(ReadIniString("Toolbar Setting", "ToolBars-24201", copy, profile));
    // The copy is text with two characters per byte, so 56 bytes become 112 characters.
    EXPECT_EQ(copy.GetLength(), static_cast<int>(saved.size()) * 2) << copy.GetString();
    // The default of -5 is no valid option, so a missing entry fails the comparison instead of
    // passing by chance.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Toolbar Setting", "TextOptions", -5, profile)), 1);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Toolbar Setting", "IconOptions", -5, profile)), 1);

    // Customised away, then restored: the options and the buttons return.
    m_bar->SetTextOption(2, FALSE);
    m_bar->SetIconOption(0, FALSE);
    // Takes kNew off the bar. Both options were also changed, so nothing checked below can be
    // right unless the restore brought it back.
    m_bar->GetToolBarCtrl().DeleteButton(0);
    m_bar->GetToolBarCtrl().RestoreState(HKEY_CURRENT_USER, TOOLBAR_REGISTRY_KEY, "ToolBars-24201");
    EXPECT_EQ(CToolBarEx::GetTextOption(), 1);
    EXPECT_EQ(CToolBarEx::GetIconOption(), 1);
    EXPECT_EQ(Commands(), (std::vector<int>{int(kNew), int(kOpen), 0, int(kSave)}));
}

TEST_F(ToolBarExTest, ResetShowsTheResourcesButtonsInOrderWithoutLabelsAndWithSmallImages)
{
    m_bar->SetTextOption(0, FALSE);
    m_bar->SetIconOption(1, FALSE);
    CToolBarCtrl& control = m_bar->GetToolBarCtrl();
    // Removes kOpen, and the insertion below puts the extra button in front. The bar then holds
    // kExtra, kNew, the separator and kSave, so the reset has to add, remove and keep buttons.
    control.DeleteButton(1);
    TBBUTTON extra = m_bar->ButtonTable()[4].button;
    control.InsertButton(0, &extra);
    NMHDR header{};
    EXPECT_TRUE(Notify(TBN_RESET, &header));
    EXPECT_EQ(Commands(), (std::vector<int>{int(kNew), int(kOpen), 0, int(kSave)}));
    // The options were 0 and 1 before the reset, so both of these values are changes made by it.
    EXPECT_EQ(CToolBarEx::GetTextOption(), TOOLBAR_TEXT_NONE);
    EXPECT_EQ(CToolBarEx::GetIconOption(), 0);
    EXPECT_EQ(Button(0).iString, -1);
}

TEST_F(ToolBarExTest, ASideDockedBarListsTheButtonsInItsLastFiftyPixelsInBarOrder)
{
    // Both the frame and the bar have to allow docking before DockControlBar is called.
    m_frame->EnableDocking(CBRS_ALIGN_ANY);
    m_bar->EnableDocking(CBRS_ALIGN_ANY);
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_LEFT);
    // Too short for the bar's buttons.
    m_frame->SetWindowPos(nullptr, 0, 0, 400, 110, SWP_NOZORDER | SWP_NOMOVE);
    m_frame->RecalcLayout();
    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(m_bar->HasOverflowArea());
    CRect window;
    m_bar->GetWindowRect(&window);
    m_bar->ScreenToClient(&window);
    // The area is measured from the bottom of the whole window, not of the client area.
    // ScreenToClient has already put that edge into the coordinates GetItemRect uses.
    const int areaTop = window.bottom - TOOLBAR_OVERFLOW_HEIGHT;
    std::vector<UINT> expected;
    CToolBarCtrl& control = m_bar->GetToolBarCtrl();
    for (int i = 0; i < control.GetButtonCount(); ++i) {
        CRect rect;
        control.GetItemRect(i, &rect);
        // A button that only partly reaches into the area counts. If the area began at 30, a
        // button ending at 31 would be listed and one ending at 30 would not.
        if (rect.bottom > areaTop)
            expected.push_back(static_cast<UINT>(Button(i).idCommand));
    }
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(expected.empty());
    tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath("toolbar-left.png"), true);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    const int entries = m_bar->BuildOverflowMenu(&menu);
    std::vector<UINT> listed;
    // An entry that reports -1 instead of an id is recorded as 0, the number a separator has in
    // the expected list.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        listed.push_back(menu.GetMenuItemID(i) == static_cast<UINT>(-1) ? 0 : menu.GetMenuItemID(i));
    // The returned count takes in the separators as well as the commands.
    EXPECT_EQ(entries, static_cast<int>(listed.size()));
    EXPECT_EQ(listed, expected);

    // Docked along the top it has no overflow area; neither has the main tool bar.
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_TOP);
    EXPECT_FALSE(m_bar->HasOverflowArea());
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_LEFT);
    // The bar is still docked on the left here, so it is the state id alone that takes the area
    // away.
    m_bar->SetStateId(MAIN_TOOLBAR_STATE_ID);
    EXPECT_FALSE(m_bar->HasOverflowArea());
}


TEST_F(ToolBarExTest, TheCustomisationOffersTheTextOptionAndSavesWhatWasChosen)
{
    m_bar->SetTextOption(TOOLBAR_TEXT_NONE, TRUE);
    m_bar->SetWindowText("常用");
    std::string caption;
    std::vector<std::string> entries;
    int chosenBefore = -1;
    int labelAfterChoice = -1;
    CRect comboPlace;
    CRect dialogClient;
    // Has to be set up before Customize, which is modal: the lambda runs while that call waits,
    // stores what it sees in the locals captured by reference, and ends the dialog so that the
    // call can return.
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        caption = d.Caption();
        HWND combo = d.Item(IDC_CUSTOMIZE_TEXT_OPTION);
        ASSERT_NE(combo, nullptr);
        const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.emplace_back(text);
        }
        chosenBefore = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
        ::GetWindowRect(combo, &comboPlace);
        ::GetClientRect(d.hwnd(), &dialogClient);
        ::ScreenToClient(d.hwnd(), &comboPlace.TopLeft());
        // Choosing labels below the icons relabels the bar while the dialog is open.
        ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
        ::SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_CUSTOMIZE_TEXT_OPTION, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(combo));
        // Read before the dialog ends, to show that the choice takes effect at once and not only
        // on closing.
        labelAfterChoice = Button(0).iString;
        d.GrabPng(testing_support::PicturePath("toolbar-customize.png"));
        d.End(IDOK);
    });
    m_bar->GetToolBarCtrl().Customize();
    // Nothing pending means the hook was used up, so the dialog did open and the values below come
    // from it.
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);

    // The ending takes 9 bytes in UTF-8, 3 for the dash with its spaces and 6 for the two
    // characters, so a longer caption has the dialog's own title in front.
    EXPECT_TRUE(caption.size() > 9 && caption.ends_with(" - 常用")) << caption;
    // The order matters: an entry's index in the list is the option's value, which is why
    // selecting index 0 gives labels below and the initial selection stands for no labels.
    EXPECT_EQ(entries, (std::vector<std::string>{"显示文字标签", "选择性地将文字置于右侧", "无文字标签"}));
    EXPECT_EQ(chosenBefore, TOOLBAR_TEXT_NONE);
    EXPECT_GE(labelAfterChoice, 0);
    // The combo has to begin within the last 40 pixels of the client area; in a dialog 200 pixels
    // high that is below 160.
    EXPECT_GT(comboPlace.top, dialogClient.bottom - 40) << "below the dialog's own controls";
    EXPECT_EQ(CToolBarEx::GetTextOption(), TOOLBAR_TEXT_BELOW);
    // The state is saved when the customisation ends, with the new option first.
    const std::vector<BYTE> saved = RegistryValue("ToolBars-24201");
    ASSERT_GE(saved.size(), 8u);
    ToolBarStatePrefix prefix;
    std::memcpy(&prefix, saved.data(), sizeof prefix);
    EXPECT_EQ(prefix.textOption, TOOLBAR_TEXT_BELOW);
}

TEST_F(ToolBarExTest, TheCustomisationListsAreSizedToTheImageSize)
{
    struct Row {
        int iconOption;
        int height;
    };
    // The large images are 24 pixels high and their rows 30, so 6 pixels are added, as much as the
    // image cell adds to the width in the drawing test below.
    for (const Row row : {Row{0, 21}, Row{1, 30}}) {
        m_bar->SetIconOption(row.iconOption, FALSE);
        EXPECT_EQ(CCustomizeDialog::ListItemHeight(), row.height);
    }
}

TEST_F(ToolBarExTest, TheCustomisationDrawsItsListEntriesWithImageCellAndLabel)
{
    int height = 0;
    std::vector<DWORD_PTR> current;
    tidemark::testing::PixelGrid grab;
    CRect separatorRow;
    CRect buttonRow;
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        HWND list = d.Item(IDC_CUSTOMIZE_CURRENT);
        ASSERT_NE(list, nullptr);
        height = static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        // The item data is only collected here. It is decoded after the dialog has closed, against
        // the size of the bar's button table.
        for (int i = 0, n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
            current.push_back(static_cast<DWORD_PTR>(::SendMessageA(list, LB_GETITEMDATA, i, 0)));
        ::SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&separatorRow));
        ::SendMessageA(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&buttonRow));
        ::InvalidateRect(list, nullptr, TRUE);
        ::UpdateWindow(list);
        grab = tidemark::testing::GrabWindow(list, true);
        d.GrabPng(testing_support::PicturePath("toolbar-customize-lists.png"));
        d.End(IDOK);
    });
    m_bar->GetToolBarCtrl().Customize();
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);

    EXPECT_EQ(height, CCustomizeDialog::ListItemHeight());
    // The bar's entries name their places in the button table; the separator is special.
    ASSERT_EQ(current.size(), 4u);
    const int tableSize = static_cast<int>(m_bar->ButtonTable().size());
    std::vector<int> places;
    for (DWORD_PTR data : current) {
        CCustomizeDialog::ListEntry entry;
        ASSERT_TRUE(CCustomizeDialog::DecodeEntry(data, tableSize, &entry));
        // -2 stands for a separator because it cannot be a place in the table.
        places.push_back(entry.separator ? -2 : entry.tableIndex);
    }
    EXPECT_EQ(places, (std::vector<int>{0, 1, -2, 3}));

    // Image cell: a raised face box in a white cell; the label on white.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The image's 16 pixels and 3 on either side, 22 in all.
    const int cellWidth = 16 + 6;
    EXPECT_EQ(grab.at(buttonRow.left, buttonRow.top + 5), RGB(255, 255, 255)) << "the cell's white edge";
    EXPECT_EQ(grab.at(buttonRow.left + 1, buttonRow.top + 1), ::GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised";
    // Inside the raised edge but still short of the image, so the box's own face shows.
    EXPECT_EQ(grab.at(buttonRow.left + 4, buttonRow.top + 4), face);
    EXPECT_EQ(grab.at(buttonRow.right - 3, buttonRow.top + 1), RGB(255, 255, 255)) << "the label's white";
    // The separator's etched line across the middle of its cell.
    const int middle = separatorRow.top + 3 + (separatorRow.Height() - 6) / 2;
    // In a row 21 pixels high, middle is 3 + 15 / 2 = 10 below the row's top. The shadow line is
    // then expected at 9, and the face already at 7, where a box would still have an edge.
    EXPECT_EQ(grab.at(separatorRow.left + cellWidth / 2, middle - 1), ::GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(grab.at(separatorRow.left + cellWidth / 2, middle - 3), face) << "a short line, not a box";
}

TEST_F(ToolBarExTest, SpecialListEntriesDecodeAsSeparatorOrDisabled)
{
    struct Row {
        const char* name;
        uint16_t place;
        bool ok;
        bool separator;
        bool disabled;
        int tableIndex;
    };
    // The place word combines a table index with flag bits. 0x4005 is index 5 with the disabled
    // flag and is accepted although the table has only 5 entries; 0x0100 is 256 without a flag and
    // is refused. 0xA001 combines 0x8000, 0x2000 and index 1 and means a disabled separator.
    const Row rows[] = {
        {"in the table", 2, true, false, false, 2},
        {"separator", 0x2000, true, true, false, 0},
        {"disabled", 0x4005, true, false, true, 5},
        {"disabled separator", 0xA001, true, true, true, 1},
        {"outside and not special", 0x0100, false, false, false, 0},
    };
    for (const Row& row : rows) {
        CCustomizeDialog::ListEntry entry;
        // The image number is the low word and the place the high word. An image of -1 is stored
        // as 0xFFFF and has to come back as -1, not as 65535.
        const DWORD_PTR data = MAKELONG(static_cast<WORD>(-1), row.place);
        EXPECT_EQ(CCustomizeDialog::DecodeEntry(data, 5, &entry) != FALSE, row.ok) << row.name;
        // The entry's fields are compared only after a successful decoding.
        if (!row.ok)
            continue;
        EXPECT_EQ(entry.separator, row.separator) << row.name;
        EXPECT_EQ(entry.disabled, row.disabled) << row.name;
        EXPECT_EQ(entry.tableIndex, row.tableIndex) << row.name;
        EXPECT_EQ(entry.image, -1) << row.name;
    }
}

TEST_F(ToolBarExTest, TheGripperIsABandOfDotsAlongTheLeadingEdge)
{
    m_bar->Invalidate();
    ASSERT_TRUE(DrainMessages());
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
    tidemark::testing::SaveWindowPng(m_bar->m_hWnd, testing_support::PicturePath("toolbar-gripper.png"), false);
    CRect client;
    m_bar->GetClientRect(&client);
    const COLORREF dot = ::GetSysColor(COLOR_BTNSHADOW);
    // The two dots are 2 pixels apart in both directions, while the pixels directly right of and
    // below the first one are not dots. A solid line or a filled band would fail.
    EXPECT_EQ(grab.at(3, 4), dot);
    EXPECT_EQ(grab.at(5, 6), dot);
    EXPECT_NE(grab.at(4, 4), dot) << "dots, not a line";
    EXPECT_NE(grab.at(3, 5), dot) << "dots, not a line";
    EXPECT_NE(grab.at(3, client.bottom - 8), dot) << "the band ends 8 pixels before the end";
}

// A flat bar's border lies outside its client area: two lines at the top of
// a bar that cannot dock, one on each side its border style names.
TEST_F(ToolBarExTest, AFlatBarsBorderLinesLieOutsideItsClientArea)
{
    // Turns the four numbers into text so that a failed comparison shows them all.
    auto text = [](const CRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    // The four members are the widths of the non-client edges at left, top, right and bottom, not
    // the corners of a rectangle. Both rectangles are in screen coordinates when they are
    // subtracted.
    auto clientOffset = [this] {
        CRect window;
        CRect client;
        m_bar->GetWindowRect(&window);
        m_bar->GetClientRect(&client);
        m_bar->ClientToScreen(&client);
        return CRect(client.left - window.left, client.top - window.top, window.right - client.right,
                     window.bottom - client.bottom);
    };
    // Changing the bar style does not by itself recompute the client area. This flag makes the
    // window do so although neither its size nor its position changes.
    auto frameChanged = [this] {
        m_bar->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    };
    m_bar->SetBarStyle((m_bar->GetBarStyle() & ~CBRS_BORDER_ANY) | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM);
    frameChanged();
    // Two lines at the top and one at the bottom, although the style names the top only once.
    EXPECT_EQ(text(m_bar->FlatBorderLines()), "0,2,0,1") << "the fixture's bar cannot dock";
    EXPECT_EQ(text(clientOffset()), "0,2,0,1");
    m_bar->SetBarStyle((m_bar->GetBarStyle() & ~CBRS_BORDER_ANY) | CBRS_BORDER_LEFT | CBRS_BORDER_BOTTOM);
    m_bar->EnableDocking(CBRS_ALIGN_ANY);
    frameChanged();
    // The left and bottom sides are named, so each has one line; the double line at the top is
    // gone now that the bar can dock.
    EXPECT_EQ(text(clientOffset()), "1,0,0,1") << "a dockable bar: the sides its style names";
    ASSERT_TRUE(DrainMessages());
    // Grabs the whole window, borders included, so column 0 is the left border line. A grab of the
    // client area would begin to the right of it.
    const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, false);
    EXPECT_EQ(grab.at(0, grab.height / 2), ::GetSysColor(COLOR_BTNFACE)) << "the left line in the face colour";
}

// The overflow marks stand at the top of the overflow area of a bar docked on
// the side; a bar docked across and the main tool bar show none.
TEST_F(ToolBarExTest, ASideDockedBarShowsTheOverflowMarksAboveItsLastFiftyPixels)
{
    m_frame->EnableDocking(CBRS_ALIGN_ANY);
    m_bar->EnableDocking(CBRS_ALIGN_ANY);
    // Lays out and repaints the bar, then samples a few black pixels of each mark. The result says
    // whether the dots and the chevrons were found, in that order.
    auto marks = [this](const char* picture) {
        m_frame->RecalcLayout();
        m_bar->Invalidate();
        EXPECT_TRUE(DrainMessages());
        tidemark::testing::SaveWindowPng(m_frame->m_hWnd, testing_support::PicturePath(picture), false);
        const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(m_bar->m_hWnd, true);
        CRect client;
        m_bar->GetClientRect(&client);
        const int top = client.bottom - TOOLBAR_OVERFLOW_HEIGHT;
        // Image 19, a column of dots, at the left; image 18, two down
        // chevrons, 13 pixels from the right.
        const bool dots = grab.at(client.left + 3, top + 1) == 0 && grab.at(client.left + 3, top + 4) == 0 &&
                          grab.at(client.left + 3, top + 3) != 0;
        // Both samples lie in column right - 9, four pixels into the image, and their rows 2 and 6
        // fall on one chevron each. For the dots above, rows 1 and 4 are black and row 3 is the
        // gap between them.
        const bool chevrons = grab.at(client.right - 13 + 4, top + 2) == 0 && grab.at(client.right - 13 + 4, top + 6) == 0;
        return std::make_pair(dots, chevrons);
    };
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(marks("toolbar-overflow-left.png"), std::make_pair(true, true));
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(marks("toolbar-overflow-top.png"), std::make_pair(false, false));
    // Docked on the left again, where the marks were shown before, so only the change of id can
    // remove them.
    m_frame->DockControlBar(m_bar, AFX_IDW_DOCKBAR_LEFT);
    m_bar->SetStateId(MAIN_TOOLBAR_STATE_ID);
    EXPECT_EQ(marks("toolbar-overflow-main.png"), std::make_pair(false, false));
}

// The icon option rebuilds the main tool bar's images from its bitmap: large
// images are 24 x 24, and the bitmap's button greys show in the system's
// button colours (here a green shadow colour).
TEST_F(ToolBarExTest, TheIconOptionRebuildsTheImagesAtItsSizeInTheSystemsButtonColours)
{
    const INT shadowIndex = COLOR_BTNSHADOW;
    // SetSysColors changes the colour for the whole desktop, so the old one is kept and put back
    // as soon as both grabs are done.
    const COLORREF oldShadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF green = RGB(10, 200, 10);
    ::SetSysColors(1, &shadowIndex, &green);
    // The fixture's bar was built from a list of ids; this test needs one that loads a tool bar
    // resource with its bitmap. The colour is already changed at this point, before any images are
    // made.
    CToolBarEx* bar = NewBar();
    ASSERT_TRUE(bar->CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    ASSERT_TRUE(bar->LoadToolBarEx(MAIN_TOOLBAR_STATE_ID)) << "the main tool bar's resource";
    // The detail table's image: shadow-coloured columns.
    // Laid out without the frame's idle update, which would grey the
    // buttons the test frame has no handlers for.
    auto greenIn = [&](int index, const char* picture) {
        // The button size follows the image size, so the control is resized before the frame is
        // laid out again and the item rectangle is read.
        bar->GetToolBarCtrl().AutoSize();
        m_frame->RecalcLayout();
        bar->Invalidate();
        EXPECT_TRUE(DrainMessages());
        tidemark::testing::SaveWindowPng(bar->m_hWnd, testing_support::PicturePath(picture), true);
        const tidemark::testing::PixelGrid grab = tidemark::testing::GrabWindow(bar->m_hWnd, true);
        CRect button;
        bar->GetToolBarCtrl().GetItemRect(index, &button);
        // Counts exact matches inside this one button, so green elsewhere on the bar does not
        // matter.
        int count = 0;
        for (int y = button.top; y < button.bottom; ++y)
            for (int x = button.left; x < button.right; ++x)
                count += grab.at(x, y) == green;
        return std::make_pair(button.Width(), count);
    };
    bar->SetIconOption(0, FALSE);
    const auto small = greenIn(1, "toolbar-icons-small.png");
    bar->SetIconOption(1, FALSE);
    const auto large = greenIn(1, "toolbar-icons-large.png");
    ::SetSysColors(1, &shadowIndex, &oldShadow);
    // The option is shared by all bars, so it is set back for whatever runs next.
    bar->SetIconOption(0, FALSE);
    bar->DestroyWindow();

    EXPECT_EQ(small.first, 16 + 7);
    EXPECT_EQ(large.first, 24 + 7);
    EXPECT_GT(small.second, 10) << "the shadow grey shows in the system's shadow colour";
    // Going from 16 to 24 pixels multiplies the width by 1.5, and the height grows as well, so the
    // count should more than double. The test asks only for more than 1.5 times: 40 small pixels
    // require over 60 large ones.
    EXPECT_GT(large.second, small.second * 3 / 2) << "the large image is the small one stretched";
    EXPECT_EQ(CToolBarEx::MakeOptionBitmap(40999, CSize(24, 24)), nullptr) << "no such tool bar";
}

TEST_F(ToolBarExTest, BarsOfTheSharingIdsStandInTheMainToolBarsRow)
{
    // The fixture's bar becomes the main tool bar; a second bar shares its row.
    m_bar->SetStateId(MAIN_TOOLBAR_STATE_ID);
    CToolBarEx* sharing = NewBar();
    ASSERT_TRUE(sharing->CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    const UINT ids[] = {kSave};
    ASSERT_TRUE(sharing->SetButtons(ids, 1));
    // One of the ids that share the main bar's row; 24206 below is not, which makes that bar the
    // counterexample.
    sharing->SetStateId(24203);
    CToolBarEx* other = NewBar();
    ASSERT_TRUE(other->CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    ASSERT_TRUE(other->SetButtons(ids, 1));
    other->SetStateId(24206);
    m_frame->RecalcLayout();
    ASSERT_TRUE(DrainMessages());

    // All three bars are compared in the frame's client coordinates, where 0 is the left edge of
    // the layout.
    auto place = [this](CWnd* bar) {
        CRect rect;
        bar->GetWindowRect(&rect);
        m_frame->ScreenToClient(&rect);
        return rect;
    };
    CRect first;
    m_bar->GetToolBarCtrl().GetItemRect(0, &first);
    // The separator is counted as a full button here. With buttons 23 pixels wide this gives 23 x
    // 4 + 32 = 124, so the main bar ends at 98 and the sharing bar starts at 84.
    const int mainWidth = first.Width() * m_bar->GetToolBarCtrl().GetButtonCount() + 32;
    const CRect main = place(m_bar);
    EXPECT_EQ(main.left, -6);
    EXPECT_EQ(main.right, mainWidth - 26);
    const CRect shared = place(sharing);
    // The two bars overlap by 14 pixels whatever the button width, since one ends at mainWidth -
    // 26 and the other starts at mainWidth - 40.
    EXPECT_EQ(shared.left, mainWidth - 40);
    EXPECT_EQ(shared.top, main.top);
    EXPECT_EQ(shared.bottom, main.bottom);
    const CRect below = place(other);
    EXPECT_EQ(below.top, main.bottom) << "a bar of another id starts below the shared row";
    EXPECT_EQ(below.left, 0);
}

}  // namespace
