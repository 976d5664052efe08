/*
 * Runs the folder dialog modally and works its tree from inside. Each test registers a callback
 * with OnNextDialog before it calls DoModal; the callback opens, selects and reads tree items,
 * then has to end the dialog with a click, as DoModal does not return before that. What the
 * callback saw is kept in locals of the test and checked after the dialog has gone. The checks
 * cover the filling of branches on first opening, the path shown for a selection, and what OK and
 * Cancel do to the caller's string.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/controls/DialogBaseTestSupport.h"
#include "controls/FolderBrowseDlg.h"

using namespace ui_test;
using tidemark::testing::DialogDriver;

namespace {

class FolderBrowseDlgTest : public UiTest {};

// Lists only items already inserted, so a branch that was never opened gives an empty list.
// TVI_ROOT is a marker and not a real item, so the top level starts from GetRootItem instead of
// GetChildItem.
std::vector<HTREEITEM> Children(CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> items;
    HTREEITEM first = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item))
        items.push_back(item);
    return items;
}

// Compares the whole text and returns null when no child has it, which callers must check before
// using the item.
HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, const char* text)
{
    for (HTREEITEM item : Children(tree, parent))
        if (tree.GetItemText(item) == text)
            return item;
    return nullptr;
}

TEST_F(FolderBrowseDlgTest, SelectingAFolderShowsItsPathAndOkHandsItBack)
{
    // The string starts with some text, so the final "/" can only have been stored by OK.
    CString result = "未动";
    CFolderBrowseDlg dialog(nullptr, &result);
    std::vector<std::string> roots;
    std::string shownPath, picture;
    bool rootHadButton = false, lazy = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CTreeCtrl& tree = dialog.GetTree();
        for (HTREEITEM item : Children(tree, TVI_ROOT))
            roots.push_back(tree.GetItemText(item).GetString());
        HTREEITEM computer = FindChild(tree, TVI_ROOT, "计算机");
        if (!computer) {
            // A failure is added and the dialog cancelled by hand, because a bare return from the
            // callback would leave the dialog open and DoModal waiting.
            ADD_FAILURE() << "no root folder";
            d.Click(IDCANCEL);
            return;
        }
        TVITEMA info{};
        info.mask = TVIF_CHILDREN;
        info.hItem = computer;
        tree.GetItem(&info);
        rootHadButton = info.cChildren == 1;
        // The first root item was opened at the start; the other waits.
        const auto rootItems = Children(tree, TVI_ROOT);
        HTREEITEM other = rootItems.size() == 2 ? rootItems[1] : nullptr;
        // Lazy means that the second root item was never expanded and has no children, while the
        // first already has some. With any number of root items other than two, `other` is null
        // and the check fails.
        lazy = other && !(tree.GetItemState(other, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) &&
               tree.GetChildItem(other) == nullptr && tree.GetChildItem(rootItems[0]) != nullptr;
        tree.SelectItem(computer);
        shownPath = d.Text(CFolderBrowseDlg::kPath);
        picture = testing_support::PicturePath("folder-browse.png");
        d.GrabPng(picture);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(roots.size(), 2u);
    EXPECT_TRUE(rootHadButton) << "a folder with sub-folders shows an expand button before it is filled";
    EXPECT_TRUE(lazy) << "branches are filled when first opened";
    EXPECT_EQ(shownPath, "/");
    EXPECT_EQ(result, "/");
}

TEST_F(FolderBrowseDlgTest, ExpandingFillsTheBranchWithFoldersOnly)
{
    const testing_support::TempDir& root = TestDataRoot();
    std::filesystem::create_directories(root.path() / "browse" / "甲");
    std::filesystem::create_directories(root.path() / "browse" / "乙" / "内");
    root.write("browse/文件.txt", "x");
    CString result;
    CFolderBrowseDlg dialog(nullptr, &result);
    std::vector<std::string> names;
    // Both flags start at the opposite of what is expected, so a child missing from the tree fails
    // the test too.
    bool leafButton = true, branchButton = false;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        CTreeCtrl& tree = dialog.GetTree();
        // Walk from the file system's root down to the test folder, opening each level.
        HTREEITEM item = FindChild(tree, TVI_ROOT, "计算机");
        std::string walked = "/";
        // Iterating an absolute path yields "/" first and then each folder name. "/" is skipped
        // because the starting item already stands for it. Each level is expanded before its child
        // is looked up, since its items do not exist earlier; once an item is missing, the
        // remaining names are passed over.
        for (const auto& part : (root.path() / "browse")) {
            if (part == "/" || !item)
                continue;
            tree.Expand(item, TVE_EXPAND);
            item = FindChild(tree, item, part.string().c_str());
        }
        if (!item) {
            ADD_FAILURE() << "the test folder was not found";
            d.Click(IDCANCEL);
            return;
        }
        tree.Expand(item, TVE_EXPAND);
        for (HTREEITEM child : Children(tree, item)) {
            names.push_back(tree.GetItemText(child).GetString());
            TVITEMA info{};
            info.mask = TVIF_CHILDREN;
            info.hItem = child;
            tree.GetItem(&info);
            (tree.GetItemText(child) == "甲" ? leafButton : branchButton) = info.cChildren == 1;
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Sorting takes the tree's own order out of the comparison. The text file written beside the
    // folders must not appear among the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"乙", "甲"}));
    EXPECT_FALSE(leafButton) << "a folder without sub-folders shows no expand button";
    EXPECT_TRUE(branchButton);
    EXPECT_EQ(result, "") << "Cancel leaves the caller's string";
}

TEST_F(FolderBrowseDlgTest, OkWithoutAResultStringStoresNothing)
{
    // The result pointer is optional: OK with a null pointer must still close normally.
    CFolderBrowseDlg dialog(nullptr, nullptr);
    tidemark::testing::OnNextDialog([](DialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
