// The settings' user files saved through the write-aside path: a save
// killed half way (the quote-alarm list, the profit book, a memo's body and
// the memo index, the linked analysis's columns) leaves the old file whole,
// which still loads; the half-written temporary beside it goes at the next
// start's sweep.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/alarm/HQAlarmManager.h"
#include "settings/tools/DlgFloatProfitCalc.h"
#include "settings/tools/DlgUniteAnalysis.h"
#include "settings/tools/MemoInfoDataBrowseDlg.h"
#include "tests/grid/GridTestSupport.h"
#include "tests/support/KilledSave.h"
#include "tests/support/PrivateProfile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
namespace tt = tidemark::testing;
using testing_support::SaveKilledHalfWay;

namespace {

// Each test makes one complete save, keeps the file's bytes, changes the data in memory, and runs
// a second save that is cut off under that file's name. It then compares the bytes on disk with
// the kept ones and counts what a sweep of the folder removes. The change in between matters:
// without it, a save that had gone through could leave the same bytes and pass. The fixture
// supplies the application and four stocks, and drops leftover dialog hooks and markets after each
// test.
CWinApp& App()
{
    static CWinApp app("KilledSavesTest");
    // A function static runs its initializer once, so the private profile is set up on the first
    // call, after app exists. The comma expression only gives the call a value to store.
    static const bool placed = (testing_support::UsePrivateProfile(app), true);
    (void)placed;
    return app;
}

fs::path Native(const CString& path) { return ToNativePath(path.GetString()); }

// Binary mode keeps every CR and LF, so the comparison is byte for byte. A file that cannot be
// opened reads as an empty string, and two missing files would therefore compare equal; several
// tests check that the old text is not empty for that reason.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

StockCode Code(const char* code)
{
    StockCode c;
    c.Set(0x1101, code);
    return c;
}

class KilledSavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        grid_test::InstallMarketStocks(4);  // 600000 ... 600003
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        FreeAllMarkets();
    }
    // The temporaries the kills left in the folder: none once swept.
    static size_t Swept(const fs::path& folder) { return tidemark::SweepDeadReplacements(folder.string(), 0); }
};

TEST_F(KilledSavesTest, TheQuoteAlarmListStaysWholeAndLoads)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "HqAlarm.Dat";
    CHQAlarmManager engine{CString()};
    engine.stocks.push_back(std::make_unique<HQAlarmStock>(Code("600000"), -1, 10.0, 0.05));
    ASSERT_EQ(engine.Save(path), 1);
    // Taken while the list holds one alarm. Three more are added below, so a second save that
    // completed would hold four, and the reload further down would list 4 instead of 1.
    const std::string old = Slurp(Native(path));
    for (const char* code : {"600001", "600002", "600003"})
        engine.stocks.push_back(std::make_unique<HQAlarmStock>(Code(code), -1, 10.0, 0.05));

    // Asserted first, because a file left unchanged proves nothing if the save was never cut off.
    ASSERT_TRUE(SaveKilledHalfWay("HqAlarm.Dat", [&] { engine.Save(path); }));
    EXPECT_EQ(Slurp(Native(path)), old);
    CHQAlarmManager loaded{path};
    EXPECT_EQ(loaded.stocks.size(), 1u) << "the list saved before the kill";
    EXPECT_EQ(Swept(Native(path).parent_path()), 1u);
}

TEST_F(KilledSavesTest, TheProfitBookStaysWhole)
{
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "book.ykh").string();
    std::string old;
    // Set inside the dialog's script and checked after DoModal returns, when the dialog is closed
    // and a failed ASSERT can leave the test without leaving it open.
    bool killed = false;
    CDlgFloatProfitCalc dialog;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(CDlgFloatProfitCalc::kCapitalText, "50000");
        d.Click(CDlgFloatProfitCalc::kAppend);
        DragDataRecord record;
        record.Reset();
        // The record is given this code's address and the message carries the record's address.
        // Both are locals, which is enough because SendMessage returns only after the dialog has
        // handled it.
        const StockCode code = Code("600001");
        record.SetStock(&code);
        ::SendMessageA(d.hwnd(), RWM_COMPILE_DRAG_DATA, 0, reinterpret_cast<LPARAM>(&record));
        d.Check(CDlgFloatProfitCalc::kBuy);
        d.SetText(CDlgFloatProfitCalc::kPrice, "10.5");
        d.SetText(CDlgFloatProfitCalc::kQuantity, "300");
        d.Click(CDlgFloatProfitCalc::kAdd);
        // Queued before the click that opens the file dialog. The second save gets no queued
        // answer and is expected to write book.ykh again.
        tt::AnswerNextFileDialog({path});
        d.Click(CDlgFloatProfitCalc::kSave);
        old = Slurp(path);
        d.SetText(CDlgFloatProfitCalc::kPrice, "11");
        d.SetText(CDlgFloatProfitCalc::kQuantity, "100");
        d.Click(CDlgFloatProfitCalc::kAdd);
        killed = SaveKilledHalfWay("book.ykh", [&] { d.Click(CDlgFloatProfitCalc::kSave); });
        d.Click(CDlgFloatProfitCalc::kQuit);
    });
    dialog.DoModal();
    ASSERT_FALSE(old.empty()) << "the first save wrote nothing";
    ASSERT_TRUE(killed);
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Swept(dir.path()), 1u);
}

