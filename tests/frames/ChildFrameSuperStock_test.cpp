// The stock-pool page frame: opened by command 28495 from a chart page with
// that page's stock, its cells keep their places, its picture is drawn
// under them, and characters go to the keyboard wizard except the page's
// own keys.

#include "frames/ChildFrameSuperStock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PageStockRecord.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "platform/gdi/DC.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// The same number serves as the template id in SetUp and as the command sent to the chart page,
// and the pool's view receives it again with the stock.
constexpr int kStockPoolTemplate = 28495;

// The chart page the command is given on, showing 600000.
class CViewCutPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewCutPage)
public:
    // The stock is set on construction, so GetCurCode returns a filled record from the moment the
    // page exists.
    CViewCutPage() { stock.m_code.Set(0x1101, "600000"); }
    PageStockRecord* GetCurCode() override { return &stock; }
    PageStockRecord stock;
};
IMPLEMENT_DYNCREATE(CViewCutPage, CQKBaseView)

// The stock pool's page view: keeps the commands it is handed.
class CPoolView : public CQKBaseView {
    DECLARE_DYNCREATE(CPoolView)
public:
    int ExecutePageCommand(UINT command, WPARAM, LPARAM record) override
    {
        // The LPARAM is taken for a pointer to a PageStockRecord; a null one is kept as an empty
        // code. The code is stored as text, so the list can be read after the record itself is
        // gone.
        const auto* stock = reinterpret_cast<const PageStockRecord*>(record);
        commands.push_back({command, stock ? stock->m_code.GetCode() : CString()});
        return 1;
    }
    std::vector<std::pair<UINT, CString>> commands;
};
IMPLEMENT_DYNCREATE(CPoolView, CQKBaseView)

class StockPoolFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        // One template for the process, as the program keeps its templates.
        static auto* poolTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc),
                                                            RUNTIME_CLASS(CChildFrameSuperStock),
                                                            RUNTIME_CLASS(CPoolView));
        // TearDown clears the id table, so the id is registered again for each test, while the
        // static template is built only once.
        RegisterTemplateId(kStockPoolTemplate, poolTemplate);
    }
    void TearDown() override
    {
        // The flag is reached through a static function and outlives the frame, so it is put back
        // to 0 lest a character be dropped in the next test.
        CChildFrameSuperStock::SwallowNextChar() = 0;
        ClearTemplateIds();
    }
    CChildFrameSuperStock* OpenPool()
    {
        // The cast gives null when no page opened or the page has another frame class, which is
        // why callers assert the result before using it.
        return DYNAMIC_DOWNCAST(CChildFrameSuperStock, OpenPageByTemplateId(kStockPoolTemplate, TRUE));
    }
    MainFrameScope main;
};

// Follows the stock from page to page: only the chart view sets 600000, so finding that code in
// the pool view's list shows that the record travelled along with the command.
TEST_F(StockPoolFrame, Command28495OpensThePoolWithTheChartPagesStock)
{
    // One template for the process, as the program keeps its templates.
    static auto* chartTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                         RUNTIME_CLASS(CViewCutPage));
    chartTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* chart = DYNAMIC_DOWNCAST(CChildFrame, GetActivePageFrame());
    ASSERT_TRUE(chart);

    // SendMessage returns only after the command is handled, so the new page can be looked up at
    // once. The id fits the low word of WPARAM and the high word stays 0.
    chart->SendMessage(WM_COMMAND, kStockPoolTemplate, 0);
    auto* pool = DYNAMIC_DOWNCAST(CChildFrameSuperStock, GetActivePageFrame());
    ASSERT_TRUE(pool) << "the stock pool is the active page";
    auto* view = DYNAMIC_DOWNCAST(CPoolView, pool->GetActiveView());
    ASSERT_TRUE(view);
    // Exactly one entry is expected: a second delivery to the same view would fail here, and an
    // empty list must not be indexed below.
    ASSERT_EQ(view->commands.size(), 1u);
    EXPECT_EQ(view->commands[0].first, static_cast<UINT>(kStockPoolTemplate));
    EXPECT_EQ(view->commands[0].second, "600000");
    EXPECT_TRUE(pool->IsMultiViewFrame()) << "every cell receives the page's data";
}

