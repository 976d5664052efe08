/*
 * Runs the file, folder, colour, font and print dialogs with no user: a test queues an answer with
 * one of the AnswerNext functions, opens the dialog, and checks the result and the values read
 * back. The answer has to be queued before the dialog opens, and it serves one dialog. An empty
 * file list or nullopt means that the user cancels. Some of these functions also take a pointer
 * through which the test learns what the dialog was asked to show.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/CommonDialogs.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

using CommonDialogsTest = ControlsTest;

TEST_F(CommonDialogsTest, SaveDialogTakesTheAnswerAndAddsTheDefaultExtension)
{
    CFileDialog dialog(FALSE, "txt", "QK", OFN_HIDEREADONLY, "文本文件(*.txt)|*.txt|Excel文件(*.xls)|*.xls||");
    tidemark::testing::FileDialogSeen seen;
    // The answer has no extension, so the default "txt" is added to it. The 1 is the chosen
    // filter, counted from one.
    tidemark::testing::AnswerNextFileDialog({"/tmp/导出/report"}, 1, &seen);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(seen.fileName, "QK");
    EXPECT_EQ(seen.defaultExt, "txt");
    EXPECT_EQ(seen.filter, "文本文件(*.txt)|*.txt|Excel文件(*.xls)|*.xls||");
    EXPECT_TRUE(seen.flags & OFN_HIDEREADONLY);
    EXPECT_EQ(std::string(dialog.GetPathName().GetString()), "/tmp/导出/report.txt");
    EXPECT_EQ(std::string(dialog.GetFileName().GetString()), "report.txt");
    EXPECT_EQ(std::string(dialog.GetFileExt().GetString()), "txt");
    EXPECT_EQ(std::string(dialog.GetFileTitle().GetString()), "report");
    EXPECT_EQ(std::string(dialog.GetFolderPath().GetString()), "/tmp/导出");
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 1u);
    // Unlike GetFileTitle above, this buffer keeps the extension.
    EXPECT_EQ(std::string(dialog.m_szFileTitle), "report.txt");
}

TEST_F(CommonDialogsTest, OpenDialogCancelledOrUnanswered)
{
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt||");
    tidemark::testing::AnswerNextFileDialog({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Zero distinguishes a cancelled dialog from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Nothing queued: a headless run cancels.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CommonDialogsTest, SeveralFilesAndTheChosenFilter)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "公式(*.fml)|*.fml|全部|*.*||");
    tidemark::testing::AnswerNextFileDialog({"C:\\公式\\a.fml", "C:\\公式\\b.fml", "C:\\公式\\c.txt"}, 2);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);
    std::vector<std::string> paths;
    // GetNextPathName moves pos on and sets it to null after the last path, which ends the loop.
    for (POSITION pos = dialog.GetStartPosition(); pos;)
        paths.push_back(dialog.GetNextPathName(pos).GetString());
    // The folder keeps its backslash, but the separator before each file name comes back as a
    // slash.
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\公式/a.fml", "C:\\公式/b.fml", "C:\\公式/c.txt"}));

    // The Win32 form: folder, names, two NULs.
    char buffer[256] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    tidemark::testing::AnswerNextFileDialog({"/d/x.txt", "/d/y.txt"});
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(buffer), "/d");
    // "/d" and its NUL fill bytes 0 to 2, so the first name starts at 3. "x.txt" and its NUL take
    // six bytes, so the second starts at 9; its NUL is at 14 and the closing one at 15.
    EXPECT_EQ(ofn.nFileOffset, 3);
    EXPECT_EQ(std::string(buffer + 3), "x.txt");
    EXPECT_EQ(std::string(buffer + 9), "y.txt");
    EXPECT_EQ(buffer[15], '\0');

    // Too small a buffer.
    char tiny[4] = {};
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    // Back to the single-file form, where the whole path has to fit: 14 characters and a NUL
    // against 4 bytes.
    ofn.Flags = 0;
    tidemark::testing::AnswerNextFileDialog({"/long/name.txt"});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(CommonDialogsTest, FolderBrowser)
{
    char name[MAX_PATH] = {};
    BROWSEINFOA bi{};
    bi.lpszTitle = "选择导出目录";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.pszDisplayName = name;
    std::string title;
    // The trailing backslash is dropped from the path, and the display name is the last folder
    // alone.
    tidemark::testing::AnswerNextFolderBrowse("C:\\数据\\导出\\", &title);
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    ASSERT_NE(pidl, nullptr);
    EXPECT_EQ(title, "选择导出目录");
    EXPECT_EQ(std::string(name), "导出");
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListA(pidl, path));
    EXPECT_EQ(std::string(path), "C:\\数据\\导出");
    // The caller owns the returned list and frees it once the path has been copied out.
    CoTaskMemFree(pidl);

    tidemark::testing::AnswerNextFolderBrowse(std::nullopt);
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}

TEST_F(CommonDialogsTest, ColourFontAndPrinter)
{
    CColorDialog colour(RGB(1, 2, 3), CC_FULLOPEN);
    // A colour passed to the constructor becomes the initial choice, which needs this flag.
    EXPECT_TRUE(colour.m_cc.Flags & CC_RGBINIT);
    tidemark::testing::AnswerNextColorDialog(RGB(10, 20, 30));
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));
    tidemark::testing::AnswerNextColorDialog(std::nullopt);
    EXPECT_EQ(colour.DoModal(), IDCANCEL);
    // Cancelling leaves the colour chosen before.
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));

    LOGFONTA initial{};
    initial.lfHeight = -12;
    std::strcpy(initial.lfFaceName, "宋体");
    CFontDialog font(&initial);
    tidemark::testing::FontAnswer answer;
    // A negative height gives the character height in pixels, without internal leading.
    answer.font.lfHeight = -16;
    answer.font.lfWeight = FW_BOLD;
    std::strcpy(answer.font.lfFaceName, "黑体");
    answer.color = RGB(255, 0, 0);
    tidemark::testing::AnswerNextFontDialog(answer);
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(std::string(font.GetFaceName().GetString()), "黑体");
    EXPECT_TRUE(font.IsBold());
    // GetSize counts tenths of a point: at 96 dots per inch, 16 * 72 / 96 = 12 points, so 120.
    EXPECT_EQ(font.GetSize(), 120);  // 16 pixels are 12 points
    EXPECT_EQ(font.GetColor(), RGB(255, 0, 0));

    CPrintDialog print(FALSE, PD_ALLPAGES);
    tidemark::testing::PrintAnswer printAnswer;
    printAnswer.copies = 2;
    printAnswer.fromPage = 3;
    printAnswer.toPage = 5;
    printAnswer.printerName = "PDF";
    tidemark::testing::AnswerNextPrintDialog(printAnswer);
    ASSERT_EQ(print.DoModal(), IDOK);
    EXPECT_EQ(print.GetCopies(), 2);
    // The page range in the answer replaces the PD_ALLPAGES that the dialog started with.
    EXPECT_TRUE(print.PrintRange());
    EXPECT_FALSE(print.PrintAll());
    EXPECT_EQ(print.GetFromPage(), 3);
    EXPECT_EQ(print.GetToPage(), 5);
    EXPECT_EQ(std::string(print.GetDeviceName().GetString()), "PDF");
    // There may be no printer DC; if there is one, it belongs to the caller, who deletes it.
    if (HDC dc = print.GetPrinterDC())
        ::DeleteDC(dc);
    tidemark::testing::AnswerNextPrintDialog(std::nullopt);
    EXPECT_EQ(print.DoModal(), IDCANCEL);
}

}  // namespace
