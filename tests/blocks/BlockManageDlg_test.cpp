// The block manager over a block folder of the test's own: what it lists in
// each mode, and the user blocks it creates and deletes on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/BlockManageDlg.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"

namespace tt = tidemark::testing;

namespace {

std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

// Creates the folder first, since a stream cannot, and replaces the whole file. The profile call
// with null arguments then drops cached contents, so that later reads through the profile
// functions see the new text.
void WriteFile(const CString& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(Native(path)).parent_path());
    std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << text;
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

// Gives the first column in row order, so the comparisons also check sorting and the place of a
// new block.
std::vector<std::string> Texts(CListCtrl& list)
{
    std::vector<std::string> texts;
    for (int k = 0; k < list.GetItemCount(); ++k)
        texts.emplace_back(list.GetItemText(k, 0).GetString());
    return texts;
}

class BlockManageDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system catalogue has a 自定义板块 section too, holding 旧的. The tests expect that category
        // once and never list 旧的, so its blocks must come from the user's catalogue.
        WriteFile(BlockCataloguePath(), "[自定义板块]\n旧的=1\n[行业板块]\n银行=1\n钢铁=1\n[概念板块]\n芯片=1\n");
        WriteFile(UserCataloguePath(), "[自定义板块]\n自选板块=\n我的板块=\n");
    }
    void TearDown() override
    {
        // Covers files that just some of the tests create; removing one that does not exist is no
        // error.
        for (const CString& path : {BlockCataloguePath(), UserCataloguePath(), BlockFile("新板块"), BlockFile("我的板块"),
                                    BlockFile("自选板块")}) {
            std::filesystem::remove(Native(path));
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
        }
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
    }
    // Reads the keys back from the user's catalogue, which tells whether a change was stored and
    // not merely shown in the list.
    static std::vector<std::string> UserKeys()
    {
        CStringArray keys;
        ReadIniSectionKeys("自定义板块", keys, UserCataloguePath());
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            out.emplace_back(keys[i].GetString());
        return out;
    }
    static CString BlockFile(const char* name) { return GetFolderPath(FOLDER_BLOCK) + name + ".blk"; }
    // Selects a category as a click does: the list tells the dialog.
    static void ChooseCategory(CBlockManageDlg& dialog, int item)
    {
        dialog.CategoryList().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
};

TEST_F(BlockManageDlgTest, ModesListTheirCategoriesAndBlocks)
{
    struct Case {
        int mode;
        std::string caption;
        std::vector<std::string> userBlocks;
        std::vector<std::string> systemBlocks;
        bool hint;
        bool blockButtons;
    } const cases[] = {
        {8, "自定义板块", {"自选板块", "我的板块"}, {"银行", "钢铁"}, true, true},
        // Viewing the system blocks: the self-chosen block is not offered,
        // and the blocks stand sorted.
        {4, "查看系统板块", {"我的板块"}, {"钢铁", "银行"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The dialog object is declared before the hook that refers to it and outlives DoModal, so
        // the hook can question both the object and its window.
        CBlockManageDlg dialog(c.mode, nullptr);
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), c.caption);
            EXPECT_EQ(Texts(dialog.CategoryList()), (std::vector<std::string>{"自定义板块", "行业板块", "概念板块"}));
            EXPECT_EQ(Texts(dialog.BlockList()), c.userBlocks);
            // Looks at the control's own style bit. IsWindowVisible would also depend on whether
            // the parent windows are visible.
            EXPECT_EQ((::GetWindowLongA(d.Item(10316), GWL_STYLE) & WS_VISIBLE) != 0, c.hint);
            EXPECT_EQ(::IsWindowEnabled(d.Item(1517)) != FALSE, c.blockButtons) << "新建板块 under the user's category";
            ChooseCategory(dialog, 1);
            EXPECT_EQ(dialog.GetCurrentCategory(), CString("行业板块"));
            // Mode 8 keeps the catalogue's order, 银行 before 钢铁, while mode 4 reverses the two by
            // sorting.
            EXPECT_EQ(Texts(dialog.BlockList()), c.systemBlocks);
            EXPECT_FALSE(::IsWindowEnabled(d.Item(1517))) << "no new block under a system category";
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST_F(BlockManageDlgTest, NewBlockIsWrittenAndDeletedAgain)
{
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // The hook for the name dialog is set inside the running hook of the manager, just before
        // the click that opens it.
        tt::OnNextDialog([](tt::DialogDriver& name) {
            EXPECT_EQ(name.Caption(), "新建板块");
            EXPECT_EQ(name.Text(1177), "板块");
            // The spaces on both sides have to be trimmed: the list, the file and the catalogue
            // key are all expected under the bare name.
            name.SetText(1177, " 新板块 ");
            name.Click(IDOK);
        });
        d.Click(1517);
        EXPECT_EQ(Texts(dialog.BlockList()), (std::vector<std::string>{"自选板块", "我的板块", "新板块"}));
        // The new block becomes the selected one, and the deletion further down relies on that, as
        // nothing selects it again.
        EXPECT_EQ(dialog.SelectedBlock(), CString("新板块"));
        EXPECT_TRUE(std::filesystem::exists(Native(BlockFile("新板块"))));
        EXPECT_EQ(UserKeys(), (std::vector<std::string>{"自选板块", "我的板块", "新板块"}));

        // The same name again is refused.
        tt::OnNextDialog([](tt::DialogDriver& name) {
            name.SetText(1177, "新板块");
            name.Click(IDOK);
        });
        tt::MessageBoxSeen refused;
        tt::AnswerNextMessageBox(IDOK, &refused);
        d.Click(1517);
        EXPECT_EQ(refused.text, "板块名重复，加入不起效，输入将被自动取消!");
        EXPECT_EQ(dialog.BlockList().GetItemCount(), 3);

        // Deleting asks for confirmation first. After a yes the block must be gone from three
        // places: the list, the folder and the user's catalogue.
        tt::AnswerNextMessageBox(IDYES);
        d.Click(1031);
        EXPECT_EQ(Texts(dialog.BlockList()), (std::vector<std::string>{"自选板块", "我的板块"}));
        EXPECT_FALSE(std::filesystem::exists(Native(BlockFile("新板块"))));
        EXPECT_EQ(UserKeys(), (std::vector<std::string>{"自选板块", "我的板块"}));

        // The self-chosen block stays.
        dialog.BlockList().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Two boxes come up in a row, so two answers are queued in that order: the confirmation,
        // then the refusal whose text is kept.
        tt::AnswerNextMessageBox(IDYES);
        tt::MessageBoxSeen kept;
        tt::AnswerNextMessageBox(IDOK, &kept);
        d.Click(1031);
        EXPECT_EQ(kept.text, "对不起,自选板块不能删除!");
        EXPECT_EQ(dialog.BlockList().GetItemCount(), 2);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// A new block under a name some block already has, in any category and in
// any letter case, would empty that block: it is refused and the file kept.
TEST_F(BlockManageDlgTest, ANewBlockNamedLikeAnyOtherBlockIsRefusedAndTheOtherKept)
{
    // Each typed name below collides in its own way: Steel is listed in a system category, Loose
    // exists merely as a file in the folder, and 自选板块 is a key of the user's catalogue.
    WriteFile(BlockCataloguePath(), "[行业板块]\nSteel=1\n");
    // One whole block of 4 + 2 + 6 = 12 bytes: header, market 0x1101 with its low byte first, and
    // code. The explicit length keeps the header's zero bytes, and the code stands in a literal of
    // its own because a hex escape would swallow the digits after it.
    const std::string held = std::string("\x78\x03\0\0", 4) + "\x01\x11" + "600000";
    for (const char* name : {"Steel", "Loose"})
        std::ofstream(Native(BlockFile(name)), std::ios::binary) << held;
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        for (const char* typed : {"steel", "LOOSE", "自选板块"}) {
            SCOPED_TRACE(typed);
            tt::OnNextDialog([typed](tt::DialogDriver& name) {
                name.SetText(1177, typed);
                name.Click(IDOK);
            });
            tt::MessageBoxSeen refused;
            tt::AnswerNextMessageBox(IDOK, &refused);
            d.Click(1517);
            EXPECT_EQ(refused.text, "板块名重复，加入不起效，输入将被自动取消!");
        }
        EXPECT_EQ(Texts(dialog.BlockList()), (std::vector<std::string>{"自选板块", "我的板块"}));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Compares the files byte for byte, since an emptied block would still exist under its name.
    // They are removed here because TearDown does not know these two.
    for (const char* name : {"Steel", "Loose"}) {
        std::ifstream in(Native(BlockFile(name)), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), held) << name;
        std::filesystem::remove(Native(BlockFile(name)));
    }
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"自选板块", "我的板块"}));
}

