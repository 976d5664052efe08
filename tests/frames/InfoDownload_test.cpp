/*
 * Follows information requests from packet to downloaded file. The first tests cover the parts:
 * builders that turn a packet into named items with an address, and the site settings that make up
 * the base address. The others load the download library and run whole tasks against a local HTTP
 * server, reading the results from the download folder, the server's request list and the messages
 * windows receive. The library, the site profile and the program's main window pointer are shared
 * state, so tests set the options they need and release the library at the end.
 */
#include "frames/InfoDownload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "comm/CommSiteConfig.h"
#include "comm/local/FreeFileNames.h"
#include "core/FolderTable.h"
#include "core/OutsideLibraries.h"
#include "core/StockCode.h"
#include "frames/QKChildFrame.h"
#include "outside/relaywire/CommEvent.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/HttpServer.h"
#include "tests/support/MessageLoop.h"

using namespace frames_test;

namespace {

// The first two bytes hold the type and the rest is zero, so size must be at least 2. The zeros
// also end any text a test copies in later.
std::vector<uint8_t> Packet(uint16_t type, int size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    std::memcpy(bytes.data(), &type, 2);
    return bytes;
}

// Uses the program's own encoder, so the tests check that the whole packet is in the address and
// not how the encoding looks.
CString Encoded(const std::vector<uint8_t>& packet)
{
    CString text;
    EncodeMarkedBlock(text, packet.data(), static_cast<int>(packet.size()));
    return text;
}

TEST(InfoDownloadItems, EachBuilderNamesItsItemAndCarriesTheWholePacket)
{
    CInfoDownloadTask task;
    auto formula = Packet(0x0109, 24);
    EXPECT_TRUE(AddFormulaItem(&task, "http://s/", formula.data(), 24));
    auto named = Packet(0x0901, 40);
    // The name starts at offset 16 and is copied without its terminator; the zero fill ends it.
    std::memcpy(named.data() + 16, "report.txt", 10);
    EXPECT_TRUE(AddNamedRequestItem(&task, "http://s/", named.data(), 40));
    auto titled = Packet(0x0B01, 48);
    // In this packet type the title starts at offset 23.
    std::memcpy(titled.data() + 23, "公告", std::strlen("公告"));
    EXPECT_TRUE(AddTitledRequestItem(&task, "http://s/", titled.data(), 48));
    // The length fits, but the type is not one the titled builder takes.
    auto notTitled = Packet(0x0901, 48);
    EXPECT_FALSE(AddTitledRequestItem(&task, "http://s/", notTitled.data(), 48));
    EXPECT_FALSE(AddFormulaItem(&task, "http://s/", nullptr, 24));
    EXPECT_FALSE(AddNamedRequestItem(&task, "http://s/", named.data(), 0));

    // Six calls, three of them refused: a refused call leaves no item behind.
    ASSERT_EQ(task.items.size(), 3u);
    EXPECT_EQ(task.items[0].name, "下载公式");
    EXPECT_EQ(task.items[0].address, "http://s/" + Encoded(formula));
    EXPECT_EQ(task.items[1].name, "report.txt");
    EXPECT_EQ(task.items[2].name, "公告");
    EXPECT_EQ(task.items[2].address, "http://s/" + Encoded(titled));
}

TEST(InfoDownloadItems, StockItemsFollowTheCountButNeverPassThePacket)
{
    // The count comes from the packet and is not taken at its word: 300 announced with 2 stocks
    // present gives 2 items, and 0 or -4 gives none.
    struct Case {
        int16_t count;
        int stocksInPacket;
        size_t items;
    } cases[] = {{3, 3, 3}, {0, 2, 0}, {-4, 2, 0}, {300, 2, 2}};
    for (const Case& c : cases) {
        // A 22-byte head with the count at offset 20, then 8 bytes for each stock: three stocks
        // make 46 bytes.
        auto packet = Packet(0x0102, 22 + 8 * c.stocksInPacket);
        std::memcpy(packet.data() + 20, &c.count, 2);
        for (int i = 0; i < c.stocksInPacket; ++i) {
            StockCode code{};
            code.Set(0x1101, ("60000" + std::to_string(i)).c_str());
            std::memcpy(packet.data() + 22 + 8 * i, &code, 8);
        }
        CInfoDownloadTask task;
        // An empty list is still a success, so the result alone does not tell whether items were
        // added.
        EXPECT_TRUE(AddStockListItems(&task, "http://s/", packet.data(), static_cast<int>(packet.size())));
        ASSERT_EQ(task.items.size(), c.items) << c.count;
        for (size_t i = 0; i < task.items.size(); ++i) {
            EXPECT_EQ(task.items[i].name, ("60000" + std::to_string(i)).c_str());
            EXPECT_EQ(task.items[i].address, task.items[0].address) << "one address for every stock";
        }
    }
    auto one = Packet(0x0202, 24);
    StockCode code{};
    code.Set(0x1201, "000002");
    // The single stock takes bytes 16 to 23, so 24 bytes are the least that works and the 20-byte
    // call below is refused.
    std::memcpy(one.data() + 16, &code, 8);
    CInfoDownloadTask task;
    EXPECT_TRUE(AddStockItem(&task, "http://s/", one.data(), 24, 1));
    ASSERT_EQ(task.items.size(), 1u);
    EXPECT_EQ(task.items[0].name, "000002");
    EXPECT_FALSE(AddStockItem(&task, "http://s/", one.data(), 20, 1)) << "a packet without its stock";
}

TEST(InfoDownloadSite, TheSitesVirtualPathReplacesTheGivenOne)
{
    App();
    CCommSiteConfig sites;
    const CString prefix = GetSiteKeyPrefix();
    // Keys are built from the prefix, and the number in _Address0 and _HttpVirtualPath0 ties an
    // address to its path.
    sites.WriteProfileString("资讯站点", prefix + "_Cur_Server", "资讯站点");
    sites.WriteProfileString("资讯站点", prefix + "_Address0", "127.0.0.1:8080");
    // The address is host, path, command and a closing "&". The two calls after this show that an
    // empty command drops the "&" as well.
    EXPECT_EQ(BuildInfoUrl("PymInfoCommand", "info/Info.dll?"), "http://127.0.0.1:8080/info/Info.dll?PymInfoCommand&");
    EXPECT_EQ(BuildInfoUrl("", "info/Info.dll?"), "http://127.0.0.1:8080/info/Info.dll?");
    EXPECT_EQ(BuildInfoUrl("", ""), "http://127.0.0.1:8080/");
    sites.WriteProfileString("资讯站点", prefix + "_HttpVirtualPath0", "zx/get?");
    EXPECT_EQ(BuildInfoUrl("PymInfoCommand", "info/Info.dll?"), "http://127.0.0.1:8080/zx/get?PymInfoCommand&");
    // With no address the configured path "zx/get?" is not used either: the given path comes back,
    // and the command becomes "Info".
    sites.WriteProfileString("资讯站点", prefix + "_Address0", "");
    EXPECT_EQ(BuildInfoUrl("PymInfoCommand", "info/Info.dll?"), "http://127.0.0.1/info/Info.dll?Info&")
        << "no site address: the loopback address";
}

// The main window the downloader reports its progress to.
class CProgressWindow : public CWnd {
public:
    std::vector<DownloadProgress> seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A message registered under the same name has the same number throughout the session,
        // which is how library and window agree on it. The progress is copied because the pointer
        // is good only during the call.
        if (message == ::RegisterWindowMessageA("PYM_DOWNLOADDATA_MSG") && wParam == DOWNLOAD_PROGRESS_CODE) {
            seen.push_back(*reinterpret_cast<const DownloadProgress*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(InfoDownloader, TheStandInFetchesEachItemIntoTheDownloadFolderOnly)
{
    EnsureGui();
    testing_support::HttpServer server([](const std::string& request) {
        // A result of 0 means the request line starts with this text; npos, for no match, is not
        // 0.
        if (request.find("GET /ok") == 0)
            return testing_support::HttpServer::Reply(200, "报告正文");
        if (request.find("GET /escape") == 0)
            return testing_support::HttpServer::Reply(200, "evil", "Content-Disposition: attachment; filename=\"../escaped.txt\"\r\n");
        return testing_support::HttpServer::Reply(404, "");
    });
    CDownloadLib* downloader = GetInfoDownloader();
    ASSERT_TRUE(downloader && downloader->m_operator) << "libDownload.so is built next to the test";
    ASSERT_TRUE(downloader->m_setOption);
    // With waiting on, the task is finished when SubmitInfoTask returns, so the results can be
    // checked without pumping messages.
    reinterpret_cast<PymSetOptionFn>(downloader->m_setOption)(DOWNLOAD_OPTION_WAIT, 1);

    CProgressWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Progress goes to the program's main window. This one lives on the stack, so the pointer is
    // cleared again before the window is destroyed.
    App().m_pMainWnd = &main;
    CInfoDownloadTask task;
    // Four outcomes in one task: a good answer, a 404, a file name from the server that leaves the
    // folder, and an item name that does the same.
    task.items = {{"report.txt", server.url("/ok").c_str()},
                  {"missing.txt", server.url("/missing").c_str()},
                  {"plain.txt", server.url("/escape").c_str()},
                  {"..\\up.txt", server.url("/ok").c_str()}};
    SubmitInfoTask(&task, "http://127.0.0.1/");
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();

    const std::filesystem::path folder = ToNativePath(GetFolderPath(FOLDER_DOWNLOAD_TEMP).GetString());
    EXPECT_TRUE(std::filesystem::exists(folder / "report.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.txt")) << "a failed request saves nothing";
    // When the server's name is refused, the item's own name is not used as a fallback.
    EXPECT_FALSE(std::filesystem::exists(folder / "plain.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escaped.txt")) << "the server's path is refused";
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "up.txt"));
    EXPECT_EQ(server.requests().size(), 4u);
    ASSERT_EQ(main.seen.size(), 6u) << "start, four steps, end";
    EXPECT_EQ(main.seen.front().state, DOWNLOAD_STATE_START);
    EXPECT_EQ(main.seen.back().state, DOWNLOAD_STATE_END);
    // done counts items dealt with, not files saved: it reaches 4 although one file was written.
    EXPECT_EQ(main.seen.back().done, 4);
    ReleaseInfoDownloader();
}

TEST(InfoDownloader, WithoutWaitingTheTaskRunsOnTheDownloadersThread)
{
    EnsureGui();
    testing_support::HttpServer server(
        [](const std::string&) { return testing_support::HttpServer::Reply(200, "行情"); });
    CDownloadLib* downloader = GetInfoDownloader();
    ASSERT_TRUE(downloader && downloader->m_setOption && downloader->m_end);
    reinterpret_cast<PymSetOptionFn>(downloader->m_setOption)(DOWNLOAD_OPTION_WAIT, 0);
    CProgressWindow main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    App().m_pMainWnd = &main;
    CInfoDownloadTask task;
    task.items = {{"600000", server.url("/a").c_str()}, {"600001", server.url("/b").c_str()}};
    SubmitInfoTask(&task, "http://127.0.0.1/");
    task.items.clear();  // the downloader took its own copy
    // The work runs on another thread, so this thread has to keep handling messages until the end
    // state has arrived.
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] { return !main.seen.empty() && main.seen.back().state == DOWNLOAD_STATE_END; }));
    reinterpret_cast<PymEndFn>(downloader->m_end)();
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    const std::filesystem::path folder = ToNativePath(GetFolderPath(FOLDER_DOWNLOAD_TEMP).GetString());
    EXPECT_TRUE(std::filesystem::exists(folder / "600000"));
    EXPECT_TRUE(std::filesystem::exists(folder / "600001"));
    ReleaseInfoDownloader();
}

