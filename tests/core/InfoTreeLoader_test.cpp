/*
 * Feeds hand-built server answers to the information tree distributor and reads back the ini files
 * it writes. DistributeInfoTree is called directly for the routing rules, while
 * StartInfoTreeLoader is run with a real window that waits for its closing message. The fixture
 * deletes the ini files and replaces the link callbacks before a test, and the callbacks record
 * into globals. The files lie in the shared setting folder, so tests that run at the same time on
 * one data root would disturb each other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/FolderTable.h"
#include "core/InfoTreeLoader.h"
#include "core/IniAccess.h"
#include "core/QuoteUtilities.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/Window.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an answer with a 24-byte header: the kind at offset 0, the status at 16, the body length
// at 20, and the body from 24 on. For "[a]\r\nk=v\r\n" the length is 10 and the answer has 34
// bytes.
Bytes InfoAnswer(uint16_t kind, const std::string& utf8Body, int16_t status = 0)
{
    // Converted before anything is measured, since a Chinese character takes three bytes in UTF-8
    // but two in GBK and the length field counts GBK bytes.
    std::string body = Utf8ToGbk(utf8Body);
    Bytes a(24 + body.size(), 0);
    std::memcpy(a.data(), &kind, 2);
    std::memcpy(a.data() + 16, &status, 2);
    int32_t length = static_cast<int32_t>(body.size());
    std::memcpy(a.data() + 20, &length, 4);
    std::memcpy(a.data() + 24, body.data(), body.size());
    return a;
}

CString Settings(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

struct ServerCall {
    int channel;
    std::string name, host;
    int port;
    std::string part3, part4;
};
// The link callbacks below write to these. They outlive a fixture object, so SetUp has to clear
// them.
std::vector<ServerCall> g_servers;
std::vector<std::pair<int, std::string>> g_current;
int g_resets = 0;
std::vector<std::string> g_providers;

class InfoTreeLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Files left by an earlier test would satisfy or spoil the checks for presence, absence
        // and replaced sections.
        for (const char* name : {"InfoTree.ini", "infopath.ini", "baseinfotree.ini", "secrettree.ini",
                                 "serversetting.ini", "LumoStar.ini"})
            DeleteFileA(Settings(name));
        g_servers.clear();
        g_current.clear();
        g_resets = 0;
        g_providers.clear();
        InfoTreeLinks links;
        links.setCurrentInfoProvider = [](const char* name, BOOL) { g_providers.push_back(name); };
        links.resetServerLists = [] { ++g_resets; };
        links.writeServer = [](int channel, const char* name, const char* host, int port, const char* p3,
                               const char* p4) { g_servers.push_back({channel, name, host, port, p3, p4}); };
        links.setCurrentServer = [](int channel, const char* name) { g_current.emplace_back(channel, name); };
        // The links in force are saved before they are replaced, so that TearDown can put them
        // back.
        saved = GetInfoTreeLinks();
        SetInfoTreeLinks(links);
    }
    void TearDown() override
    {
        SetInfoTreeLinks(saved);
        // The market filter belongs to the process, and a rights test would otherwise hide markets
        // from later tests.
        ClearFilteredMarketNumbers();
    }
    // The output arguments default to null, so a test names just those it checks.
    int Distribute(const Bytes& a, CString* home = nullptr, CStringArray* express = nullptr,
                   CStringArray* group = nullptr, int32_t* cls = nullptr)
    {
        return DistributeInfoTree(a.data(), static_cast<int>(a.size()), home, express, group, cls);
    }
    InfoTreeLinks saved;
};

TEST_F(InfoTreeLoaderTest, ErrorAnswerWritesNothing)
{
    // A status of -1 marks an error answer, which must return 0 before any file is touched. A null
    // answer gives the same result.
    EXPECT_EQ(Distribute(InfoAnswer(258, "[a]\r\nk=v\r\n", -1)), 0);
    EXPECT_FALSE(PathFileExistsA(Settings("InfoTree.ini")));
    EXPECT_EQ(DistributeInfoTree(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Distribute(InfoAnswer(258, "")), 1) << "an empty body is no error";
}

TEST_F(InfoTreeLoaderTest, InformationTreeIsSplitIntoItsFiles)
{
    // The section name decides the target: links go to the profile, path sections to infopath.ini
    // without their prefix, live comments to serversetting.ini, and the rest to InfoTree.ini. The
    // blank in "[ 个股资讯]" is trimmed before the name is used.
    std::string body =
        "[首页超文本]\r\n首页超文本=http://home\r\n"
        "[外部超连接设置]\r\n链接一=http://a\r\n"
        "[资讯路径-F10]\r\n公司概况=F10\\gsgk\r\n"
        "[实时解盘]\r\n7=名家点评;x\r\n"
        "[标题按钮]\r\nb=1\r\n"
        "[ 个股资讯]\r\n公告=1\r\n空=\r\n";
    // An older link in the same section shows that the section is replaced and not merged.
    WriteIniString("外部超连接设置", "旧链接", "http://old", Settings("LumoStar.ini"));
    CString home;
    ASSERT_EQ(Distribute(InfoAnswer(258, body), &home), 1);
    EXPECT_EQ(home, "http://home");
    EXPECT_EQ(g_providers, std::vector<std::string>{""}) << "the provider is cleared for a new tree";
    CString profile = Settings("LumoStar.ini");
    EXPECT_EQ(ReadIniStringOr("首页超文本", "首页超文本", "", profile), "http://home");
    EXPECT_EQ(ReadIniStringOr("外部超连接设置", "链接一", "", profile), "http://a");
    EXPECT_EQ(ReadIniStringOr("外部超连接设置", "旧链接", "", profile), "") << "the section is replaced";
    EXPECT_EQ(ReadIniStringOr("F10", "公司概况", "", Settings("infopath.ini")), "F10\\gsgk");
    // The kind of the answer is appended to this section name, so kinds 258 and 259 can share one
    // file without mixing their entries.
    EXPECT_EQ(ReadIniStringOr("实时解盘-258", "7", "", Settings("serversetting.ini")), "名家点评;x");
    EXPECT_EQ(ReadIniStringOr("个股资讯", "公告", "", Settings("InfoTree.ini")), "1");
    CStringArray keys;
    ReadIniSectionKeys("个股资讯", keys, Settings("InfoTree.ini"));
    EXPECT_EQ(keys.GetSize(), 1) << "empty values are not written";
    // This section held a nonempty value, so finding no keys means that the section itself is kept
    // out of the tree file.
    ReadIniSectionKeys("标题按钮", keys, Settings("InfoTree.ini"));
    EXPECT_EQ(keys.GetSize(), 0);
}

// Each section is copied whole: every key with a value, as the reader gives
// it, in the answer's order; the first of two spellings of a key wins.
TEST_F(InfoTreeLoaderTest, SectionsAreCopiedWholeWithTheValuesAsRead)
{
    // Eight lines leave four keys. Matching quotes are removed and blanks around key and value
    // trimmed; the two empty values, the second spelling "dup" and the comment line are dropped.
    std::string body = "[资讯]\r\n引号=\"带 引号\"\r\n单引号='x'\r\n空引号=\"\"\r\n空=\r\n 空格 =  值  \r\n"
                       "Dup=first\r\ndup=second\r\n; 注释=no\r\n[大]\r\n";
    // These key lines come to 36,780 bytes with their line ends, so a copy through a smaller fixed
    // buffer would lose keys at the end.
    for (int i = 0; i < 3000; ++i)
        body += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    ASSERT_EQ(Distribute(InfoAnswer(258, body)), 1);

    const CString tree = Settings("InfoTree.ini");
    CStringArray keys;
    ReadIniSectionKeys("资讯", keys, tree);
    ASSERT_EQ(keys.GetSize(), 4);
    const char* expected[][2] = {{"引号", "带 引号"}, {"单引号", "x"}, {"空格", "值"}, {"Dup", "first"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keys[i], expected[i][0]);
        EXPECT_EQ(ReadIniStringOr("资讯", expected[i][0], "", tree), expected[i][1]);
    }

    ReadIniSectionKeys("大", keys, tree);
    ASSERT_EQ(keys.GetSize(), 3000);
    // Reads every seventh key to keep the run short; the count above already covers the total.
    for (int i = 0; i < 3000; i += 7) {
        EXPECT_EQ(keys[i], ("k" + std::to_string(i)).c_str());
        EXPECT_EQ(ReadIniStringOr("大", keys[i], "", tree), ("v" + std::to_string(i)).c_str());
    }
}

TEST_F(InfoTreeLoaderTest, SectionsThatMeetInOneNameAreMerged)
{
    // Both path sections become section "X": the later one adds its keys and
    // replaces the values of keys it names again.
    ASSERT_EQ(Distribute(InfoAnswer(258, "[资讯路径-X]\r\na=1\r\nB=2\r\n[资讯路径- x]\r\nb=3\r\nc=4\r\n"
                                         "[资讯路径-空]\r\nk=\r\n")),
              1);
    const CString paths = Settings("infopath.ini");
    CStringArray names;
    // A null section name asks for the names of the sections instead of the keys of one.
    ReadIniSectionKeys(nullptr, names, paths);
    ASSERT_EQ(names.GetSize(), 1) << "a section without values is not made";
    EXPECT_EQ(names[0], "X");
    CStringArray values;
    ReadIniSectionEntries("X", values, paths);
    ASSERT_EQ(values.GetSize(), 3);
    // The merged order is a, B, c. The later b=3 matches B without regard to case and changes its
    // value in place, so 3 stands second.
    EXPECT_EQ(values[0], "1");
    EXPECT_EQ(values[1], "3");
    EXPECT_EQ(values[2], "4");
    EXPECT_FALSE(PathFileExistsA(Settings("InfoTree.ini"))) << "no tree section, no tree file";
}

TEST_F(InfoTreeLoaderTest, BaseTreeGoesToItsOwnFiles)
{
    // Kind 259 uses the same section rules with other targets: the tree goes to baseinfotree.ini
    // and the paths to secrettree.ini.
    ASSERT_EQ(Distribute(InfoAnswer(259, "[实时解盘]\r\n8=快评\r\n[树]\r\nk=v\r\n[资讯路径-X]\r\np=q\r\n")), 1);
    EXPECT_EQ(ReadIniStringOr("树", "k", "", Settings("baseinfotree.ini")), "v");
    EXPECT_EQ(ReadIniStringOr("X", "p", "", Settings("secrettree.ini")), "q");
    EXPECT_EQ(ReadIniStringOr("实时解盘-259", "8", "", Settings("serversetting.ini")), "快评");
    EXPECT_FALSE(PathFileExistsA(Settings("InfoTree.ini")));
    // Unlike kind 258, the base tree leaves the current information provider alone.
    EXPECT_TRUE(g_providers.empty());
}

TEST_F(InfoTreeLoaderTest, NewTreeDropsAStalePathFileEvenWithoutTreeFile)
{
    // Only the path file is left from an earlier tree.
    WriteIniString("旧路径", "k", "old", Settings("infopath.ini"));
    // Makes sure the starting state is the intended one; with a tree file present, the clean-up
    // could be tied to that file and the test would not notice.
    ASSERT_FALSE(PathFileExistsA(Settings("InfoTree.ini")));
    ASSERT_EQ(Distribute(InfoAnswer(258, "[资讯路径-新]\r\np=q\r\n")), 1);
    EXPECT_EQ(ReadIniStringOr("新", "p", "", Settings("infopath.ini")), "q");
    EXPECT_EQ(ReadIniStringOr("旧路径", "k", "", Settings("infopath.ini")), "") << "stale sections are gone";
}

TEST_F(InfoTreeLoaderTest, UserRightsFillTheFilterAndTheLists)
{
    CStringArray express, group;
    int32_t cls = 0;
    // Fields are separated by "|" and items by ";". Markets are read as hexadecimal with a blank
    // allowed in front, so "1101; 1201" filters 0x1101 and 0x1201. The class keeps only its first
    // number, 7 of "7;9", and a field without "=" is skipped.
    ASSERT_EQ(Distribute(InfoAnswer(258, "[用户权限]\r\n限制查看=market=1101; 1201|express=A;B|group=G|class=7;9|bad\r\n"),
                         nullptr, &express, &group, &cls),
              1);
    EXPECT_TRUE(IsFilteredMarketType(0x1101));
    EXPECT_TRUE(IsFilteredMarketType(0x1201));
    EXPECT_FALSE(IsFilteredMarketType(0x1102));
    ASSERT_EQ(express.GetSize(), 2);
    EXPECT_EQ(express[1], "B");
    ASSERT_EQ(group.GetSize(), 1);
    EXPECT_EQ(cls, 7);
}

TEST_F(InfoTreeLoaderTest, ServerListsGoToTheSiteConfiguration)
{
    // The word before the dash picks the channel: 行情 gives 1 and 期货 gives 2. Four lines yield two
    // servers, because a name without a dash and an address without a port are passed over.
    ASSERT_EQ(Distribute(InfoAnswer(258, "[行情服务器地址]\r\n行情-主站=1.2.3.4:8001,1,u,p\r\n行情主站=5.6.7.8:1,1\r\n"
                                         "期货-备用=9.9.9.9:7000,0\r\n港股-无端口=1.1.1.1\r\n")),
              1);
    ASSERT_EQ(g_servers.size(), 2u);
    EXPECT_EQ(g_servers[0].channel, 1);
    EXPECT_EQ(g_servers[0].name, "行情-主站");
    EXPECT_EQ(g_servers[0].host, "1.2.3.4");
    EXPECT_EQ(g_servers[0].port, 8001);
    // The third and fourth parts of the value are handed on as they are.
    EXPECT_EQ(g_servers[0].part3, "u");
    EXPECT_EQ(g_servers[0].part4, "p");
    EXPECT_EQ(g_servers[1].channel, 2);
    ASSERT_EQ(g_current.size(), 1u) << "only a nonzero second part makes the current server";
    EXPECT_EQ(g_current[0], (std::pair<int, std::string>{1, "行情-主站"}));
    EXPECT_EQ(g_resets, 0);

    // This key is a switch and not a server: it makes the loader reset the server lists.
    Distribute(InfoAnswer(258, "[行情服务器地址]\r\n行情-客户端所有地址和服务器同步=1\r\n"));
    EXPECT_EQ(g_resets, 1);
}

// A hidden window that counts the loader's closing messages. The counter and the last wParam are
// static because the window procedure has no object to work on, so only one such window should be
// in use at a time. It must be created and pumped on the same thread, since a window's messages
// are delivered to the thread that made it.
class NotifyWindow {
public:
    NotifyWindow()
    {
        AfxWinInit();
        // The static initializer runs once per process; registering the same class name a second
        // time would fail.
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m == kMessage) {
                    ++notices;
                    lastWParam = w;
                    return 1;
                }
                return ::DefWindowProcA(h, m, w, l);
            };
            wc.lpszClassName = "InfoTreeNotify";
            return ::RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        hwnd = ::CreateWindowExA(0, "InfoTreeNotify", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Drops notices counted for an earlier window, so WaitForNotice cannot return at once on
        // an old one.
        notices = 0;
    }
    ~NotifyWindow() { ::DestroyWindow(hwnd); }
    // Handles messages until the notice came, for at most ten seconds.
    bool WaitForNotice()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        MSG msg;
        // The time limit turns a notice that does not come into a failed test instead of a hang.
        // PeekMessage does not block, so the loop checks the clock again after emptying the queue.
        while (notices == 0 && std::chrono::steady_clock::now() < deadline) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            std::this_thread::yield();
        }
        return notices > 0;
    }
    static constexpr UINT kMessage = WM_USER + 300;
    static inline int notices = 0;
    static inline WPARAM lastWParam = 0;
    HWND hwnd = nullptr;
};

TEST_F(InfoTreeLoaderTest, LoaderCopiesTheAnswerWritesAndNotifies)
{
    NotifyWindow window;
    Bytes answer = InfoAnswer(258, "[网上个股资料-1]\r\n年报=1\r\n季报=2\r\n[其他]\r\nk=v\r\n");
    InfoTreeLoadParams params;
    params.m_pAnswer = answer.data();
    params.m_nAnswerLength = static_cast<int32_t>(answer.size());
    params.m_hNotifyWnd = window.hwnd;
    params.m_nNotifyMessage = NotifyWindow::kMessage;
    // By the time this returns, the state is 2 and the answer has been copied.
    StartInfoTreeLoader(&params);
    EXPECT_EQ(params.m_nState.load(), 2);
    // Wiping the buffer would show a loader that still reads from it, because the kind and the
    // body would then be zero.
    std::fill(answer.begin(), answer.end(), 0);  // the starter may reuse its answer now
    ASSERT_TRUE(window.WaitForNotice());
    // The wParam carries the message number plus 112, which lets the receiver tell this notice
    // from others.
    EXPECT_EQ(NotifyWindow::lastWParam, NotifyWindow::kMessage + 112);

    // Only the section 网上个股资料-1 is listed; 其他 is in the same file but does not count.
    CStringArray sections;
    EXPECT_EQ(ListWebStockInfoSections(sections), 1);
    // An empty section name must add no keys, so the total stays at the two of the real section.
    sections.Add("");
    CStringArray keys;
    EXPECT_EQ(ReadKeysOfSections(sections, keys), 2);
    EXPECT_EQ(HasWebStockInfo(), 1);
}

TEST_F(InfoTreeLoaderTest, AnswerShorterThanItsHeaderIsNotReadAndStillNotifies)
{
    NotifyWindow window;
    // Ten readable bytes: the length field at 20 lies beyond them.
    auto answer = std::make_unique<uint8_t[]>(10);
    std::memset(answer.get(), 0, 10);
    // The length given matches the allocation exactly, so the loader has to compare it with the
    // 24-byte header before reading any field beyond it.
    InfoTreeLoadParams params;
    params.m_pAnswer = answer.get();
    params.m_nAnswerLength = 10;
    params.m_hNotifyWnd = window.hwnd;
    params.m_nNotifyMessage = NotifyWindow::kMessage;
    StartInfoTreeLoader(&params);
    ASSERT_TRUE(window.WaitForNotice());
    // The state reaches 2 on this path too, so a starter waiting for it is not left hanging.
    EXPECT_EQ(params.m_nState.load(), 2);
    EXPECT_FALSE(PathFileExistsA(Settings("InfoTree.ini")));
}

TEST_F(InfoTreeLoaderTest, EmptyAnswerStillNotifies)
{
    NotifyWindow window;
    // A header with no body behind it. It is not an error, but there is no section to write.
    Bytes answer = InfoAnswer(258, "");
    InfoTreeLoadParams params;
    params.m_pAnswer = answer.data();
    params.m_hNotifyWnd = window.hwnd;
    params.m_nNotifyMessage = NotifyWindow::kMessage;
    StartInfoTreeLoader(&params);
    ASSERT_TRUE(window.WaitForNotice());
    // SetUp removed the tree file, so this 0 cannot be hidden by sections from an earlier test.
    EXPECT_EQ(HasWebStockInfo(), 0);
}

}  // namespace
