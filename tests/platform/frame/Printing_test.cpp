/*
 * Runs print jobs, the print dialogs and the print preview over a small test view, then checks
 * what the view recorded and what the written PDF holds. The fixture builds a frame whose active
 * view logs the printing callbacks and the page numbers it was asked to draw. Answers to dialogs
 * and message boxes are queued before the call that shows them. The application object outlives a
 * single test, so the main window is cleared after each one, and the printer chosen in the setup
 * test is put back at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/CompanionLibrary.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace frame_test;

namespace {

// A view whose document has three pages.
class CReportView : public CView {
    // Dynamic creation is needed because the fixture names the view only by its runtime class and
    // leaves it to the frame to construct it.
    DECLARE_DYNCREATE(CReportView)
public:
    // Holds prepare, begin and end in the order they arrive; printed pages are kept apart in
    // printedPages, so this log has the same length for a job of one page or of five.
    std::vector<std::string> calls;
    std::vector<UINT> printedPages;
    // Read in OnPreparePrinting, so a test must set it before it starts the job.
    UINT pages = 3;

    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        // Logged before the dialog can appear, so a cancelled job still leaves "prepare" behind.
        calls.push_back("prepare");
        // The page count must be known before DoPreparePrinting, which is the step that shows the
        // print dialog unless the job is direct.
        pInfo->SetMaxPage(pages);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo*) override
    {
        calls.push_back(pDC->IsPrinting() ? "begin printer" : "begin screen");
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        printedPages.push_back(pInfo->m_nCurPage);
        // A frame round the page and its number, in the page's own units.
        const CRect page = pInfo->m_rectDraw;
        // The frame lies 50 units inside the page on all four sides and the text starts at 100, so
        // the two do not share a corner. The preview test counts the dark pixels both leave.
        pDC->Rectangle(page.left + 50, page.top + 50, page.right - 50, page.bottom - 50);
        CString text;
        text.Format("第 %u 页", pInfo->m_nCurPage);
        pDC->TextOut(page.left + 100, page.top + 100, text);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
};
IMPLEMENT_DYNCREATE(CReportView, CView)

// Pages of a PDF file: page objects ("/Type /Page", not "/Pages").
int CountPdfPages(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty and
    // counts as 0 pages, so a missing PDF fails the comparison in the caller.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    // The pattern is 11 characters long, so at + 11 is the byte right after a match: "/Type
    // /Pages" has an 's' there and is skipped, while a match at the very end of the file still
    // counts. The pattern is matched literally, with exactly one space.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's')
            ++count;
    return count;
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // Allocated with new because a CFrameWnd deletes itself once its window is destroyed;
        // TearDown therefore destroys the window and never deletes the pointer.
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CReportView);
        ASSERT_TRUE(frame->Create(nullptr, "报表", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, nullptr, 0,
                                  &context));
        // Makes the view the active one, which the GetActiveView call below relies on; FALSE
        // leaves the frame hidden.
        frame->InitialUpdateFrame(nullptr, FALSE);
        view = DYNAMIC_DOWNCAST(CReportView, frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        App().m_pMainWnd = frame;
    }
    void TearDown() override
    {
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        // The frame has deleted itself by now, so the application must not keep its address.
        App().m_pMainWnd = nullptr;
        PumpPending();
    }
    CFrameWnd* frame = nullptr;
    CReportView* view = nullptr;
};

TEST_F(PrintingTest, PrintedPdfHasThePagesThePreparationAnnounced)
{
    testing_support::TempDir dir;
    for (UINT pages : {3u, 1u}) {
        view->pages = pages;
        // The same view prints both jobs, so the records of the three-page job must go before the
        // one-page job is checked.
        view->calls.clear();
        view->printedPages.clear();
        const std::string path = (dir / ("report" + std::to_string(pages) + ".pdf")).string();
        CPrintInfo info;
        // A direct job shows no dialog; printer and output file come from the fields set here.
        info.m_bDirect = TRUE;
        info.m_strDevice = "PDF";
        info.m_strOutput = path.c_str();
        ASSERT_TRUE(view->PrintDocument(info));
        EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin printer", "end"}));
        std::vector<UINT> expected;
        for (UINT p = 1; p <= pages; ++p)
            expected.push_back(p);
        EXPECT_EQ(view->printedPages, expected);
        EXPECT_EQ(CountPdfPages(path), static_cast<int>(pages)) << path;
    }
}

TEST_F(PrintingTest, PageRangeLimitsThePagesPrinted)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "range.pdf").string();
    view->pages = 5;
    CPrintInfo info;
    info.m_strDevice = "PDF";
    info.m_strOutput = path.c_str();
    // The range has to survive SetMaxPage(5) in OnPreparePrinting: of pages 1 to 5 only 2 and 3
    // reach OnPrint, which makes 3 - 2 + 1 = 2 pages in the file.
    info.SetFromPage(2);
    info.SetToPage(3);
    ASSERT_TRUE(view->PrintDocument(info));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{2, 3}));
    EXPECT_EQ(CountPdfPages(path), 2);
}

TEST_F(PrintingTest, UnknownPrinterIsRefused)
{
    CPrintInfo info;
    info.m_strDevice = "没有这台打印机";
    // Empties the list of boxes shown so far, so that the count of 1 below belongs to this job
    // alone.
    tidemark::testing::TakeShownMessageBoxes();
    tidemark::testing::AnswerNextMessageBox(IDOK);
    EXPECT_FALSE(view->PrintDocument(info));
    EXPECT_TRUE(view->printedPages.empty());
    EXPECT_EQ(tidemark::testing::TakeShownMessageBoxes().size(), 1u) << "the user is told";
}

// The print support is a library opened on first use; without it there is
// no printer at all, not even the PDF writer: printing is refused as for an
// unknown printer and writes nothing. In a process of its own, where no
// earlier test opened the library.
TEST_F(PrintingTest, WithoutThePrintLibraryPrintingIsRefused)
{
    if (!testing_support::InOwnChild("TIDEMARK_PRINT_LIBRARY_MISSING"))
        return;
    testing_support::TempDir empty;
    // Must come before the first printing call, since the library is looked for on first use. The
    // folder is empty, so nothing is found there.
    tidemark::base::SetCompanionFolderForTesting(empty.path().string());
    const std::string path = (empty / "report.pdf").string();
    CPrintInfo info;
    info.m_bDirect = TRUE;
    info.m_strDevice = "PDF";
    info.m_strOutput = path.c_str();
    tidemark::testing::TakeShownMessageBoxes();
    tidemark::testing::AnswerNextMessageBox(IDOK);
    EXPECT_FALSE(view->PrintDocument(info));
    EXPECT_TRUE(view->printedPages.empty());
    EXPECT_EQ(tidemark::testing::TakeShownMessageBoxes().size(), 1u) << "the user is told";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(::CreateDCA("WINSPOOL", "PDF", nullptr, nullptr), nullptr);
}

TEST_F(PrintingTest, PrintDialogChoosesPrinterAndPages)
{
    testing_support::TempDir dir;
    const std::string pdf = (dir / "报表.pdf").string();
    // The 2 and 3 are the page range and "PDF" the printer, as the pages checked below show. The
    // info sets neither a range nor a device, so both must come from the dialog.
    tidemark::testing::AnswerNextPrintDialog(tidemark::testing::PrintAnswer{1, 2, 3, "PDF"});
    CPrintInfo info;
    info.m_strOutput = pdf.c_str();
    ASSERT_TRUE(view->PrintDocument(info));
    EXPECT_EQ(view->printedPages, (std::vector<UINT>{2, 3}));
    EXPECT_EQ(CountPdfPages(pdf), 2);

    // An empty answer stands for Cancel. Preparation then fails, and neither begin nor end is
    // called.
    tidemark::testing::AnswerNextPrintDialog(std::nullopt);
    view->calls.clear();
    CPrintInfo cancelled;
    EXPECT_FALSE(view->PrintDocument(cancelled));
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare"})) << "a cancelled dialog prints nothing";
}

TEST_F(PrintingTest, PrintSetupChoosesThePrinterOfDirectPrinting)
{
    // Kept for two uses: to show that Cancel changes nothing, and to restore the printer at the
    // end, as the choice lives in the shared application object.
    const std::string before = App().GetPrinterDeviceName();
    tidemark::testing::AnswerNextPrintDialog(std::nullopt);
    App().OnFilePrintSetup();
    EXPECT_EQ(App().GetPrinterDeviceName(), before) << "cancelled: the printer stays";

    tidemark::testing::AnswerNextPrintDialog(tidemark::testing::PrintAnswer{1, 0, 0, "设置的打印机"});
    App().OnFilePrintSetup();
    EXPECT_EQ(App().GetPrinterDeviceName(), "设置的打印机");

    // Direct printing goes to that printer (which the system does not have).
    tidemark::testing::AnswerNextMessageBox(IDOK);
    // No device name is given, so the job has to take the one the setup dialog stored in the
    // application.
    CPrintInfo info;
    info.m_bDirect = TRUE;
    EXPECT_FALSE(view->PrintDocument(info));
    EXPECT_EQ(info.GetDeviceName(), "设置的打印机");
    App().SelectPrinter(before.c_str());
}

TEST_F(PrintingTest, PreviewShowsPagesAndGivesTheFrameBack)
{
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    auto* preview = DYNAMIC_DOWNCAST(CPreviewView, frame->GetActiveView());
    ASSERT_NE(preview, nullptr) << "the preview takes the frame's pane";
    EXPECT_EQ(preview->GetPrintView(), view);
    // The 3 comes from the view's own OnPreparePrinting, so the preview prepares the job just as
    // printing does.
    EXPECT_EQ(preview->GetPageCount(), 3u);
    EXPECT_FALSE(view->IsWindowVisible() && (view->GetStyle() & WS_VISIBLE)) << "the view hides behind the preview";

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    // From page 2 these two steps lead to 3 and then stay there.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 3u) << "not past the last page";

    // A page renders as the printer would print it: a frame and its number.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(210, 297, 1, 32, nullptr);
    CBitmap* old = memory.SelectObject(&bitmap);
    // Red is neither of the colours counted below, so white and black pixels can only come from
    // RenderPage. More than half of the 62370 pixels, that is over 31185, must be white.
    memory.FillSolidRect(0, 0, 210, 297, RGB(255, 0, 0));
    ASSERT_TRUE(preview->RenderPage(1, &memory, CRect(0, 0, 210, 297)));
    const auto pixels = tidemark::testing::ReadPixels(memory.GetSafeHdc());
    EXPECT_GT(pixels.Count(RGB(255, 255, 255)), 210 * 297 / 2) << "the white paper";
    EXPECT_GT(pixels.Count(RGB(0, 0, 0)), 100) << "the frame and the text";
    // The bitmap has to leave the DC before its destructor runs, because GDI does not delete a
    // bitmap that is still selected.
    memory.SelectObject(old);

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->GetStyle() & WS_VISIBLE);
    // The frame finds the window that fills its client area by this ID, so the view must have it
    // again to be laid out after the preview.
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
}

}  // namespace
