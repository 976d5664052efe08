// Block editing of code-list reports: moving a row rewrites the block in the
// new order; exporting a block writes one line per stock; a right click on
// the header offers the column sets.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "GridTestSupport.h"
#include "core/FolderTable.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/controls/Menu.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

namespace tt = tidemark::testing;

namespace {

// Ten stocks under three fixed columns: the row number at index 0, the code at 1 and the name at
// 2. Tests read the code by the literal column 1, so changing the column list means changing those
// too.
class ReportTableBlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(10);
        ASSERT_TRUE(m_host.CreateHost(600, 400));
        m_table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table, so the window's end must not delete it; TearDown destroys
        // the window first and then releases the object.
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 600, 400), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        m_table->SetColumnIDs({10073, 10058, 10047}, 3);
        m_table->SetRecords(grid_test::Pointers(m_stocks));
    }
    void TearDown() override
    {
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    // The code shown in each data row.
    std::vector<std::string> Codes()
    {
        // Also checks in each row that the record and the displayed code belong together, so a
        // move that shifted the texts but not the records, or the reverse, fails here. Row 0 is
        // the header and is skipped.
        std::vector<std::string> codes;
        for (int row = 1; row < m_table->GetRowCount(); ++row) {
            EXPECT_EQ(m_table->GetRowRecord(row)->GetCode(), m_table->GetItemText(row, 1)) << "row " << row;
            codes.push_back(m_table->GetItemText(row, 1).GetString());
        }
        return codes;
    }
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

// The target is the row before which the moved one is put, counted before the move. Taking row 3
// out and putting it before row 5 therefore lands it in row 4, while upwards, from 5 to 3, it
// lands in row 3 itself.
struct MoveCase {
    const char* name;
    int from;
    int to;
    int moved;
    int landsAt;  // row of the moved stock afterwards
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface
// rather than TestWithParam.
class MoveRowTest : public ReportTableBlocksTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRowTest, PlacesTheRow)
{
    const MoveCase& c = GetParam();
    // Read before the move, since afterwards the row number names another stock. In the header
    // case this is the caption, which has to stay where it is.
    const std::string moving = m_table->GetItemText(c.from, 1).GetString();
    EXPECT_EQ(m_table->MoveRecordRow(c.from, c.to, 0), c.moved);
    EXPECT_EQ(m_table->GetItemText(c.landsAt, 1).GetString(), moving);
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ(codes.size(), 10u);
    EXPECT_STREQ(m_table->GetItemText(1, 0).GetString(), "1") << "the 序 column counts from the top again";
}

// Putting row 3 before row 4 or before itself changes nothing and returns 0, as do a target past
// the ten rows and a move of the header. The case names become part of the gtest names, so they
// hold letters only.
INSTANTIATE_TEST_SUITE_P(Moves, MoveRowTest,
                         ::testing::Values(MoveCase{"down", 3, 5, 1, 4}, MoveCase{"up", 5, 3, 1, 3},
                                           MoveCase{"ontoTheNext", 3, 4, 0, 3}, MoveCase{"ontoItself", 3, 3, 0, 3},
                                           MoveCase{"outside", 3, 11, 0, 3}, MoveCase{"header", 0, 3, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTableBlocksTest, MovingARowOfABlockRewritesTheBlock)
{
    ReportRequestParam request;
    // These values and the block name make the table a report of a named block; without a request
    // a move has no block to rewrite, as in the cases above.
    request.kind = 0x110;
    request.flags = 0x300;
    request.SetBlockName("移动测试");
    m_table->SetRequestParam(request);
    // Row 1 put before row 4 lands in row 3, which is why the third code in the file is checked
    // below.
    ASSERT_EQ(m_table->MoveRecordRow(1, 4, 0), 1);
    const std::string path = (GetFolderPath(FOLDER_MARKET_BLOCK) + "移动测试.blk").GetString();
    std::ifstream in(ToNativePath(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four bytes stand in front of the codes, then the ten codes follow without gaps. The file is
    // read as binary so that no byte is altered as a line ending.
    ASSERT_EQ(bytes.size(), 4u + 10 * sizeof(StockCode));
    StockCode third{};
    std::memcpy(&third, bytes.data() + 4 + 2 * sizeof(StockCode), sizeof(third));
    EXPECT_EQ(third.GetCode(), "600000") << "the first stock now third";
    ::DeleteFileA(path.c_str());
}

TEST_F(ReportTableBlocksTest, ExportWritesALinePerStock)
{
    testing_support::TempDir folder;
    const std::string path = (folder / "block.txt").string();
    // The answer is queued before the export asks for a file, so no dialog waits for a user. An
    // empty list, used further down, stands for a cancelled dialog.
    tt::AnswerNextFileDialog({path});
    EXPECT_EQ(m_table->ExportBlockToText(), 10);
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();  // text files end their lines as the platform does
    // The market is written in decimal, 0x1101 as 4353, followed by the code and the name with a
    // space between them.
    EXPECT_EQ(first, std::to_string(0x1101) + " 600000 股票0000");

    tt::AnswerNextFileDialog({});
    EXPECT_EQ(m_table->ExportBlockToText(), -1) << "cancelled";
    // The folder "missing" is not created, so the file cannot be opened. The result is -1 as for a
    // cancelled dialog, which keeps failure apart from an export of 0 stocks.
    EXPECT_EQ(m_table->ExportBlockToFile((folder / "missing" / "x.txt").string().c_str()), -1);
}

TEST_F(ReportTableBlocksTest, HeaderRightClickOffersTheColumnSets)
{
    const std::string sets = (GetFolderPath(FOLDER_SETTING) + "TableColGroup.cfg").GetString();
    {
        // The inner block closes the stream, so the text is on disk before the click makes the
        // table read the sets.
        std::ofstream out(ToNativePath(sets));
        out << "[简洁]\n0=10058\n1=10049\n";
    }
    std::vector<std::string> texts;
    // Has to be in place before the click, because it stands in for the user at the popup: it
    // notes the texts and returns the command of the first set as the choice.
    tt::OnNextPopupMenu([&](HMENU handle, HWND) {
        CMenu menu;
        menu.Attach(handle);
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString text;
            menu.GetMenuString(i, text, MF_BYPOSITION);
            texts.push_back(text.GetString());
        }
        CMenu* setsMenu = menu.GetSubMenu(1);
        if (setsMenu) {
            CString text;
            setsMenu->GetMenuString(0, text, MF_BYPOSITION);
            texts.push_back(text.GetString());
        }
        // The handle belongs to the table's popup. Letting go of it keeps the local CMenu from
        // destroying that menu when it leaves scope.
        menu.Detach();
        return kColumnSetFirstCommand;
    });
    CRect header;
    ASSERT_TRUE(m_table->GetCellRect(0, 2, &header));
    tt::Click(m_table->m_hWnd, POINT{header.CenterPoint().x, header.CenterPoint().y}, tt::MouseButton::Right);
    tt::DrainMessages();
    // Two items of the popup itself and the first one of its submenu, which is added last.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "设置显示字段");
    EXPECT_EQ(texts[1], "字段分组选择");
    EXPECT_EQ(texts[2], "简洁:代码,现价");
    EXPECT_EQ(m_table->GetClickedColumn(), 2);
    EXPECT_EQ(m_table->GetColumnCount(), 2) << "the chosen set is shown";
    ::DeleteFileA(sets.c_str());
}

}  // namespace
