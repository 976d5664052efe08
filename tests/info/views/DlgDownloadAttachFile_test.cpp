// The attachment download dialog against the loopback quote server: the
// request goes out over the dialog's own connection, the 0x0507 answer's
// data land in a temporary file with the attachment's extension, and bad
// answers are dropped without touching anything.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/CommSiteConfig.h"
#include "core/RunLog.h"
#include "info/InfoAttachmentFile.h"
#include "info/InfoRequests.h"
#include "info/views/DlgDownloadAttachFile.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Registry.h"
#include "platform/base/TextEncoding.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// Binary mode keeps the line ends as written, so texts compare byte for byte. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Registers a program class for the extension with an "open" verb whose command is the text.
void RegisterViewer(const char* extension, const char* programClass, const char* verb, const char* command)
{
    // A null value name writes the key's default value, and the size counts the terminating zero.
    // A failed assertion in here ends just this lambda, not the test.
    auto setDefault = [](const CString& path, const char* text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
        RegCloseKey(key);
    };
    // The lookup takes two steps: the extension's default value names the class, and the class
    // holds the command. For .txt that is txtfile, then txtfile\shell\Open\command.
    setDefault(extension, programClass);
    setDefault(CString(programClass) + "\\shell\\" + verb + "\\command", command);
}

// Each test runs against its own server process and folders. The dialog is given the address of
// the fixture's pointer and sets it to null when it ends, so the tests watch that pointer to learn
// that it closed.
class AttachmentDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        // Attachments are written to the temporary folder: one of the test's own.
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        // No substitute transport may be left in place, since these tests need a real loopback
        // connection.
        CCommChannel::SetTransportFactory(nullptr);
        DeleteFileA(GetCommunicationIniPath());
        // Registry entries outlive a test. A .txt viewer left by another test would make the
        // dialog fetch at once where the user is meant to press the button.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ".txt");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "txtfile");
        serverRoot.write("attach/20240506公告.txt", kText);
        // The server has to run before the site record is filled in, because the port is known
        // only from the started process.
        ASSERT_TRUE(server.Start({"--root", serverRoot.str(), "--quiet"}));
        SiteRecord site{};
        site.SetSiteName("行情");
        site.SetAddress("127.0.0.1");
        site.m_wPort = server.Port();
        std::strcpy(site.m_szUserId, "tester");
        ASSERT_TRUE(WriteSiteRecord("行情", &site, nullptr));
        ASSERT_TRUE(WriteCurrentSite("行情", 1, nullptr));
    }

    void TearDown() override
    {
        // A test may have ended the dialog already, so the pointer is checked before the cancel is
        // sent.
        if (dialog)
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        // The wait matters beyond the check: a dialog that outlived the fixture would later write
        // through the address of a destroyed member.
        EXPECT_TRUE(comm_test::PumpUntil([&] { return dialog == nullptr; })) << "closing ends the dialog";
        ::unsetenv("TMPDIR");
    }

    // The texts of the attachment files written to the temporary folder.
    std::vector<std::string> Written(const char* extension)
    {
        // A folder is listed in no fixed order, so comparing the result with a list is reliable
        // for at most one file, which is how the tests use it.
        std::vector<std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
            if (entry.path().extension() == extension)
                texts.push_back(ReadFile(entry.path().string().c_str()));
        return texts;
    }

    std::string ItemText(int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text.GetString();
    }

    // What the browser does for an attachment: a 0x0507 request for the
    // server's file, owned by a new dialog, which it then shows.
    void Open(const char* serverName, const char* displayName)
    {
        dialog = new CDlgDownloadAttachFile(nullptr, &dialog);
        // The request is zeroed first, so fields not set below go out as 0.
        std::vector<uint8_t> request(kInfoRequestSize, 0);
        const uint16_t type = 0x0507;
        // The owner key travels at offset 4 and comes back in the answer, where the dialog uses it
        // to tell its own answer from another's. It must therefore come from this very dialog.
        const uint32_t owner = dialog->OwnerKey();
        std::memcpy(request.data(), &type, 2);
        std::memcpy(request.data() + 4, &owner, 4);
        CopyToGbkField(reinterpret_cast<char*>(request.data() + kInfoRequestPath), 192, serverName, false);
        dialog->SetCaptionTexts("下载附件", "附件名称");
        // The display name is separate from the server's file name in the request. The request
        // buffer is moved into the dialog and must not be used here afterwards.
        dialog->SetRequest(displayName, std::move(request));
        ASSERT_TRUE(dialog->CreateModeless());
    }

    // Polling lambdas call this while messages are pumped, so it must cope with a dialog that has
    // closed in between and then answers false.
    bool Enabled(int id) { return dialog && ::IsWindowEnabled(dialog->GetDlgItem(id)->GetSafeHwnd()); }

    // Chinese text and a CR LF at the end would show any conversion on the way from the server to
    // the file.
    static constexpr const char* kText = "2024年年度报告摘要\r\n";
    testing_support::TempDir temp;
    testing_support::TempDir serverRoot;
    // Members are destroyed in reverse order, so declaring the server after its root folder means
    // the folder outlives it.
    comm_test::LoopbackProcess server;
    CDlgDownloadAttachFile* dialog = nullptr;
};