TEST_F(StockPoolFrame, CellsKeepTheirPlacesWhenTheFrameIsResized)
{
    CChildFrameSuperStock* pool = OpenPool();
    ASSERT_TRUE(pool);
    pool->ShowWindow(SW_SHOWNORMAL);
    pool->MoveWindow(0, 0, 400, 300);
    CWnd cell;
    // Created at 10, 20 with a size of 100 by 50, the cell covers 10, 20 to 110, 70 in client
    // coordinates, the same rectangle that is listed for it below.
    ASSERT_TRUE(cell.CreateEx(0, nullptr, "cell", WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, pool->m_hWnd, nullptr));
    pool->AddCellWindow(&cell);
    pool->CellRects().push_back(CRect(10, 20, 110, 70));

    pool->LayoutCells();
    // The rectangle recorded by the first layout is kept for comparison: after the frame grows
    // from 400 x 300 to 800 x 600 a second layout must leave it unchanged, and the cell with it.
    const CRect first = pool->GetLastLayoutRect();
    EXPECT_FALSE(first.IsRectEmpty()) << "the first layout records the client area";
    pool->MoveWindow(0, 0, 800, 600);
    pool->LayoutCells();
    EXPECT_EQ(pool->GetLastLayoutRect(), first);
    CRect placed;
    cell.GetWindowRect(&placed);
    // GetWindowRect answers in screen coordinates, so the result is converted before it is
    // compared with the cell's client rectangle.
    pool->ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(10, 20, 110, 70));
    EXPECT_EQ(pool->CellRects()[0], CRect(10, 20, 110, 70));
    cell.DestroyWindow();
}

// A 2 x 2 picture, 24 bits, all pure blue.
void WriteBluePicture(const std::filesystem::path& path)
{
    const uint8_t header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                2,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
    // Two pixels of three bytes, blue first, make 6 bytes; rows in a bitmap file are padded to a
    // multiple of 4, hence 8. The row is written twice because the picture is two rows high.
    const uint8_t row[8] = {255, 0, 0, 255, 0, 0, 0, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(row), sizeof row);
    out.write(reinterpret_cast<const char*>(row), sizeof row);
}

TEST_F(StockPoolFrame, ThePictureNamedAfterThePageIsDrawnAtTheTopLeft)
{
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pool-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    WriteBluePicture(folder / "股票池.bmp");
    const std::string programFolder = GetProgramFolder().GetString();
    // A page name without a folder is looked up in the program folder, so the first case needs a
    // copy there; the second finds the one in the temporary folder by its full path.
    WriteBluePicture(std::filesystem::path(programFolder) / "股票池.bmp");
    CChildFrameSuperStock* pool = OpenPool();
    ASSERT_TRUE(pool);

    CClientDC screen(pool);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    CBitmap canvas;
    // The canvas is larger than the 2 x 2 picture on purpose: pixel 1, 1 lies inside the picture
    // and 5, 5 outside, so a stretched or tiled picture would turn the second one blue.
    ASSERT_TRUE(canvas.CreateCompatibleBitmap(&screen, 10, 10));
    CBitmap* old = memory.SelectObject(&canvas);
    struct Case {
        std::string page;
        bool drawn;
    };
    const Case cases[] = {
        {"股票池", true},                              // in the program folder
        {(folder / "股票池").string(), true},          // a path of its own
        {(folder / "没有图片").string(), false},       // no picture: erased only
    };
    for (const Case& c : cases) {
        pool->GetPageInfo().m_strName = c.page.c_str();
        // Painted white before each case, so blue left by the case before cannot pass for a drawn
        // picture.
        memory.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
        // WM_ERASEBKGND carries the device context in WPARAM, so the frame paints on the memory
        // canvas, where single pixels can be read back.
        pool->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetSafeHdc()), 0);
        EXPECT_EQ(memory.GetPixel(1, 1) == RGB(0, 0, 255), c.drawn) << c.page;
        EXPECT_NE(memory.GetPixel(5, 5), RGB(0, 0, 255)) << c.page << ": drawn at its own size";
    }
    // The canvas has to leave the device context before both are destroyed, since GDI does not
    // delete a bitmap that is still selected.
    memory.SelectObject(old);
    std::filesystem::remove_all(folder);
    std::filesystem::remove(std::filesystem::path(programFolder) / "股票池.bmp");
}

TEST_F(StockPoolFrame, ThePagesOwnKeysNeverOpenTheWizardAndASwallowedCharacterIsDropped)
{
    for (UINT ch : {8u, 9u, 13u, 16u, 27u, static_cast<UINT>('*'), static_cast<UINT>('+'), static_cast<UINT>('-'),
                    static_cast<UINT>('.'), static_cast<UINT>('/')})
        EXPECT_FALSE(CChildFrameSuperStock::IsWizardCharacter(ch)) << ch;
    for (UINT ch : {static_cast<UINT>('6'), static_cast<UINT>('a'), static_cast<UINT>('Z')})
        EXPECT_TRUE(CChildFrameSuperStock::IsWizardCharacter(ch)) << ch;

    CChildFrameSuperStock* pool = OpenPool();
    ASSERT_TRUE(pool);
    // The character sent next, 6, has just been shown to be one for the wizard, so it is not one
    // of the page's own keys. Taking it must use up the flag, which goes from 1 back to 0.
    CChildFrameSuperStock::SwallowNextChar() = 1;
    pool->SendMessage(WM_CHAR, '6', 0);
    EXPECT_EQ(CChildFrameSuperStock::SwallowNextChar(), 0) << "one character taken";
}

}  // namespace
