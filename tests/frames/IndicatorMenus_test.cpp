/*
 * Checks that the list of decision items read from an ini file and the menu filled from it match.
 * The test writes the file, reads the items back, fills a menu that starts with a placeholder and
 * compares the command ids left in it.
 */
#include "frames/IndicatorMenus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/controls/Menu.h"
#include "tests/frames/FramesTestSupport.h"

using namespace frames_test;

namespace {

// Plain strings let the test compare the items with a literal list and print them when they
// differ.
std::vector<std::string> Texts(const std::vector<CString>& items)
{
    std::vector<std::string> texts;
    for (const CString& item : items)
        texts.emplace_back(item.GetString());
    return texts;
}

// Every command item of the menu and its popups, in order.
void CollectIds(CMenu* menu, std::vector<UINT>& ids)
{
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        // A popup has no command id of its own, so its items are collected in its place.
        if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i)))
            CollectIds(sub, ids);
        else
            ids.push_back(menu->GetMenuItemID(static_cast<int>(i)));
    }
}

TEST(DecisionItems, OnlyGroupsClosedByAHeaderLineCount)
{
    EnsureGui();
    const CString path = GetFolderPath(FOLDER_SETTING) + "NewTechList.ini";
    const std::string native = ToNativePath(path.GetString());
    // Binary mode keeps the CRLF line ends as written, and the temporary stream closes at the end
    // of the statement, so the file is complete before it is read. The blank line is skipped and
    // the spaces around KDJ are trimmed. WR and BIAS follow the last header with no other header
    // after them, so they are left out.
    std::ofstream(native, std::ios::binary | std::ios::trunc)
        << "[趋势]\r\nMACD\r\n\r\n  KDJ  \r\n[摆动]\r\nRSI\r\n[尾部]\r\nWR\r\nBIAS\r\n";
    EXPECT_EQ(Texts(ReadDecisionItems(path)), (std::vector<std::string>{"MACD", "KDJ", "RSI"}));

    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, DECISION_MENU_PLACEHOLDER, "制胜决策");
    FillDecisionMenu(&menu);
    std::vector<UINT> ids;
    CollectIds(&menu, ids);
    EXPECT_EQ(ids, (std::vector<UINT>{28858, 28859, 28860})) << "the menu offers exactly what can be run";
    std::filesystem::remove(native);
    EXPECT_TRUE(ReadDecisionItems(path).empty()) << "a missing file gives nothing";
}

}  // namespace
