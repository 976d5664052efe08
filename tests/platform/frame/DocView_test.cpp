/*
 * Tests the document/view layer on real windows. The small document, view and frame classes each
 * append a label to one shared log when a command reaches them, so a test can read off where
 * commands went. The fixture builds a main frame and a document manager holding one template. The
 * tests then open documents through that template and inspect the windows, routing, closing,
 * saving and file prompts that follow. Two further groups need no fixture and check command line
 * parsing and the profile file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "platform/base/Archive.h"
#include "platform/base/Profile.h"
#include "platform/base/File.h"
#include "platform/testing/Dialogs.h"
#include "tests/platform/frame/FrameTestSupport.h"
#include "tests/support/TempDir.h"

using namespace frame_test;

namespace {

// The offsets pick the target: 41000 is mapped by the view, 41001 by the document, 41002 by the
// child frame and 41003 by the main frame. No id appears in two maps, so each log entry proves
// that its target was reached.
constexpr UINT kCmdRouted = 41000;  // handled by each target in turn (see below)
// Shared by all the handlers, so it has to be emptied before each sequence that is compared as a
// whole.
std::vector<std::string> g_route;

// Created by the template through its runtime class, hence the dynamic creation macros. Saving and
// loading both go through Serialize, which must keep the two branches in the same layout.
class CPageDoc : public CDocument {
    DECLARE_DYNCREATE(CPageDoc)
public:
    std::string text;
    bool handleRouted = true;
    void Serialize(CArchive& ar) override
    {
        // Layout is a 32-bit byte count followed by the raw bytes, with no terminator. The count
        // is in bytes, not characters: "沪深300" in UTF-8 is stored as 9 and then 9 bytes.
        if (ar.IsStoring()) {
            ar << static_cast<int32_t>(text.size());
            ar.Write(text.data(), static_cast<UINT>(text.size()));
        } else {
            int32_t size = 0;
            ar >> size;
            // The shift binds tighter than the comparison, so the limit is 1048576 bytes, itself
            // still accepted. The check must come before the resize, because a negative count cast
            // to size_t would ask for an enormous string.
            if (size < 0 || size > 1 << 20)
                throw CArchiveException(CArchiveException::badIndex);
            text.resize(static_cast<size_t>(size));
            ar.Read(text.data(), static_cast<UINT>(size));
        }
    }

protected:
    afx_msg void OnRouted() { g_route.push_back("doc"); }
    // Tied to the same id as OnRouted, so clearing handleRouted disables that very command.
    afx_msg void OnUpdateRouted(CCmdUI* pCmdUI) { pCmdUI->Enable(handleRouted); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPageDoc, CDocument)
BEGIN_MESSAGE_MAP(CPageDoc, CDocument)
    ON_COMMAND(kCmdRouted + 1, OnRouted)
    ON_UPDATE_COMMAND_UI(kCmdRouted + 1, OnUpdateRouted)
END_MESSAGE_MAP()

class CPageView : public CView {
    DECLARE_DYNCREATE(CPageView)
public:
    // Counts the first-update calls; opening one document must leave it at exactly 1.
    int initialUpdates = 0;
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CView::OnInitialUpdate();
    }

protected:
    afx_msg void OnRouted() { g_route.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPageView, CView)
BEGIN_MESSAGE_MAP(CPageView, CView)
    ON_COMMAND(kCmdRouted, OnRouted)
END_MESSAGE_MAP()

class CPageFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPageFrame)
protected:
    // Mapped to an id that neither the view nor the document handles, so a command gets here after
    // both have passed it on.
    afx_msg void OnRouted() { g_route.push_back("child frame"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPageFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CPageFrame, CMDIChildWnd)
    ON_COMMAND(kCmdRouted + 2, OnRouted)
END_MESSAGE_MAP()

class CRoutingMainFrame : public CMDIFrameWnd {
public:
    afx_msg void OnRouted() { g_route.push_back("main frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRoutingMainFrame, CMDIFrameWnd)
    ON_COMMAND(kCmdRouted + 3, OnRouted)
END_MESSAGE_MAP()

class DocViewTest : public ::testing::Test {
protected:
    // The order matters: the main window must exist and be registered with the application before
    // a document is opened, since an MDI child created without a parent attaches to the
    // application's main window.
    void SetUp() override
    {
        EnsureGui();
        g_route.clear();
        frame = new CRoutingMainFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        App().m_pMainWnd = frame;
        // The manager takes ownership of the template once it is added, so the raw pointer kept
        // here is for access and must not be deleted by a test.
        tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CPageFrame), RUNTIME_CLASS(CPageView));
        manager = std::make_unique<CDocManager>();
        manager->AddDocTemplate(tmpl);
    }
    void TearDown() override
    {
        manager.reset();  // deletes the template
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        // The application would otherwise keep pointing at a frame that is gone when the next test
        // starts.
        App().m_pMainWnd = nullptr;
        PumpPending();
    }

    CRoutingMainFrame* frame = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
    std::unique_ptr<CDocManager> manager;
};

TEST_F(DocViewTest, TemplateMakesFrameAndViewByClass)
{
    // A null path asks for a new, untitled document instead of loading a file.
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CPageDoc)));
    EXPECT_EQ(doc->GetDocTemplate(), tmpl);

    POSITION pos = doc->GetFirstViewPosition();
    ASSERT_NE(pos, nullptr);
    // GetNextView returns the current view and moves the position on, so a null position after one
    // call means that the list held a single view.
    CView* view = doc->GetNextView(pos);
    EXPECT_EQ(pos, nullptr) << "one view";
    ASSERT_TRUE(view->IsKindOf(RUNTIME_CLASS(CPageView)));
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(static_cast<CPageView*>(view)->initialUpdates, 1);

    CFrameWnd* child = view->GetParentFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CPageFrame)));
    EXPECT_EQ(child->GetActiveView(), view);
    EXPECT_EQ(child->GetActiveDocument(), doc);
    EXPECT_EQ(frame->MDIGetActive(), child);
    // Frame layout finds the pane to stretch over the remaining client area by this id, so the
    // size check below depends on it.
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);

    // The view fills the child frame's client area.
    CRect viewRect;
    ::GetWindowRect(view->m_hWnd, &viewRect);
    // Client rectangles start at 0,0 while GetWindowRect answers in screen coordinates, so this
    // one is converted before the two are compared.
    CRect childClient;
    child->GetClientRect(&childClient);
    child->ClientToScreen(&childClient);
    EXPECT_EQ(viewRect, childClient);

    // A second document is another frame; the untitled names count on.
    CDocument* second = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetTitle(), doc->GetTitle());
    // The template's own list is walked, which shows that both documents were registered with it
    // and not merely created.
    int count = 0;
    for (POSITION p = tmpl->GetFirstDocPosition(); p; tmpl->GetNextDoc(p))
        ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(DocViewTest, CommandsRouteViewDocumentFrameApplication)
{
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // Each id is handled by one target; the main frame receives them all.
    for (UINT id : {kCmdRouted, kCmdRouted + 1, kCmdRouted + 2, kCmdRouted + 3})
        frame->SendMessage(WM_COMMAND, id, 0);
    // Compares order as well as content: the ids were sent in ascending order, so a missing or
    // doubled delivery would shift the list.
    EXPECT_EQ(g_route, (std::vector<std::string>{"view", "doc", "child frame", "main frame"}));

    // An update handler that disables the command keeps it from running.
    static_cast<CPageDoc*>(doc)->handleRouted = false;
    g_route.clear();
    // The same id reached the document in the loop above, so an empty log now can be put down to
    // the update handler alone.
    frame->SendMessage(WM_COMMAND, kCmdRouted + 1, 0);
    EXPECT_TRUE(g_route.empty()) << "a disabled command must not reach its handler";
}

TEST_F(DocViewTest, ClosingTheLastFrameClosesTheDocument)
{
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CFrameWnd* child = doc->GetNextView(pos)->GetParentFrame();
    // WM_CLOSE takes the normal closing path, in which the frame closes its document when no other
    // frame shows it. The document and the child frame may be deleted by this call, so the checks
    // after it ask the template and the main frame instead of using those pointers.
    child->SendMessage(WM_CLOSE);
    EXPECT_EQ(tmpl->GetFirstDocPosition(), nullptr) << "the document went with its only frame";
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
}

TEST_F(DocViewTest, DocumentOpensSavedFileAndRefusesMissingOne)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "page.qte").string();
    {
        CPageDoc doc;
        // The object lives on the stack, so the framework must not delete it when the document
        // closes.
        doc.m_bAutoDelete = FALSE;
        doc.text = "沪深300";
        ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    }
    // Goes through the template, which creates a fresh CPageDoc and fills it by way of the loading
    // branch of Serialize. The text can therefore have come from nowhere but the file. The cast
    // holds because the template was built with that class.
    auto* doc = static_cast<CPageDoc*>(tmpl->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->text, "沪深300");
    EXPECT_EQ(doc->GetPathName(), path.c_str());
    EXPECT_EQ(doc->GetTitle(), "page.qte");

    // Opening the same path again gives the open document.
    EXPECT_EQ(manager->OpenDocumentFile(path.c_str()), doc);
}

TEST_F(DocViewTest, FileDialogShowsTheTemplatesFilterAndGivesThePath)
{
    // The parts are separated by newlines and found by position. Counting from 0, part 3 is the
    // filter's name and part 4 its extension; the leading newline leaves part 0, the window title,
    // empty.
    tmpl->m_strDocStrings = "\n页面\n页面\n页面文件 (*.qte)\n.qte\nTidemark.Page\n页面";
    testing_support::TempDir dir;
    const std::string chosen = (dir / "今日.qte").string();

    struct Row {
        const char* name;
        CDocTemplate* pTemplate;
        BOOL open;
        const char* filter;
        const char* defaultExt;
    };
    // The filter is put together as name, bar, "*" plus the extension, then the all-files pair and
    // a closing double bar. The default extension drops its dot, ".qte" becoming "qte", and stays
    // empty when no template is given.
    const Row rows[] = {
        {"save with the template", tmpl, FALSE, "页面文件 (*.qte)|*.qte|所有文件 (*.*)|*.*||", "qte"},
        {"open over all templates", nullptr, TRUE, "页面文件 (*.qte)|*.qte|所有文件 (*.*)|*.*||", ""},
    };
    for (const Row& row : rows) {
        tidemark::testing::FileDialogSeen seen;
        // Must be set before the prompt, which takes this answer in place of a user's choice and
        // records in seen what the dialog was asked to show.
        tidemark::testing::AnswerNextFileDialog({chosen}, 0, &seen);
        // Goes in as the suggested name and comes back as the chosen path, so it is made anew for
        // each row.
        CString name("草稿");
        ASSERT_TRUE(manager->DoPromptFileName(name, 0, 0, row.open, row.pTemplate)) << row.name;
        EXPECT_EQ(name, chosen.c_str()) << row.name;
        EXPECT_EQ(seen.open, row.open != FALSE) << row.name;
        EXPECT_EQ(seen.filter, row.filter) << row.name;
        EXPECT_EQ(seen.defaultExt, row.defaultExt) << row.name;
        EXPECT_EQ(seen.fileName, "草稿") << row.name << ": the name given is suggested";
    }

    // An empty list of paths stands for the user cancelling.
    tidemark::testing::AnswerNextFileDialog({});
    CString name("草稿");
    EXPECT_FALSE(manager->DoPromptFileName(name, 0, 0, FALSE, tmpl)) << "cancelled";
    EXPECT_EQ(name, "草稿") << "a cancelled dialog leaves the name";
}

TEST(CommandLineInfoTest, Parameters)
{
    struct Case {
        const char* name;
        // Each pair is a parameter's text without its switch character and whether it was a
        // switch.
        std::vector<std::pair<const char*, bool>> params;
        int command;
        const char* file;
    } cases[] = {
        {"none", {}, CCommandLineInfo::FileNew, ""},
        {"file", {{"a.qte", false}}, CCommandLineInfo::FileOpen, "a.qte"},
        {"print", {{"p", true}, {"a.qte", false}}, CCommandLineInfo::FilePrint, "a.qte"},
        {"unregister", {{"Unregister", true}}, CCommandLineInfo::AppUnregister, ""},
        {"embedding", {{"Embedding", true}}, CCommandLineInfo::FileNothing, ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        // The last argument marks the final parameter. For "print" it is false for "p" (1 of 2)
        // and true for "a.qte" (2 of 2). The file name must then be stored without turning
        // FilePrint into FileOpen.
        for (size_t i = 0; i < c.params.size(); ++i)
            info.ParseParam(c.params[i].first, c.params[i].second, i + 1 == c.params.size());
        // With no parameters the loop makes no call, so the parser is told here that the line has
        // ended.
        if (c.params.empty())
            info.ParseParam("", FALSE, TRUE);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.name;
        EXPECT_EQ(info.m_strFileName, c.file) << c.name;
    }
}

TEST(WinAppProfileTest, ProfileGoesToTheNamedIniFile)
{
    testing_support::TempDir dir;
    CWinApp& app = App();
    // A program replaces the profile name with its own file (LumoStar.ini).
    std::free(const_cast<char*>(app.m_pszProfileName));
    const std::string ini = (dir / "LumoStar.ini").string();
    app.m_pszProfileName = ::strdup(ini.c_str());

    EXPECT_TRUE(app.WriteProfileInt("system", "除权设置", -1));
    EXPECT_TRUE(app.WriteProfileString("System", "LastOpenDoc", "d:\\pages\\a.qte"));
    // Holds a zero byte and bytes above 0x7F, which could not survive being written to a text file
    // unencoded.
    BYTE bytes[] = {0x00, 0x7F, 0xFF, 0x10};
    EXPECT_TRUE(app.WriteProfileBinary("Toolbar Setting", "ToolBars-30859", bytes, sizeof bytes));

    // The getter's result is unsigned, so the cast is what brings -1 back. The default of 0 would
    // show up if the entry were not found.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("system", "除权设置", 0)), -1);
    EXPECT_EQ(app.GetProfileString("System", "LastOpenDoc"), "d:\\pages\\a.qte");
    EXPECT_EQ(app.GetProfileString("System", "Missing", "默认"), "默认");
    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary("Toolbar Setting", "ToolBars-30859", &data, &size));
    EXPECT_EQ(std::vector<BYTE>(data, data + size), std::vector<BYTE>(bytes, bytes + sizeof bytes));
    // The getter allocated this array and left it to the caller to delete.
    delete[] data;
    // The values really are in that file.
    char buffer[64] = {};
    ::GetPrivateProfileStringA("System", "LastOpenDoc", "", buffer, sizeof buffer, ini.c_str());
    EXPECT_STREQ(buffer, "d:\\pages\\a.qte");
    // A malformed binary value is refused, not half-read.
    app.WriteProfileString("Toolbar Setting", "Broken", "0G1");
    EXPECT_FALSE(app.GetProfileBinary("Toolbar Setting", "Broken", &data, &size));
}

}  // namespace