// A block renamed to a name that climbs out of the block folder, or names
// another root, would move its file there: the rename is refused and the
// file stays where it was, as it was.
TEST_F(BlockManageDlgTest, ABlockRenamedOutOfTheBlockFolderKeepsItsFileAndName)
{
    const std::string held = std::string("\x78\x03\0\0", 4) + "\x01\x11" + "600000";
    // The block needs a real file, or a rename that was wrongly let through would have nothing to
    // move and leave no trace.
    std::ofstream(Native(BlockFile("我的板块")), std::ios::binary) << held;
    // The folder path ends in a separator, as BlockFile appends the name directly. The first
    // parent_path strips just that separator and the second climbs one level, to where a name
    // starting with ../ would land.
    const std::filesystem::path outside = std::filesystem::path(Native(GetFolderPath(FOLDER_BLOCK))).parent_path().parent_path();
    const std::string absolute = "/tmp/escaped-abs";  // a block name holds at most 32 characters
    struct Case {
        std::string typed;
        std::filesystem::path escaped;  // where the file would have gone
    };
    // The first two cases differ in the kind of slash and share one target. The drive case has no
    // target to look for, so its empty path skips the check on disk.
    const Case cases[] = {
        {"..\\escaped-up", outside / "escaped-up.blk"},
        {"../escaped-up", outside / "escaped-up.blk"},
        {absolute, absolute + ".blk"},
        {"\\escaped-root", "/escaped-root.blk"},
        {"C:\\escaped-drive", {}},
    };
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            // All cases run in one open dialog, so this also shows that the previous refusal put
            // the old label back.
            ASSERT_EQ(dialog.BlockList().GetItemText(1, 0), CString("我的板块"));
            CEdit* edit = dialog.BlockList().EditLabel(1);
            ASSERT_NE(edit, nullptr);
            edit->SetWindowText(c.typed.c_str());
            tt::MessageBoxSeen refused;
            // Armed before Enter is sent, because that key ends the label edit and sets off the
            // rename with its message box.
            tt::AnswerNextMessageBox(IDOK, &refused);
            edit->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
            tt::DrainMessages();
            EXPECT_EQ(refused.text, "板块文件改名失败!");
            EXPECT_EQ(dialog.BlockList().GetItemText(1, 0), CString("我的板块"));
            if (!c.escaped.empty()) {
                EXPECT_FALSE(std::filesystem::exists(c.escaped));
                // Clears away a file that did escape, so that it cannot fail the next case with
                // the same target or a later run.
                std::filesystem::remove(c.escaped);
            }
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    std::ifstream in(Native(BlockFile("我的板块")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), held);
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"自选板块", "我的板块"}));
}

}  // namespace