TEST_F(AttachmentDialogTest, WithAViewerTheAttachmentIsFetchedAtOnceAndOpenedFromATemporaryFile)
{
    // The viewer has to be registered before the dialog opens. The test checks the written file,
    // not that a viewer ran.
    RegisterViewer(".txt", "txtfile", "Open", "viewer \"%1\"");
    Open("20240506公告.txt", "公告.txt");
    EXPECT_EQ(ItemText(IDC_ATTACH_DETECTION), "已经检测到相应软件,您可以直接下载阅读此文件.");
    // No button is pressed: with a viewer present the dialog connects, asks, writes the file and
    // closes by itself.
    ASSERT_TRUE(comm_test::PumpUntil([&] { return dialog == nullptr; }, 20s)) << "no answer closed the dialog";
    EXPECT_EQ(Written(".txt"), std::vector<std::string>{kText});
}

TEST_F(AttachmentDialogTest, WithoutAViewerTheUserDownloadsAndOpensTheKeptData)
{
    Open("20240506公告.txt", "公告.txt");
    EXPECT_EQ(ItemText(IDC_ATTACH_DETECTION), "未安装相应的软件,请到相关网站下载并安装.");
    // The download button becomes usable once the connection stands, so the press has to wait for
    // it.
    ASSERT_TRUE(comm_test::PumpUntil([&] { return Enabled(IDOK); }, 20s)) << "no connection";
    EXPECT_TRUE(dialog->ReceivedData().empty()) << "nothing is asked before 下载";
    // With automatic opening on, the arriving data would be opened and the dialog closed, and the
    // kept data could not be looked at.
    dialog->CheckDlgButton(IDC_ATTACH_AUTO_OPEN, BST_UNCHECKED);
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(comm_test::PumpUntil([&] { return dialog && !dialog->ReceivedData().empty(); }, 20s));
    EXPECT_EQ(std::string(dialog->ReceivedData().begin(), dialog->ReceivedData().end()), kText);
    EXPECT_TRUE(Enabled(IDC_ATTACH_OPEN));

    EXPECT_TRUE(Written(".txt").empty()) << "nothing is written before 打开";
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ATTACH_OPEN, BN_CLICKED), 0);
    // The message is handled before SendMessage returns, so the pointer is null at once and no
    // pumping is needed.
    EXPECT_EQ(dialog, nullptr) << "打开 closes the dialog";
    EXPECT_EQ(Written(".txt"), std::vector<std::string>{kText});
}