TEST(InfoDownloader, AnInformationRequestBecomesTheItemsItsTypeCallsFor)
{
    EnsureGui();
    App();
    testing_support::HttpServer server(
        [](const std::string&) { return testing_support::HttpServer::Reply(200, "资讯"); });
    // The request lines the server got since the count was taken.
    auto since = [&server](size_t count) {
        std::vector<std::string> lines;
        const std::vector<std::string> all = server.requests();
        // The search for a space starts at index 4, behind "GET ", so "GET /a HTTP/1.1" is cut to
        // "GET /a".
        for (size_t i = count; i < all.size(); ++i)
            lines.push_back(all[i].substr(0, all[i].find(' ', 4)));
        return lines;
    };
    CCommSiteConfig sites;
    const CString prefix = GetSiteKeyPrefix();
    sites.WriteProfileString("资讯站点", prefix + "_Cur_Server", "资讯站点");
    sites.WriteProfileString("资讯站点", prefix + "_Address0", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    // The site test stores a path under this key; emptied here, the address falls back to
    // info/Info.dll, which the loop expects.
    sites.WriteProfileString("资讯站点", prefix + "_HttpVirtualPath0", "");
    CDownloadLib* downloader = GetInfoDownloader();
    ASSERT_TRUE(downloader && downloader->m_setOption);
    reinterpret_cast<PymSetOptionFn>(downloader->m_setOption)(DOWNLOAD_OPTION_WAIT, 1);

    auto named = Packet(0x0A01, 40);
    std::memcpy(named.data() + 16, "研报列表", std::strlen("研报列表"));
    auto titled = Packet(0x0B01, 48);
    std::memcpy(titled.data() + 23, "公告标题", std::strlen("公告标题"));
    auto list = Packet(0x0102, 22 + 2 * static_cast<int>(sizeof(StockCode)));
    const int16_t two = 2;
    std::memcpy(list.data() + 20, &two, 2);
    StockCode first, second;
    first.Set(0x1101, "600000");
    second.Set(0x1201, "000001");
    // The stocks follow each other directly from offset 22, without a gap.
    std::memcpy(list.data() + 22, &first, sizeof first);
    std::memcpy(list.data() + 22 + sizeof first, &second, sizeof second);
    auto one = Packet(0x0202, 16 + static_cast<int>(sizeof(StockCode)));
    std::memcpy(one.data() + 16, &second, sizeof second);
    // Each packet is paired with the file names its type should lead to. The list packet gives two
    // items, the formula packet a fixed name, and type 0x0301 none at all.
    struct Case {
        std::vector<uint8_t> packet;
        std::vector<std::string> items;
    } cases[] = {
        {named, {"研报列表"}},
        {titled, {"公告标题"}},
        {list, {"600000", "000001"}},
        {one, {"000001"}},
        {Packet(0x0109, 24), {"下载公式"}},
        {Packet(0x0301, 24), {}},  // no builder: the task has no item
    };
    CQKChildFrame frame;
    const std::filesystem::path folder = ToNativePath(GetFolderPath(FOLDER_DOWNLOAD_TEMP).GetString());
    for (const Case& c : cases) {
        // Files left from an earlier run would make the existence check pass by themselves.
        for (const std::string& item : c.items)
            std::filesystem::remove(folder / item);
        // The server keeps its requests for the whole test, so each case looks at those after this
        // mark.
        const size_t before = server.requests().size();
        frame.SendInfoRequest(c.packet.data(), static_cast<int>(c.packet.size()), 0, 0);
        const std::vector<std::string> paths = since(before);
        uint16_t type = 0;
        std::memcpy(&type, c.packet.data(), 2);
        ASSERT_EQ(paths.size(), c.items.size()) << std::hex << type;
        for (size_t i = 0; i < c.items.size(); ++i) {
            // rfind with position 0 tests for a prefix; the encoded packet behind it is not
            // compared.
            EXPECT_EQ(paths[i].rfind("GET /info/Info.dll?PymInfoCommand&", 0), 0u) << paths[i];
            EXPECT_TRUE(std::filesystem::exists(folder / c.items[i])) << c.items[i];
        }
    }
    const size_t before = server.requests().size();
    frame.SendInfoRequest(nullptr, 24, 0, 0);
    frame.SendInfoRequest(named.data(), 0, 0, 0);
    EXPECT_TRUE(since(before).empty()) << "nothing for no packet or no length";
    sites.WriteProfileString("资讯站点", prefix + "_Address0", "");
    ReleaseInfoDownloader();
}

// A top-level window of the program, as the web dialog is: what it hears of
// the server's file packets.
class CServerFilesWindow : public CWnd {
public:
    std::vector<int32_t> events;
    std::vector<std::string> packets;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == ::RegisterWindowMessageA("PYM_DOWNLOADDATA_Other_MSG")) {
            const auto* event = reinterpret_cast<const CommEvent*>(lParam);
            // The event is read only if its own size field matches the structure and it has data.
            if (event && event->m_nSize == static_cast<int32_t>(sizeof(CommEvent)) && event->m_pData) {
                events.push_back(event->m_nEvent);
                // Copied by length, because the packet contains zero bytes that would end a plain
                // C string.
                packets.emplace_back(reinterpret_cast<const char*>(event->m_pData),
                                     static_cast<size_t>(event->m_nTotal));
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(InfoDownloader, TheServersFilePacketIsToldToTheTopLevelWindows)
{
    EnsureGui();
    App();
    // One file "b.htm" holding "body", as the server answers an express request.
    std::string files(20 + 264 + 4, '\0');
    // A 20-byte head with the type at 0 and the file count at 16, then a 264-byte entry: the name
    // in 260 bytes and the length in 4, followed by the contents. Setting the low byte is enough
    // for these small little-endian numbers.
    files[0] = 9;
    files[16] = 1;
    std::memcpy(files.data() + 20, "b.htm", 5);
    files[20 + 260] = 4;
    std::memcpy(files.data() + 20 + 264, "body", 4);
    std::string reply;
    // reply is captured by reference, so the test can change the answer between requests.
    testing_support::HttpServer server([&reply](const std::string&) { return testing_support::HttpServer::Reply(200, reply); });
    CCommSiteConfig sites;
    const CString prefix = GetSiteKeyPrefix();
    sites.WriteProfileString("资讯站点", prefix + "_Cur_Server", "资讯站点");
    sites.WriteProfileString("资讯站点", prefix + "_Address0", ("127.0.0.1:" + std::to_string(server.port())).c_str());
    sites.WriteProfileString("资讯站点", prefix + "_HttpVirtualPath0", "");
    CDownloadLib* downloader = GetInfoDownloader();
    ASSERT_TRUE(downloader && downloader->m_setOption);
    reinterpret_cast<PymSetOptionFn>(downloader->m_setOption)(DOWNLOAD_OPTION_WAIT, 1);
    CServerFilesWindow dialog;
    // A popup without a parent is a top-level window, the kind this message is meant for.
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "web", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));

    CQKChildFrame frame;
    const std::vector<uint8_t> express = Packet(0x0009, 300);
    // Plain text first: the request succeeds, but its answer lacks the file packet's form.
    reply = "资讯";
    frame.SendInfoRequest(express.data(), static_cast<int>(express.size()), 0, 0);
    EXPECT_TRUE(dialog.packets.empty()) << "an answer that is no file packet is not told";
    reply = files;
    frame.SendInfoRequest(express.data(), static_cast<int>(express.size()), 0, 0);
    // The count is exactly 1, so the plain answer before it was not delivered late.
    ASSERT_EQ(dialog.packets.size(), 1u);
    EXPECT_EQ(dialog.events[0], DOWNLOAD_EVENT_SERVER_FILES);
    EXPECT_EQ(dialog.packets[0], files) << "the whole packet, as the server sent it";

    dialog.DestroyWindow();
    sites.WriteProfileString("资讯站点", prefix + "_Address0", "");
    ReleaseInfoDownloader();
}

}  // namespace
