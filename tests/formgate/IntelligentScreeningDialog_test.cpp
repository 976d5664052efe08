// Intelligent screening as the request dispatcher opens it (0x930): hidden,
// it hands the host the batch of IntelligentGroup.ini's formulas (code 48)
// and shows itself when the host answers with code 4; a formula's stocks
// come from IntelligentSelect.ini with their own markets.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/DlgIntelligentSelStock.h"
#include "formgate/tools/ScreeningHost.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "tests/formgate/FormgateTestHost.h"
#include "tests/formgate/FormulaTreeTesting.h"

namespace {

using namespace formgate_test;
using tidemark::testing::DialogDriver;
using tidemark::testing::OnNextDialog;

// Runs the screening dialog through the request dispatcher against a fake host window and checks
// what passes between the two. The fixture writes both ini files into the settings folder and
// installs a host callback, which records the batch, the stock lookups and the result count in the
// fixture's fields. Open arms a script for the coming dialog and then dispatches the request, so
// script and callback have both run by the time it returns. The tests therefore copy window state
// into locals inside the script and assert afterwards.
std::string SettingFile(const char* name) { return ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + name); }

class IntelligentScreeningDialogTest : public ManagerTest {
protected:
    void BeforeManager() override
    {
        host.CreateHost();
        SetFormgateHostWindow(host.m_hWnd);
        // A key with blanks around it, a group without keys.
        std::ofstream(SettingFile("IntelligentGroup.ini"), std::ios::binary)
            << "[趋势]\n UPN =\nKSTAR=\n[空组]\n";
        // The batch's keys carry each stock's market.
        std::ofstream(SettingFile("IntelligentSelect.ini"), std::ios::binary)
            << "[UPN]\n1101600000=\n1201000001=\n";
        // Plays the host. It copies what it needs out of each message, because the assertions run
        // after the dialog has gone.
        host.onCompileData = [this](WPARAM code, LPARAM data) -> LRESULT {
            switch (code) {
            case COMPILE_DATA_BATCH_SCREEN: {
                const auto* request = reinterpret_cast<const ScreeningRequest*>(data);
                batchFlags = request->flags;
                batchHasRanges = request->ranges && request->ranges->GetSize() > 0;
                // Each item is recorded as name:type:operator code, in the order of the unions and
                // their items. UPN with type 2 and operator code 8 becomes "UPN:2:8".
                if (request->unions)
                    for (const auto& entry : request->unions->unions)
                        for (const auto& item : entry->items)
                            batch.push_back(std::string(item->formulaName.GetString()) + ":" +
                                            std::to_string(item->type) + ":" + std::to_string(item->op.code));
                // The host's batch has written the file: the dialog may show.
                if (answerBatch)
                    SendCompileData(screening->m_hWnd, SCREEN_NOTIFY_HIT, 0);
                return 0;
            }
            // The dialog gets a raw pointer while the fixture keeps ownership. The vector holds
            // unique_ptr, so its growth for a later stock does not move records already handed
            // out.
            case COMPILE_DATA_FIND_STOCK: {
                auto stock = std::make_unique<CStockInfo>();
                stock->m_code = *reinterpret_cast<const StockCode*>(data);
                // Read before the move on the next line, which leaves the local pointer null.
                asked.push_back(stock->m_code.m_wMarket);
                stocks.push_back(std::move(stock));
                return reinterpret_cast<LRESULT>(stocks.back().get());
            }
            case COMPILE_DATA_SHOW_RESULTS:
                shown = static_cast<int>(reinterpret_cast<const CPtrArray*>(data)->GetSize());
                return 0;
            default: return 0;
            }
        };
    }
    // The base fixture goes first, while the host window still exists; the two ini files are
    // removed last.
    void TearDown() override
    {
        ManagerTest::TearDown();
        host.DestroyWindow();
        std::remove(SettingFile("IntelligentGroup.ini").c_str());
        std::remove(SettingFile("IntelligentSelect.ini").c_str());
    }

    // The script has to be armed before the dispatch, since the dialog opens and closes inside
    // that call.
    void Open(std::function<void(DialogDriver&)> script)
    {
        OnNextDialog(std::move(script));
        ExpressRequest request(EXPRESS_INTELLIGENT_SCREEN);
        // The dispatcher fills this slot with the dialog's window. The callback sends its answer
        // through it, so it must be set before the batch arrives.
        request.data = &screening;
        request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(host.m_hWnd));
        DispatchExpress(*manager, 0, request);
        EXPECT_EQ(screening, nullptr) << "the out slot outlives the dialog";
    }

    CTestHostWnd host;
    CWnd* screening = nullptr;
    bool answerBatch = true;
    uint16_t batchFlags = 0;
    bool batchHasRanges = false;
    std::vector<std::string> batch;
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    std::vector<uint16_t> asked;
    // Stays -1 until the host is handed a result list, which tells an empty list (0) from none at
    // all.
    int shown = -1;
};

TEST_F(IntelligentScreeningDialogTest, TheHostsAnswerShowsTheDialogWithAFormulasStocksInTheirMarkets)
{
    bool visible = false;
    std::string row, status, toggled;
    Open([&](DialogDriver& d) {
        d.Then([&](DialogDriver& after) {
            visible = ::IsWindowVisible(after.hwnd()) != FALSE;
            auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(after.Item(CDlgIntelligentSelStock::IDC_FORMULAS)));
            row = list->GetItemText(0, 0).GetString();
            status = after.Text(CDlgIntelligentSelStock::IDC_STATUS);
            after.Click(CDlgIntelligentSelStock::IDC_TOGGLE_NOTES);
            toggled = after.Text(CDlgIntelligentSelStock::IDC_TOGGLE_NOTES);
            // Closes the dialog so that the dispatch in Open can return.
            after.Click(IDCANCEL);
        });
    });
    EXPECT_EQ(batchFlags, kScreenIntelligent);
    EXPECT_TRUE(batchHasRanges) << "the host refuses a batch without ranges";
    EXPECT_EQ(batch, (std::vector<std::string>{"UPN:2:8", "KSTAR:2:8"})) << "keys enter the batch trimmed";
    EXPECT_TRUE(visible);
    // The name must be the first text in the row, but blanks in front of it are allowed.
    EXPECT_EQ(row.find("UPN"), row.find_first_not_of(' ')) << row;
    // The first four digits of a key are the market in hexadecimal and the other six the code:
    // 1101600000 is market 0x1101, code 600000.
    EXPECT_EQ(asked, (std::vector<uint16_t>{0x1101, 0x1201})) << "each stock keeps its market";
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(status, "共选中2支股票！");
    EXPECT_EQ(toggled, "选出股票...");
}

TEST_F(IntelligentScreeningDialogTest, AFormulaWithoutSelectionsShowsNoStocks)
{
    std::string status;
    Open([&](DialogDriver& d) {
        d.Then([&](DialogDriver& after) {
            auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(after.Item(CDlgIntelligentSelStock::IDC_FORMULAS)));
            // Row 1 is KSTAR, which has no section in IntelligentSelect.ini.
            list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            status = after.Text(CDlgIntelligentSelStock::IDC_STATUS);
            after.Click(IDCANCEL);
        });
    });
    EXPECT_EQ(status, "共选中0支股票！");
    // Zero rather than -1 shows that the host did receive a list, and that it was empty.
    EXPECT_EQ(shown, 0);
}

}  // namespace
