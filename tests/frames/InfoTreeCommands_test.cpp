/*
 * Checks how information tree items become menu commands and where their links go. The fixture
 * opens a real page frame of a recording class, writes the two ini files that hold the links, and
 * puts hooks in place of the server request, the stock information page and the message box. A
 * command sent to the frame is turned into an item number, the item is looked up in the ini file,
 * and its link ends in one of the recording vectors. Numbering and link text are tested apart,
 * without a frame.
 */
#include "frames/InfoTreeCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/InfoMenuPage.h"
#include "frames/QKBaseView.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A page frame that keeps the links it is sent.
class CLinkFrame : public CChildFrame {
    // The document template creates the frame from its runtime class, so the class needs dynamic
    // creation.
    DECLARE_DYNCREATE(CLinkFrame)
public:
    struct Sent {
        WPARAM code;
        int kind;
        std::string text;
    };
    std::vector<Sent> sent;
    // The text is copied out because the record belongs to the sender and need not outlast the
    // call. A null record is kept as kind -1 with empty text. The base class is not called, so no
    // link is really opened.
    LRESULT OnCompileDragData(WPARAM code, LPARAM record) override
    {
        const auto* r = reinterpret_cast<const DragDataRecord*>(record);
        sent.push_back({code, r ? r->code : -1, r ? std::string(r->GetText().GetString()) : std::string()});
        return 0;
    }
};
IMPLEMENT_DYNCREATE(CLinkFrame, CChildFrame)

TEST(InfoTreeNumbering, EveryItemHasItsOwnCommand)
{
    // Item numbers run on without a gap while the ids jump over the reserved twelve, 28575 to
    // 28586. Item 60 is 28514 + 60 = 28574, but item 61 is 28514 + 61 + 12 = 28587. The last item
    // is 164; beyond it, or below zero, the command is 0.
    struct Case {
        int item;
        UINT id;
    } cases[] = {{0, 28514}, {60, 28574}, {61, 28587}, {66, 28592}, {164, 28690}, {165, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(InfoTreeCommandOfItem(c.item), c.id) << c.item;
        if (c.id) {
            EXPECT_EQ(InfoTreeItemOfCommand(c.id), c.item) << c.id;
        }
    }
    for (UINT id = INFO_TREE_RESERVED_FIRST; id <= INFO_TREE_RESERVED_LAST; ++id)
        EXPECT_EQ(InfoTreeItemOfCommand(id), -1) << id << " keeps its other meaning";
    EXPECT_EQ(InfoTreeItemOfCommand(28513), -1);
}

TEST(InfoLinks, FieldsKindsAndPlaceholdersAsText)
{
    CStringArray f;
    // Unlike the menu lines, a link keeps its empty fields, so the position of a field can be
    // relied on.
    SplitInfoLink("a;url;;x", f);
    ASSERT_EQ(f.GetSize(), 4);
    EXPECT_EQ(f[2], "");
    // Case does not matter in a kind's name, and an unknown name counts as a plain link.
    EXPECT_EQ(InfoLinkKindCode("URLIE"), kLinkUrlIe);
    EXPECT_EQ(InfoLinkKindCode("urlnotbar"), kLinkUrlNoBar);
    EXPECT_EQ(InfoLinkKindCode("other"), kLinkPlain);
    // The login placeholders match in either case. The second %%USER stays as it is, and so do %d
    // and %n, which shows the link is not passed through a formatting call.
    EXPECT_EQ(FillLinkPlaceholders("http://h/?u=%%user&p=%%PASSWORD&c=%s&again=%%USER&n=%d%n", "张三", "pw", "600000"),
              "http://h/?u=张三&p=pw&c=600000&again=%%USER&n=%d%n")
        << "the first of each login placeholder, every %s, and nothing read as a format";
    EXPECT_EQ(FillLinkPlaceholders("http://h/%s", "", "", ""), "http://h/%s") << "no stock: the %s stays";
    EXPECT_EQ(InfoLinkProgramPath("/opt/quotes/run"), "/opt/quotes/run") << "a path of its own stays";
    EXPECT_EQ(InfoLinkProgramPath("C:\\trade\\run.exe"), "C:\\trade\\run.exe");
    // Only a bare file name is put under the program's folder.
    EXPECT_EQ(InfoLinkProgramPath("run.exe"), GetProgramFolder() + "run.exe");
}

class InfoTreeCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        // The template must open its page before the active frame is asked for; the downcast gives
        // null if some other class of frame is active.
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CLinkFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CLinkFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        const CString tree = GetFolderPath(FOLDER_SETTING) + "InfoTree.ini";
        // 空项 has no value and is not counted, so 上证信息 is item 0 and the number in each 项 name is
        // also its item number. 财务 follows the seventy as item 71.
        std::string text = "[上证信息组]\n空项=\n上证信息=http://a/%s;url\n[个股]\n";
        // Enough items that some lie past the ids the other meanings take.
        for (int i = 1; i <= 70; ++i)
            text += "项" + std::to_string(i) + "=资料" + std::to_string(i) + ";plain\n";
        text += "[网上个股资料]\n财务=http://f/;urlnotBar\n";
        WriteTextFile(tree, text.c_str());
        // Here too the entry without a value is passed over, so 行情站 is the first external link.
        WriteTextFile(GetFolderPath(FOLDER_SETTING) + "LumoStar.ini", "[外部超连接设置]\n空=\n行情站=http://q/;url\n");
        InfoTreeHooks hooks;
        hooks.infoRequest = [this](CQKChildFrame&, const CString& section, const CString& key, const char* file,
                                   uint32_t owner) {
            requests.push_back(std::string(section.GetString()) + "/" + key.GetString() + "/" + file);
            owners.push_back(owner);
        };
        hooks.stockInfoPage = [this](CQKChildFrame&, WPARAM code, DragDataRecord* record) {
            stockPages.push_back({code, record->code, record->GetText().GetString()});
        };
        SetInfoTreeHooks(hooks);
        // Answering at once keeps a test from waiting on a real message box.
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they must go before its members are destroyed; main
        // is declared first and therefore outlives the vectors they fill.
        SetInfoTreeHooks({});
        SetFrameMessageBox(nullptr);
    }
    MainFrameScope main;
    // Not owned here: the frame is a window that lives under the main frame.
    CLinkFrame* frame = nullptr;
    std::vector<std::string> requests;
    std::vector<uint32_t> owners;
    std::vector<CLinkFrame::Sent> stockPages;
    std::vector<std::string> boxes;
};

