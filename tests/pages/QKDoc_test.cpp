/*
 * Exercises the life of a page: opening it from a template, saving its file, reading that file
 * back, and closing it by hand or at the program's end. A small view and a small frame write a few
 * known bytes, so a saved page can be compared byte for byte and a size of ten shows a whole save.
 * The fixture registers two templates and removes the page's old file before a test runs. The
 * closing flag, the template ids and the first-page hook are reached through static or free
 * functions and outlive one test, so the tests set them and put them back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "draw/base/PageStockRecord.h"
#include "platform/base/Archive.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PageTemplates.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/QKView.h"

using namespace pages_test;

namespace {

// A page view whose own part of the page file is one 32-bit value.
class CValueView : public CView {
    DECLARE_DYNCREATE(CValueView)
public:
    // A view that has read nothing still holds 7, which is how the tests tell a default page from
    // one loaded from its file.
    int32_t value = 7;
    void OnDraw(CDC*) override {}
    // Four bytes, low byte first: 0x01020304 is stored as 04 03 02 01. Loading goes through a
    // local, so a read that ends in an exception leaves value as it was; the truncated-file case
    // below expects 7 for that reason.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << static_cast<int>(value);
        else {
            int read = 0;
            ar >> read;
            value = read;
        }
    }
};
IMPLEMENT_DYNCREATE(CValueView, CView)

// A page frame whose own part is one 16-bit word.
class CWordFrame : public CPageFrameBase {
    DECLARE_DYNCREATE(CWordFrame)
public:
    uint16_t word = 0x1111;
    int formulaCommand = 0;
    int formulaArgument = 0;
    int started = 0;
    // Only counts, so a test can tell that the first-page hook reached this frame and how often.
    void StartFirstPage() override { ++started; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << static_cast<WORD>(word);
        else {
            WORD read = 0;
            ar >> read;
            word = read;
        }
    }
    void OnFormulaCommand(int command, int argument) override
    {
        formulaCommand = command;
        formulaArgument = argument;
    }
};
IMPLEMENT_DYNCREATE(CWordFrame, CPageFrameBase)

CValueView* ViewOf(CPageFrameBase* frame) { return frame ? DYNAMIC_DOWNCAST(CValueView, frame->GetActiveView()) : nullptr; }
// Goes through the frame's active view, so it gives null when that view has no document, even
// though the page itself still has one; GetPageDocument covers that case.
CQKDoc* DocOf(CPageFrameBase* frame) { return frame ? DYNAMIC_DOWNCAST(CQKDoc, frame->GetActiveDocument()) : nullptr; }
CWordFrame* WordFrame(CPageFrameBase* frame) { return DYNAMIC_DOWNCAST(CWordFrame, frame); }

// A test gets its own main frame and two templates built from the same classes, told apart by the
// ids they are registered under, 26201 and -1. The members are destroyed after TearDown has closed
// the pages, so main outlives the frames and both templates.
class PageDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        // The flag is static, so it is put into a known state first; with it set, closing a page
        // behaves as at the program's end.
        CPageFrameBase::SetProgramClosing(FALSE);
        quoteBoard = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CWordFrame),
                                             RUNTIME_CLASS(CValueView));
        analysis = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CWordFrame),
                                           RUNTIME_CLASS(CValueView));
        RegisterTemplateId(26201, quoteBoard);
        RegisterTemplateId(-1, analysis);
        settingsPath = std::string(GetPageFolder().GetString()) + "页面设置.cfg";
        DeleteFileA(settingsPath.c_str());
        DeleteFileA(GetPageFilePath("我的页面"));
        page.m_strName = "我的页面";
        page.m_nTemplateId = 26201;
    }
    // Order matters: with the closing flag set even the last page goes, then pending messages are
    // handled, and only then are the ids cleared and the templates deleted, since open documents
    // belong to them. The template pointers start as null, so the deletes do nothing when SetUp
    // stops at its first check.
    void TearDown() override
    {
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        PumpPending();
        ClearTemplateIds();
        delete quoteBoard;
        delete analysis;
    }

    // Opens a new page without a file name and returns whichever page frame is active afterwards,
    // so it counts on the new page taking the activation. A test that already has a page open can
    // compare the two frames to be sure.
    CPageFrameBase* OpenNew(const PageInfo* record)
    {
        quoteBoard->OpenDocumentFile(nullptr, TRUE, record);
        return GetActivePageFrame();
    }

    MainFrameScope main;
    CQKMultiDocTemplate* quoteBoard = nullptr;
    CQKMultiDocTemplate* analysis = nullptr;
    PageInfo page;
    std::string settingsPath;
};

TEST_F(PageDocTest, SavedPageFileIsByteExactAndReopensTheSamePage)
{
    CPageFrameBase* frame = OpenNew(&page);
    ASSERT_TRUE(ViewOf(frame));
    ViewOf(frame)->value = 0x01020304;
    WordFrame(frame)->word = 0xBEEF;
    ASSERT_TRUE(DocOf(frame)->SavePage(&page, CQKDoc::kSaveAlways));
    // The ten bytes are the view count 1 and the version as 16-bit words, then the view's four
    // bytes and the frame's two, all low byte first. The lengths 2 and 7 are given because a plain
    // literal would end at its first zero byte.
    const std::string expected(std::string("\x01\x00", 2) + static_cast<char>(kPageFileVersion) + std::string("\x00\x04\x03\x02\x01\xEF\xBE", 7));
    EXPECT_EQ(ReadFile(GetPageFilePath("我的页面").GetString()), expected);

    // Close it (as the program's end does) and open it again by name.
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    ASSERT_EQ(CPageFrameBase::CountFrames(), 0);
    SetPageFileVersion(0);

    CPageFrameBase* reopened = quoteBoard->OpenPageByName(&page);
    ASSERT_TRUE(ViewOf(reopened));
    EXPECT_EQ(ViewOf(reopened)->value, 0x01020304);
    EXPECT_EQ(WordFrame(reopened)->word, 0xBEEF);
    EXPECT_EQ(reopened->GetPageInfo().m_strName, "我的页面");
    EXPECT_EQ(GetPageFileVersion(), kPageFileVersion);
    EXPECT_EQ(quoteBoard->OpenPageByName(&page), reopened) << "an open page is brought forward, not opened twice";
    EXPECT_EQ(CPageFrameBase::CountFrames(), 1);
}

TEST_F(PageDocTest, PageFilesThatDoNotFitOpenAsTheRulesSay)
{
    // A row's bytes are the whole page file. In the older one 01 00 is one view, 03 00 is version
    // 3, 05 00 00 00 is the value 5 and 22 22 the frame's word. The truncated view part stops
    // after two of the value's four bytes. A version of 0 marks a file too short to give one, and
    // the version checks are skipped for it.
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        int32_t value;       // the view's value when it opens
        int version;         // the page-file version read
        bool logged;
        bool keptAtExit;     // the file is left as it was when the program ends
    } cases[] = {
        // A write cut short long ago: nothing to keep, the exit saves the page.
        {"empty file", "", true, 7, 0, true, false},
        {"older version", std::string("\x01\x00\x03\x00\x05\x00\x00\x00\x22\x22", 10), true, 5, 3, false, false},
        {"other view count", std::string("\x02\x00\x06\x00\x05\x00\x00\x00\x22\x22", 10), false, 0, 6, false, true},
        {"truncated view part", std::string("\x01\x00\x06\x00\x05\x00", 6), true, 7, 6, true, true},
        {"truncated header", std::string("\x01", 1), true, 7, 0, true, true},
    };
    const std::string path = GetPageFilePath("我的页面").GetString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        SetPageFileVersion(0);
        std::string logBefore = RunLogText();
        CPageFrameBase* frame = quoteBoard->OpenPageByName(&page);
        // A file of two views does not fit a page of one, so that row gets no frame at all; the
        // empty and the truncated files still open, with the default value.
        EXPECT_EQ(frame != nullptr, c.opens);
        EXPECT_EQ(CPageFrameBase::CountFrames(), c.opens ? 1 : 0);
        if (frame) {
            ASSERT_TRUE(ViewOf(frame));
            EXPECT_EQ(ViewOf(frame)->value, c.value);
            EXPECT_EQ(frame->GetPageInfo().m_strName, "我的页面");
        }
        if (c.version) {
            EXPECT_EQ(GetPageFileVersion(), c.version);
            EXPECT_EQ(GetPageRecordFormat(), c.version) << "the views' records read by the same version";
        }
        EXPECT_EQ(ReadFile(path), c.bytes) << "the user's file is left as it was";
        std::string log = RunLogText();
        // Only the text added since the page was opened is searched, as an earlier row may have
        // logged the same message.
        const std::string added = log.size() > logBefore.size() ? log.substr(logBefore.size()) : std::string();
        EXPECT_EQ(added.find("默认设置") != std::string::npos && added.find(ToNativePath(path)) != std::string::npos, c.logged)
            << "the line names the file as this system spells it: " << added;

        // Closing at the program's end saves the page, except over a file
        // it could not read.
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        // The row with no frame has nothing to save, and the truncated files must not be
        // overwritten with defaults. The other two end with ten bytes: 2 + 2 + 4 + 2.
        if (c.keptAtExit)
            EXPECT_EQ(ReadFile(path), c.bytes);
        else
            EXPECT_EQ(ReadFile(path).size(), 10u) << "the page is saved whole";
    }
}

// Files written beyond a size fail as on a full disk while the object
// lives (the signal such a write raises is ignored, as the write's error is
// what the program sees).
class FileSizeLimit {
public:
    // Takes the limit in bytes. Only the soft limit is lowered; the hard one stays, so the
    // destructor can raise the soft limit again without privileges. The limit holds for the whole
    // process, so the object should live no longer than the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handler, so that no write can hit the limit under the
    // old handler, whose default action would end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_signal)(int) = SIG_DFL;
};

TEST_F(PageDocTest, APageThatCannotBeWrittenAtTheEndKeepsItsOldFile)
{
    CPageFrameBase* frame = OpenNew(&page);
    ASSERT_TRUE(ViewOf(frame));
    ViewOf(frame)->value = 0x01020304;
    ASSERT_TRUE(DocOf(frame)->SavePage(&page, CQKDoc::kSaveAlways));
    const std::string path = GetPageFilePath("我的页面").GetString();
    const std::string old = ReadFile(path);
    ASSERT_EQ(old.size(), 10u);
    const std::filesystem::path folder = std::filesystem::path(ToNativePath(path)).parent_path();
    // A default directory iterator is the end, so the distance is the number of entries; a
    // temporary file left by a failed save would raise it.
    const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(folder), {}); };
    const auto entriesBefore = entries();

    // The program's end saves the changed page on a disk with room for 4 bytes.
    ViewOf(frame)->value = 0x05060708;
    tidemark::testing::MessageBoxSeen seen;
    // The answer is set up before the failing save, as the box waits for a reply while it is open.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    {
        // The page needs ten bytes, so a limit of four cuts the write short. The scope ends before
        // the checks, and the limit with it.
        FileSizeLimit full(4);
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
    }
    EXPECT_EQ(ReadFile(path), old) << "the old page file is whole";
    EXPECT_EQ(entries(), entriesBefore) << "nothing is left beside it";
    EXPECT_NE(seen.text.find(ToNativePath(path)), std::string::npos) << seen.text;
    EXPECT_EQ(seen.text.find('\\'), std::string::npos) << "one kind of separator: " << seen.text;

    // With room again the same save goes through.
    frame = quoteBoard->OpenPageByName(&page);
    ASSERT_TRUE(ViewOf(frame));
    ViewOf(frame)->value = 0x05060708;
    ASSERT_TRUE(DocOf(frame)->SavePage(&page, CQKDoc::kSaveAlways));
    // Past the four header bytes lie the value 0x05060708, low byte first, and the frame's word,
    // still 0x1111.
    EXPECT_EQ(ReadFile(path).substr(4), std::string("\x08\x07\x06\x05\x11\x11", 6)) << "the view's new value";
}

TEST_F(PageDocTest, TheOnlyPageCannotBeClosed)
{
    CPageFrameBase* first = OpenNew(&page);
    ASSERT_TRUE(first);
    // With one page open the call leaves both the window and the count as they are. The same call
    // on the same document succeeds further down, once another page is there.
    DocOf(first)->OnCloseDocument();
    EXPECT_TRUE(::IsWindow(first->m_hWnd));
    EXPECT_EQ(CPageFrameBase::CountFrames(), 1);

    PageInfo other;
    other.m_strName = "另一页";
    CPageFrameBase* second = OpenNew(&other);
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);
    DocOf(first)->OnCloseDocument();
    EXPECT_EQ(CPageFrameBase::CountFrames(), 1);
    EXPECT_EQ(CPageFrameBase::FindFrameByPageName("另一页"), second);
    EXPECT_EQ(CPageFrameBase::FindFrameByPageName("我的页面"), nullptr);
    // Closing saved the page's layout and its basic keys.
    EXPECT_EQ(ReadFile(GetPageFilePath("我的页面").GetString()).size(), 10u);
    PageInfo saved;
    EXPECT_EQ(GetPageSettings().ReadPage("我的页面", &saved), 1);
    EXPECT_EQ(saved.GetTemplateId(), 26201);
    DeleteFileA(GetPageFilePath("另一页"));
}

// Walks the template's own list. GetNextDoc moves pos on and leaves it null after the last
// document, which ends the loop; an empty list gives 0.
int LiveDocuments(CDocTemplate* tmpl)
{
    int count = 0;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos; ++count)
        tmpl->GetNextDoc(pos);
    return count;
}

// A page's document goes with its page, however the page ends: closed by the
// user (close box, page menu), or its frame destroyed (the main window's end).
// The template lists a document until it is freed.
TEST_F(PageDocTest, ClosingPagesAgainAndAgainFreesTheirDocuments)
{
    PageInfo kept;
    kept.m_strName = "我的页面";
    kept.m_nNotOverwritable = 1;  // nothing written: only the life cycle counts here
    CPageFrameBase* first = OpenNew(&kept);
    ASSERT_TRUE(first);
    struct Road {
        const char* name;
        void (*close)(CPageFrameBase*);
    } roads[] = {
        {"close box", [](CPageFrameBase* f) { f->SendMessage(WM_CLOSE); }},
        {"page menu's close", [](CPageFrameBase* f) { f->SendMessage(WM_COMMAND, ID_FILE_CLOSE); }},
        {"frame destroyed", [](CPageFrameBase* f) { f->DestroyWindow(); }},
    };
    PageInfo other;
    other.m_strName = "另一页";
    other.m_nNotOverwritable = 1;
    // A thousand rounds over three roads: i % 3 gives 334 closings by the box and 333 by each of
    // the others. The counts are checked in every round, so a document left behind shows at once
    // with its road and round.
    for (int i = 0; i < 1000; ++i) {
        const Road& road = roads[i % std::size(roads)];
        // This local hides the fixture's record of the same name. The page is opened with other
        // while first stays open, so closing it is allowed.
        CPageFrameBase* page = OpenNew(&other);
        ASSERT_NE(page, first);
        ASSERT_EQ(LiveDocuments(quoteBoard), 2);
        road.close(page);
        ASSERT_EQ(CPageFrameBase::CountFrames(), 1) << road.name;
        ASSERT_EQ(LiveDocuments(quoteBoard), 1) << road.name << ", page " << i;
    }
    // The last page cannot be closed by the user; it ends with the main window.
    first->SendMessage(WM_CLOSE);
    EXPECT_EQ(LiveDocuments(quoteBoard), 1);
    first->DestroyWindow();
    EXPECT_EQ(LiveDocuments(quoteBoard), 0);
}

// A page frame that refuses to go while it is still being made (a message
// box of its start is up).
class CStartingFrame : public CWordFrame {
    DECLARE_DYNCREATE(CStartingFrame)
public:
    // Shared by all frames of the class, so a test must put it back to false before it destroys
    // the frame for good; otherwise DestroyWindow keeps answering FALSE.
    inline static bool starting = false;
    BOOL DestroyWindow() override { return starting ? FALSE : CWordFrame::DestroyWindow(); }
};
IMPLEMENT_DYNCREATE(CStartingFrame, CWordFrame)

// The program's end reaching a page whose frame cannot go yet closes the
// document once, saving the page once, and leaves the view without it.
TEST_F(PageDocTest, TheEndClosesADocumentWhoseFrameCannotGoYet)
{
    // The template is local and goes at the end of the test, before TearDown runs, so its frame
    // has to be destroyed in the body.
    CQKMultiDocTemplate starting(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CStartingFrame), RUNTIME_CLASS(CValueView));
    starting.OpenDocumentFile(nullptr, TRUE, &page);
    CPageFrameBase* frame = GetActivePageFrame();
    ASSERT_TRUE(DYNAMIC_DOWNCAST(CStartingFrame, frame));
    CValueView* view = ViewOf(frame);
    ASSERT_TRUE(view);
    CStartingFrame::starting = true;
    // Without the flag this close would be refused, as the page is the only one open.
    CPageFrameBase::SetProgramClosing(TRUE);
    DocOf(frame)->OnCloseDocument();
    CStartingFrame::starting = false;
    EXPECT_EQ(LiveDocuments(&starting), 0) << "the document stayed";
    // The view outlives its document here, so its pointer must have been cleared; otherwise it
    // would lead to a freed document.
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_EQ(ReadFile(GetPageFilePath("我的页面").GetString()).size(), 10u) << "the page was not saved";
    // The frame goes later, as it can, without its document.
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    frame->DestroyWindow();
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0);
}

// Closing every page passes over a frame that cannot go yet instead of
// trying it again for ever, and closes the pages beside it.
TEST_F(PageDocTest, ClosingAllPagesLeavesAFrameThatCannotGoYet)
{
    CQKMultiDocTemplate starting(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CStartingFrame), RUNTIME_CLASS(CValueView));
    starting.OpenDocumentFile(nullptr, TRUE, &page);
    CPageFrameBase* stays = GetActivePageFrame();
    ASSERT_TRUE(DYNAMIC_DOWNCAST(CStartingFrame, stays));
    ASSERT_TRUE(OpenNew(&page));
    ASSERT_EQ(CPageFrameBase::CountFrames(), 2);
    CStartingFrame::starting = true;
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CStartingFrame::starting = false;
    CPageFrameBase::SetProgramClosing(FALSE);
    EXPECT_EQ(CPageFrameBase::CountFrames(), 1) << "the other page stayed";
    EXPECT_TRUE(::IsWindow(stays->m_hWnd));
    stays->DestroyWindow();
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0);
}

// A split page's active view is a unit inside a cell, of no document: the
// program's end still closes and saves the page.
TEST_F(PageDocTest, APageWhoseActiveViewHasNoDocumentIsSavedAtTheEnd)
{
    CPageFrameBase* frame = OpenNew(&page);
    ASSERT_TRUE(frame);
    auto* unit = new CValueView;
    // Created without a document, as a child of the page's view. Making it active hides the page's
    // document from GetActiveDocument, so closing has to find it another way.
    ASSERT_TRUE(unit->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), ViewOf(frame), 1));
    frame->SetActiveView(unit, FALSE);
    ASSERT_EQ(frame->GetActiveDocument(), nullptr);
    EXPECT_NE(frame->GetPageDocument(), nullptr);

    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0);
    EXPECT_EQ(ReadFile(GetPageFilePath("我的页面").GetString()).size(), 10u) << "the page file was written";
}

TEST_F(PageDocTest, ProtectedPageIsSavedOnlyOnRequest)
{
    page.m_nNotOverwritable = 1;
    CPageFrameBase* frame = OpenNew(&page);
    ASSERT_TRUE(DocOf(frame));
    const std::string path = GetPageFilePath("我的页面").GetString();
    EXPECT_FALSE(DocOf(frame)->SavePage(&page, CQKDoc::kSaveUnlessProtected));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(DocOf(frame)->SavePage(&page, 8));
    // The mode survives in the low 16 bits, so the call acts as kSaveAlways and writes the file
    // despite the page's mark.
    EXPECT_TRUE(DocOf(frame)->SavePage(&page, 0x10000 | CQKDoc::kSaveAlways)) << "only the low 16 bits are the mode";
    EXPECT_TRUE(FileExists(path));
    DeleteFileA(path.c_str());
    // A second page has to be open, since the only one cannot be closed. The save then succeeds
    // without writing a file, and the page is gone.
    OpenNew(nullptr);
    EXPECT_TRUE(DocOf(frame)->SavePage(&page, CQKDoc::kSaveAndClose));
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(CPageFrameBase::FindFrameByPageName("我的页面"), nullptr);
}

TEST_F(PageDocTest, OpeningByTemplateId)
{
    EXPECT_EQ(OpenPageByTemplateId(26201, FALSE), nullptr);
    EXPECT_EQ(CPageFrameBase::CountFrames(), 0) << "without activate nothing is created";

    CPageFrameBase* board = OpenPageByTemplateId(26201, TRUE);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->GetPageInfo().m_strName, "动态显示牌");
    EXPECT_EQ(OpenPageByTemplateId(26201, TRUE), board);
    EXPECT_EQ(OpenPageByTemplateId(4242, TRUE), board) << "an unknown id uses the first template";

    CPageFrameBase* chart = OpenPageByTemplateId(-1, TRUE, 5);
    ASSERT_TRUE(WordFrame(chart));
    EXPECT_NE(chart, board);
    EXPECT_EQ(WordFrame(chart)->formulaCommand, 30223) << "a stock argument without a record shows the trend";
    EXPECT_EQ(WordFrame(chart)->formulaArgument, 5);
    EXPECT_EQ(GetActivePageFrame(), chart);
    EXPECT_EQ(OpenPageByTemplateId(26201, TRUE), board);
    EXPECT_EQ(GetActivePageFrame(), board);
}

TEST_F(PageDocTest, OnlyTheFirstPageOfARunStartsTheProgram)
{
    // The hook's state outlasts a test, so it is reset to make the next page count as the first.
    CPageFrameBase::ResetFirstPageHook();
    CWordFrame* first = WordFrame(OpenPageByTemplateId(26201, TRUE));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->started, 1) << "the first page places the bars and starts the connection";
    CWordFrame* second = WordFrame(OpenPageByTemplateId(-1, TRUE));
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->started, 0);
    EXPECT_EQ(first->started, 1);
    // Activating an open page is no new start either.
    EXPECT_EQ(WordFrame(OpenPageByTemplateId(26201, TRUE)), first);
    EXPECT_EQ(first->started, 1);
    EXPECT_EQ(CPageFrameBase::RunFirstPageHook(first), 0);

    // A restarted program starts again with its first page.
    CPageFrameBase::ResetFirstPageHook();
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    PumpPending();
    // A null frame does not use up the hook: the page opened next still gets its start.
    EXPECT_EQ(CPageFrameBase::RunFirstPageHook(nullptr), 0);
    CWordFrame* reopened = WordFrame(OpenNew(&page));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->started, 1);
}

TEST_F(PageDocTest, AUserPageOfATemplateDoesNotStandForItsSystemPage)
{
    CPageFrameBase* user = OpenNew(&page);
    ASSERT_TRUE(user);
    CPageFrameBase* board = OpenPageByTemplateId(26201, TRUE);
    ASSERT_TRUE(board);
    EXPECT_NE(board, user);
    EXPECT_EQ(board->GetPageInfo().m_strName, "动态显示牌");
}

TEST_F(PageDocTest, Level2StocksGoToTheLevel2Page)
{
    auto* level2 = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CWordFrame),
                                           RUNTIME_CLASS(CValueView));
    RegisterTemplateId(30112, level2);
    // Market 0x1101 goes to page 30112 with command 30223 and function 105, but stays on -1 with
    // command 0 and the same function. Market 0x1201 goes there even with command 0, while 0x1301
    // and 0 stay on -1 with command 30223.
    struct Case {
        int market;
        int command;
        int functionCode;
        bool level2;
    } cases[] = {
        {0x1101, 30223, 105, true},  {0x1201, 0, 96, true},   {0x1201, 0, -1, true},
        {0x1101, 0, 105, false},     {0x1301, 30223, 96, false}, {0, 30223, 96, false},
    };
    for (const Case& c : cases) {
        CPageFrameBase* frame = OpenStockPage(c.market, c.command, -1, TRUE, 0, nullptr, c.functionCode);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetPageInfo().GetTemplateId(), c.level2 ? 30112 : -1) << std::hex << c.market;
    }
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    delete level2;
}

// A view class that a later part of the program would bring; only its
// run-time class name matters here.
class CViewQuote : public CView {
    // The macro records the class under its own name, by which the template table finds it in the
    // last test, so renaming the class would change the outcome.
    DECLARE_DYNCREATE(CViewQuote)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CViewQuote, CView)

// A quote board that records the stock it is asked to show.
class CBoardView : public CView, public CQKView {
    DECLARE_DYNCREATE(CBoardView)
public:
    PageStockRecord shown{};
    int changes = 0;
    void OnDraw(CDC*) override {}
    // Keeps a copy of the record, so the test can read it after the call; the record must not be
    // null.
    int ChangeStock(const PageStockRecord* record, int, int, int, int) override
    {
        shown = *record;
        ++changes;
        return 1;
    }
};
IMPLEMENT_DYNCREATE(CBoardView, CView)

TEST(PageTemplates, TheStartPageShowsTheConfiguredQuoteCategory)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    CWinApp& app = App();
    app.m_pDocManager = new CQKDocManager;
    auto* board = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                          RUNTIME_CLASS(CBoardView));
    app.AddDocTemplate(board);
    RegisterTemplateId(26201, board);
    const CString filter = GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg";
    WriteIniString("启动首页", "报价类别", "2100", filter);

    // Reset before the start page opens, so that the 0 expected below shows the hook was already
    // run by OnFileNew.
    CPageFrameBase::ResetFirstPageHook();
    app.m_pDocManager->OnFileNew();
    CPageFrameBase* start = GetActivePageFrame();
    ASSERT_TRUE(start);
    EXPECT_EQ(CPageFrameBase::RunFirstPageHook(start), 0) << "the start page has started the program";
    auto* view = DYNAMIC_DOWNCAST(CBoardView, start->GetActiveView());
    ASSERT_TRUE(view);
    // The setting's text 2100 is expected back as the hexadecimal market 0x2100, in a single
    // ChangeStock call.
    EXPECT_EQ(view->changes, 1);
    EXPECT_EQ(view->shown.m_nPageKind, 130);
    EXPECT_EQ(view->shown.m_nParam, 0x8100);
    EXPECT_EQ(view->shown.m_code.m_wMarket, 0x2100);

    WriteIniString("启动首页", nullptr, nullptr, filter);
    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    PumpPending();
    delete app.m_pDocManager;
    app.m_pDocManager = nullptr;
    ClearTemplateIds();
}

TEST(PageTemplates, TwentyTemplatesAndTheStartPage)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    CWinApp& app = App();
    CQKMultiDocTemplate* analysis = RegisterPageTemplates(app);
    ASSERT_TRUE(analysis);
    EXPECT_TRUE(app.m_pDocManager->IsKindOf(RUNTIME_CLASS(CQKDocManager)));
    int count = 0;
    const PageTypeEntry* types = PageTypeTable(&count);
    ASSERT_EQ(count, 20);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(FindTemplateById(types[i].templateId), nullptr) << types[i].name;
    EXPECT_EQ(FindTemplateById(-1), analysis);
    EXPECT_EQ(analysis->m_pViewClass, RUNTIME_CLASS(CViewQuote)) << "a class the program has is used";
    EXPECT_EQ(FindTemplateById(26201)->m_pViewClass, RUNTIME_CLASS(CPageViewBase)) << "a missing one is replaced";
    EXPECT_EQ(FindTemplateById(26201)->m_pFrameClass, RUNTIME_CLASS(CPageFrameBase));

    CCommandLineInfo info;
    EXPECT_TRUE(ProcessPageShellCommand(app, info));
    CPageFrameBase* start = GetActivePageFrame();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->GetPageInfo().m_strName, "动态显示牌");
    EXPECT_TRUE(start->GetActiveView()->IsKindOf(RUNTIME_CLASS(CPageViewBase)));

    // A page file given by path (a quoted one, as the shell passes it) opens
    // as a split page, whose cells are the program's own.
    const std::string path = std::string(GetPageFolder().GetString()) + "外来页.qte";
    WriteFile(path, "");
    // The argument has the path in quotes and -x behind it; the file is found only if the name is
    // taken from between the quotes and the rest left out.
    CDocument* opened = app.m_pDocManager->OpenDocumentFile(("\"" + path + "\" -x").c_str());
    ASSERT_TRUE(opened);
    CPageFrameBase* split = GetActivePageFrame();
    ASSERT_TRUE(split);
    EXPECT_NE(split, start);
    EXPECT_STREQ(split->GetActiveView()->GetRuntimeClass()->m_lpszClassName, "CQKSplitViewBase");
    EXPECT_EQ(app.m_pDocManager->OpenDocumentFile((path + ".missing").c_str()), nullptr);
    DeleteFileA(path.c_str());

    CPageFrameBase::SetProgramClosing(TRUE);
    CPageFrameBase::CloseAllFrames();
    CPageFrameBase::SetProgramClosing(FALSE);
    PumpPending();
    delete app.m_pDocManager;
    app.m_pDocManager = nullptr;
    ClearTemplateIds();
}

}  // namespace