TEST_F(KilledSavesTest, AMemosBodyAndTheMemoIndexStayWhole)
{
    using Dlg = CMemoInfoDataBrowseDlg;
    const StockCode code = Code("600000");
    // Starts from an empty memo folder, since the test counts on exactly one listed memo.
    fs::remove_all(Native(GetFolderPath(FOLDER_MEMO)));
    fs::create_directories(Native(GetFolderPath(FOLDER_MEMO)));
    const auto open = [&] {
        Dlg* d = ShowMemoBrowser(nullptr, &code, true);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning a pointer cannot do.
        EXPECT_NE(d, nullptr);
        return d;
    };
    const auto type = [](Dlg* d, const char* text) { d->GetDlgItem(Dlg::kBodyEditor)->SetWindowText(text); };
    const auto save = [](Dlg* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(Dlg::kSave, BN_CLICKED), 0); };
    const auto close = [](Dlg* d) { d->SendMessage(WM_COMMAND, IDCANCEL, 0); };
    Dlg* d = open();
    type(d, "第一行\r\n第二行");
    save(d);
    ASSERT_EQ(d->ListedMemos().size(), 1u);
    // The body's path is built from the memo's id, so it has to be worked out while the browser is
    // still open to list it.
    const fs::path body = Native(MemoBodyPath(code, d->ListedMemos()[0]->id));
    close(d);  // the index is written as the browser closes
    const fs::path index = Native(MemoFolder(code)) / "600000.idx";
    const std::string oldBody = Slurp(body);
    const std::string oldIndex = Slurp(index);
    ASSERT_FALSE(oldIndex.empty());

    d = open();
    ASSERT_EQ(d->ListedMemos().size(), 1u);
    type(d, "改过的第一行\r\n第二行");
    // Only the body is cut off here; the index has its own kill when the browser closes.
    EXPECT_TRUE(SaveKilledHalfWay(body.filename().string(), [&] { save(d); }));
    EXPECT_EQ(Slurp(body), oldBody);
    EXPECT_TRUE(SaveKilledHalfWay("600000.idx", [&] { close(d); }));
    EXPECT_EQ(Slurp(index), oldIndex);
    // One temporary from the body and one from the index, both in this stock's memo folder.
    EXPECT_EQ(Swept(index.parent_path()), 2u);
    // The close above was cut off, so the window is destroyed here explicitly.
    d->DestroyWindow();
    fs::remove_all(Native(GetFolderPath(FOLDER_MEMO)));
}

TEST_F(KilledSavesTest, TheLinkedAnalysisColumnsStayWhole)
{
    // The unnamed stream closes at the end of this statement, so the pair file is complete before
    // the window is created. Type 4353 is 0x1101, the market Code() uses.
    std::ofstream(Native(CDlgUniteAnalysis::PairFilePath()), std::ios::binary) << "[0]\r\nA-Type=4353\r\nA-Code=600001\r\n";
    // The callback clears the test's own pointer, captured by reference, so the check at the end
    // can tell whether the window is still there.
    CDlgUniteAnalysis* window = new CDlgUniteAnalysis(nullptr, [&](CDlgUniteAnalysis*) { window = nullptr; });
    ASSERT_TRUE(::IsWindow(window->m_hWnd));
    const fs::path path = Native(CDlgUniteAnalysis::ColumnFilePath());
    const std::string old = Slurp(path);
    ASSERT_FALSE(old.empty()) << "opening writes the default columns";
    // Chooses column 0 for the delete command that follows, so the columns in memory no longer
    // match the file when closing saves them.
    window->SendMessage(RWM_COMPILE_DATA, CDlgUniteAnalysis::kSetColumnPosition, 0);
    window->SendMessage(WM_COMMAND, CDlgUniteAnalysis::kDeleteColumnCommand, 0);

    EXPECT_TRUE(SaveKilledHalfWay("UniteAnalyseColName.def", [&] { window->SendMessage(WM_COMMAND, IDCANCEL, 0); }));
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Swept(path.parent_path()), 1u);
    if (window)
        window->DestroyWindow();
}

}  // namespace