TEST_F(InfoTreeCommandsTest, TreeItemsAreNumberedAcrossSectionsWithoutEmptyValues)
{
    CString key;
    CString section;
    EXPECT_EQ(LookupTreeItem("InfoTree.ini", 0, &key, &section), "http://a/%s;url");
    EXPECT_EQ(key, "上证信息");
    EXPECT_EQ(LookupTreeItem("InfoTree.ini", 1, &key, &section), "资料1;plain");
    EXPECT_EQ(section, "个股");
    // With -1 for the number, the item is found by its key instead, in whichever section holds it.
    EXPECT_EQ(LookupTreeItem("InfoTree.ini", -1, &key, &section, "财务"), "http://f/;urlnotBar");
    // There are 72 items, 0 to 71; a number past them gives an empty text.
    EXPECT_EQ(LookupTreeItem("InfoTree.ini", 500, &key, &section), "");
}

TEST_F(InfoTreeCommandsTest, CommandsPastTheReservedIdsReachTheirItems)
{
    // Item 61 goes out as 28587. Its value 资料61;plain is no web link, so it becomes a request
    // named by section, key and file.
    frame->SendMessage(WM_COMMAND, InfoTreeCommandOfItem(61), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "个股/项61/InfoTree.ini") << "item 61 asks the server for its file";
    // The answer is addressed to the page: the owner is its window handle cut to 32 bits.
    EXPECT_EQ(owners[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame->m_hWnd)));

    frame->SendMessage(WM_COMMAND, 28575, 0);
    ASSERT_EQ(frame->sent.size(), 1u) << "28575 is the first external link";
    EXPECT_EQ(frame->sent[0].code, 4105u);
    EXPECT_EQ(frame->sent[0].text, "http://q/");

    frame->SendMessage(WM_COMMAND, 28513, 0);
    EXPECT_EQ(requests.size(), 1u) << "the placeholder does nothing";
    EXPECT_FALSE(frame->OnCmdMsg(28496, CN_COMMAND, nullptr, nullptr))
        << "a fixed information command of the main frame is not taken by the page";
}

TEST_F(InfoTreeCommandsTest, WebLinksGoToTheFrameOrTheStockInformationPage)
{
    // The login name is empty here, so the placeholder is replaced with nothing.
    OpenInfoTreeItem(*frame, "http://a/?u=%%USER;urlie", "上证信息组", "x");
    ASSERT_EQ(frame->sent.size(), 1u);
    EXPECT_EQ(frame->sent[0].kind, kLinkUrlIe);
    EXPECT_EQ(frame->sent[0].text, "http://a/?u=");
    // Item 71 is command 28514 + 71 + 12 = 28597, the 财务 entry of the section 网上个股资料. The frame's
    // count stays at one because this link takes the other way.
    frame->SendMessage(WM_COMMAND, InfoTreeCommandOfItem(71), 0);
    ASSERT_EQ(stockPages.size(), 1u) << "the per-stock section's link goes to the information page";
    EXPECT_EQ(stockPages[0].code, 4115u) << "urlnotBar";
    EXPECT_EQ(frame->sent.size(), 1u);
}

TEST_F(InfoTreeCommandsTest, ASelectionNameWithoutAnItemSaysSo)
{
    // Negative numbers stand for fixed names and not for positions. The name behind -71 is in the
    // ini file; the one behind -76 is not, so the user gets a message.
    OnInfoTreeCommand(*frame, -71);
    EXPECT_EQ(frame->sent.size(), 1u) << "上证信息 is found by its key";
    OnInfoTreeCommand(*frame, -76);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "无此信息!");
}

TEST_F(InfoTreeCommandsTest, TextLinksOpenTheTextPageAndAskForTheTextAsTheTextControl)
{
    OpenInfoTreeItem(*frame, "公告正文;txt", "组", "公告");
    ASSERT_EQ(frame->sent.size(), 1u);
    EXPECT_EQ(frame->sent[0].kind, kLinkText);
    ASSERT_EQ(owners.size(), 1u);
    // A plain link's request carries the frame's handle as owner; a text link carries this fixed
    // number, so the reply can be told apart.
    EXPECT_EQ(owners[0], 0x0502u);
}

TEST(OpenFileByType, ARunningProgramIsBroughtForwardNotStartedAgain)
{
    // This process is the program as the process list names it; a path that
    // holds its name finds it (a file that does not exist is never started).
    EXPECT_EQ(OpenFileByType("/nowhere/Tidemark.exe", nullptr, nullptr, nullptr), 33);
    EXPECT_NE(OpenFileByType("/nowhere/Tidemark.exe.d/tool", nullptr, nullptr, nullptr), 33)
        << "a running program's name inside a folder's name is another program";
    // The result 0 means that nothing was opened, against 33 for the running program above.
    EXPECT_EQ(OpenFileByType(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(OpenFileByType("feed.dll", nullptr, nullptr, "1"), 0) << "a data library needs its parameters";
}

}  // namespace