// Answers as the channel hands them over: the dialog keeps waiting after a
// bad one and opens nothing.
TEST_F(AttachmentDialogTest, BadAnswersAreDroppedAndNothingIsWritten)
{
    // The server has no such file and no viewer is registered, so the dialog asks for nothing
    // itself and the packets made below are all it gets.
    Open("missing.txt", "公告.txt");
    // The announced size and the number of bytes carried are separate arguments, so an answer can
    // claim more than it holds.
    auto answer = [&](uint16_t type, uint32_t owner, uint32_t size, size_t bytes) {
        std::vector<uint8_t> packet(kInfoAnswerData + bytes, 'x');
        std::memcpy(packet.data(), &type, 2);
        std::memcpy(packet.data() + 4, &owner, 4);
        std::memcpy(packet.data() + kInfoAnswerLength, &size, 4);
        return packet;
    };
    // The packet is taken by value and must live until OnChannelEvent returns. The call is direct,
    // so its effect can be checked at once without pumping.
    auto deliver = [&](std::vector<uint8_t> packet) {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = packet.data();
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
        dialog->OnChannelEvent(0, &event);
    };
    const uint32_t owner = dialog->OwnerKey();
    // Type and owner are right and sit in the first 8 bytes, so this packet can be refused for its
    // size alone.
    std::vector<uint8_t> cut = answer(0x0507, owner, 0, 0);
    cut.resize(100);
    // The length near 4 GB is there for sums that wrap: in 32 bits 0xFFFFFFF0 + 16 is 0, so a
    // check that adds an offset to the length could take it for a small one. The length 5 with 4
    // bytes is the nearest miss.
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"another owner's answer", answer(0x0507, owner + 1, 4, 4)},
        {"a length past the bytes received", answer(0x0507, owner, 5, 4)},
        {"a length near 4 GB", answer(0x0507, owner, 0xFFFFFFF0u, 16)},
        {"cut before its length", cut},
    };
    // Automatic opening is off so that the good answer at the end stays in the dialog, where its
    // size can be read.
    dialog->CheckDlgButton(IDC_ATTACH_AUTO_OPEN, BST_UNCHECKED);
    for (Case& c : cases) {
        deliver(c.packet);
        // This one has to assert, since the lines after it use the pointer.
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_TRUE(dialog->ReceivedData().empty()) << c.what;
        EXPECT_TRUE(dialog->OpenedPath().IsEmpty()) << c.what;
        EXPECT_FALSE(Enabled(IDC_ATTACH_OPEN)) << c.what;
    }
    EXPECT_TRUE(Written(".txt").empty());
    // A whole one is taken; one of another type ends the dialog.
    deliver(answer(0x0507, owner, 3, 3));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ReceivedData().size(), 3u);
    // The owner is right and the type is not, which is treated differently from the bad answers
    // above: the dialog closes.
    deliver(answer(0x0503, owner, 0, 0));
    EXPECT_TRUE(comm_test::PumpUntil([&] { return dialog == nullptr; }));
}

TEST(AttachmentFile, TheExtensionIsTakenOnlyWhenItKeepsTheFileInItsFolder)
{
    // The extension runs from the last dot and keeps its case. In "a.b/../../x" that leaves "./x",
    // which holds a separator and is refused. A bare dot, a blank inside and the ten letters of
    // "toolongext" give an empty extension too.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"公告.txt", ".txt"},          {"report.2024.PDF", ".PDF"}, {".doc", ".doc"},
        {"noextension", ""},          {"a.b/../../x", ""},         {"a.\\..\\x", ""},
        {"a.toolongext", ""},         {"a.", ""},                  {"a.t t", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttachmentExtension(c.name), CString(c.extension)) << c.name;

    testing_support::TempDir temp;
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    CString path;
    // A refusal shows in two ways, an empty result and a path left empty, so a caller can test
    // either.
    EXPECT_TRUE(OpenInfoAttachment(path, "x", 1, "/../x").IsEmpty());
    EXPECT_TRUE(path.IsEmpty());
    // A type the desktop would run is neither written nor opened.
    for (const char* program : {".desktop", ".SH", ".jar", ".ps1", ".x86_64", ".so", ""}) {
        // ".SH" shows that letter case does not get a program type past the check, and the empty
        // string shows that an attachment without an extension is refused as well.
        EXPECT_TRUE(OpenInfoAttachment(path, "x", 1, program).IsEmpty()) << program;
        EXPECT_TRUE(path.IsEmpty()) << program;
    }
    // Refused calls must leave nothing at all behind, not even an empty file that held a name.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    ASSERT_FALSE(OpenInfoAttachment(path, "abc", 3, ".txt").IsEmpty());
    EXPECT_EQ(path.Right(4), CString(".txt"));
    EXPECT_EQ(ReadFile(path), "abc");
    EXPECT_EQ(std::filesystem::path(ToNativePath(path.GetString())).parent_path(), temp.path());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1)
        << "only the attachment stays, not the name's reservation";
    // The clean-up knows the files by what this run wrote, so the test needs no path here.
    RemoveTemporaryInfoFiles();
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the opened attachment outlives the program";
    ::unsetenv("TMPDIR");
}

TEST(AttachmentFile, ServicePagesNeverReplaceAFileOfTheFolderAndGoAtTheEnd)
{
    testing_support::TempDir folder;
    // A page of an earlier run, and one of the user's.
    folder.write("1.htm", "earlier");
    // This name has the same prefix and extension as the pages written below, so a careless choice
    // of name could hit it.
    folder.write("zx0001.tmp.htm", "kept");
    const CString at = (folder.str()).c_str();
    // Two calls with the same arguments must give two files, so the second page cannot overwrite
    // the first while that one is still shown.
    const CString first = WriteTemporaryInfoPage(at, "zx", ".htm", "one", 3);
    const CString second = WriteTemporaryInfoPage(at, "zx", ".htm", "two", 3);
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), "one");
    EXPECT_EQ(ReadFile(second), "two");
    EXPECT_TRUE(WriteTemporaryInfoPage(at, "zx", ".h/../x", "x", 1).IsEmpty()) << "an extension that leaves the folder";
    RemoveTemporaryInfoFiles();
    // The clean-up removes the two pages of this run and leaves both older files, although they
    // lie in the same folder and share the extension.
    EXPECT_FALSE(std::filesystem::exists(ToNativePath(first.GetString())));
    EXPECT_FALSE(std::filesystem::exists(ToNativePath(second.GetString())));
    EXPECT_EQ(ReadFile((folder.str() + "1.htm").c_str()), "earlier");
    EXPECT_EQ(ReadFile((folder.str() + "zx0001.tmp.htm").c_str()), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "the pages' reservations stay";
}

TEST(AttachmentViewer, AnOpenVerbNeedsACommand)
{
    info_test::EnsureGui();
    // These entries stay in the registry after the test, so it uses made-up extensions that cannot
    // disturb the .txt tests.
    RegisterViewer(".abc", "abcfile", "OpenWith", "viewer");
    RegisterViewer(".abd", "abdfile", "edit", "editor");
    RegisterViewer(".abe", "abefile", "open", "v");
    // The verb need not be exactly "open": "OpenWith" counts because it contains the word, in
    // whatever case.
    EXPECT_EQ(HasOpenVerbForExtension("a.abc"), 1);
    EXPECT_EQ(HasOpenVerbForExtension("a.abd"), 0) << "no verb holds open";
    EXPECT_EQ(HasOpenVerbForExtension("a.abe"), 0) << "a one-character command";
    EXPECT_EQ(HasOpenVerbForExtension("a.none"), 0);
    EXPECT_EQ(HasOpenVerbForExtension("noextension"), 0);
    EXPECT_EQ(HasOpenVerbForExtension(""), 0);
}

}  // namespace

TEST(AttachmentFile, AFileLinkNamesItsAddressNameAndAKindOfFile)
{
    // A link reads address, marker, name and a digit for the kind, parted by &. The first row ends
    // in 7&2, so the name is 7 and the kind 2 gives .PDF. The marker matches in either case and
    // anything after the digit is ignored. An unknown digit, an empty name, no digit or no address
    // makes it no file link.
    const struct {
        const char* link;
        const char* address;  // nullptr: not a file link
        const char* name;
        const char* extension;
    } cases[] = {
        {"http://h/r.aspx?wjs=7&QUENLORQKURL&7&2", "http://h/r.aspx?wjs=7", "7", ".PDF"},
        {"http://h/a&quenlorqkurl&b&0&more", "http://h/a", "b", ".TXT"},
        {"http://h/a&QUENLORQKURL&b&4", "http://h/a", "b", ".XLS"},
        {"http://h/a&QUENLORQKURL&b&5", nullptr, "", ""},
        {"http://h/a&QUENLORQKURL&b&", nullptr, "", ""},
        {"http://h/a&QUENLORQKURL&&1", nullptr, "", ""},
        {"http://h/a&QUENLORQKURL&b", nullptr, "", ""},
        {"QUENLORQKURL&b&1", nullptr, "", ""},
    };
    for (const auto& c : cases) {
        CString address, name, extension;
        const BOOL taken = CDlgDownloadAttachFile::ParseFileLink(c.link, &address, &name, &extension);
        EXPECT_EQ(taken != FALSE, c.address != nullptr) << c.link;
        // The expected address is null for a refused link, so the comparisons below must be
        // skipped; they would also read outputs that a refusal need not fill.
        if (!taken || !c.address)
            continue;
        EXPECT_EQ(address, CString(c.address)) << c.link;
        EXPECT_EQ(name, CString(c.name)) << c.link;
        EXPECT_EQ(extension, CString(c.extension)) << c.link;
    }
}
