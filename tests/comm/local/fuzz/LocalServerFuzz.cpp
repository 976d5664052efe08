// Fuzz entry for the local data server: the input carries a request and the
// content of a file it answers from: a stock's day K-line, five-minute,
// trend, tick, detail, finance or mass-data file, an information file or
// the market's intraday file (".fen"). The request, and a fixed set of
// well-formed requests of every family, are asked through the program-wide
// handler, and the day file is read by the history readers. Answering never
// changes a file, never reads a file outside the information folder, and
// every answer starts with its request's serial and owner.
//
// Input: a byte choosing the answer mode (value % 3) and the file (value / 3
// % 9), the request's length (u16), the request, the file's content.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/LocalServerLinks.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/QKDisk.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"
#include "tests/comm/local/fuzz/FuzzDataRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

constexpr char kOutsideMarker[] = "outside-the-information-folder";

std::vector<std::vector<uint8_t>> g_answers;

LRESULT CALLBACK RecorderProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RWM_PYM_COMM_DATA) {
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        FUZZ_CHECK(event->m_pData && event->m_nTotal > 0);
        if (event->m_nState == COMM_DATA_COMPLETE)
            g_answers.emplace_back(event->m_pData, event->m_pData + event->m_nTotal);
        return 1;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

CString InfoFolder() { return GetAfterCloseRoot() + "info\\"; }

struct Server {
    uint32_t handle = 0;
    CMarketData* market = nullptr;
    StockCode stock{};
};

Server& SetUp()
{
    static Server server = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        fuzz_support::SetUpFuzzDataRoot();
        AfxWinInit();
        WNDCLASSA wc{};
        wc.lpfnWndProc = &RecorderProc;
        wc.lpszClassName = "LocalServerFuzzRecorder";
        FUZZ_CHECK(::RegisterClassA(&wc) != 0);
        HWND owner = ::CreateWindowExA(0, "LocalServerFuzzRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
        FUZZ_CHECK(owner != nullptr);
        Server s;
        SiteRecord site{};
        site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner));
        FUZZ_CHECK(GetLocalCommHandler()->Open(&site, &s.handle) && s.handle != 0);
        s.market = GetMarketInfo(0x1100);
        FUZZ_CHECK(s.market != nullptr);
        s.stock.Set(0x1101, "600000");
        CreateFolderPath(InfoFolder(), TRUE);
        InfoServiceLinks links;
        links.buildInfoFolder = [](const StockCode*, const char*, int, CString& folder, const char*, const char*,
                                   const char*) {
            folder = InfoFolder();
            return TRUE;
        };
        SetInfoServiceLinks(links);
        ReplaceFileContent(GetAfterCloseRoot() + "outside.txt", kOutsideMarker, sizeof(kOutsideMarker) - 1);
        return s;
    }();
    return server;
}

// The files the content can become, one per input.
enum class Target { Day, FiveMinute, Trend, Tick, Detail, Finance, Mass, Info, Intraday, Count };

CString TargetPath(const Server& s, Target target)
{
    const int16_t period = 1;
    switch (target) {
    case Target::Day:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_DAY, HISTORY_PATH_CREATE, nullptr, &period);
    case Target::FiveMinute:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_MINUTE, HISTORY_PATH_CREATE, nullptr, &period);
    case Target::Trend:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_TREND, HISTORY_PATH_CREATE, nullptr, nullptr);
    case Target::Tick:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_TICK, HISTORY_PATH_CREATE, nullptr, nullptr);
    case Target::Detail:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_DETAIL, HISTORY_PATH_CREATE, nullptr, nullptr);
    case Target::Finance:
        return GetHistoryFilePath(&s.stock, HISTORY_KIND_FINANCE, HISTORY_PATH_CREATE, nullptr, nullptr);
    case Target::Mass:
        return GetMassDataPath(0x1100, 0x0901);
    case Target::Info:
        return InfoFolder() + "a.txt";
    case Target::Intraday:
    case Target::Count:
        break;
    }
    return GetIntradayFilePath(s.market);
}

// The intraday file is taken up again from the new content; afterwards a
// fresh one (an index without blocks) takes its place.
void ReopenIntradayFile(const Server& s, const uint8_t* content, size_t size)
{
    CloseAllIntradayFiles();
    if (content)
        ReplaceFileContent(GetIntradayFilePath(s.market), content, size);
    else
        DeleteFileA(GetIntradayFilePath(s.market));
    OpenMarketIntradayFile(s.market, FALSE);
}

// Writes the content as the target's file, after taking away what the
// previous input wrote, so that every input finds the same data root.
void WriteFiles(const Server& s, Target target, const uint8_t* content, size_t size)
{
    static Target previous = Target::Count;
    if (previous == Target::Intraday)
        ReopenIntradayFile(s, nullptr, 0);
    else if (previous != Target::Count)
        DeleteFileA(TargetPath(s, previous));
    previous = target;
    if (target == Target::Intraday)
        ReopenIntradayFile(s, content, size);
    else
        ReplaceFileContent(TargetPath(s, target), content, size);
}

std::map<std::string, std::vector<uint8_t>> Snapshot()
{
    std::map<std::string, std::vector<uint8_t>> files;
    const std::string root = DataRoot();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().filename() == "runlog.dat")
            continue;
        std::vector<uint8_t>& bytes = files[it->path().string()];
        ReadWholeFileBytes(it->path().c_str(), bytes);
    }
    return files;
}

std::vector<uint8_t> Request(const Server& s, uint16_t type, int16_t count, size_t length)
{
    std::vector<uint8_t> r(length, 0);
    std::memcpy(r.data(), &type, 2);
    r[2] = static_cast<uint8_t>(type);  // serial
    r[3] = 0x05;
    const uint32_t owner = 0x12345678u ^ type;
    std::memcpy(r.data() + 4, &owner, 4);
    std::memcpy(r.data() + 8, &s.stock, 8);
    std::memcpy(r.data() + 16, &count, 2);
    if (length >= 28)
        std::memcpy(r.data() + 20, &s.stock, 8);
    return r;
}

template <class T>
void Put(std::vector<uint8_t>& r, size_t offset, T value)
{
    std::memcpy(r.data() + offset, &value, sizeof(T));
}

// Well-formed requests of every family the server answers from files.
std::vector<std::vector<uint8_t>> FixedRequests(const Server& s, int32_t date)
{
    std::vector<std::vector<uint8_t>> list;
    for (uint16_t want : {1, 100}) {
        auto r = Request(s, 0x0402, 3, 44);
        Put<int16_t>(r, 20, 1);
        Put<uint16_t>(r, 28, want);
        Put<uint16_t>(r, 30, BASE_PERIOD_DAY);
        std::memcpy(r.data() + 32, &s.stock, 8);
        list.push_back(r);
    }
    for (uint16_t type : {0x0301, 0x0303, 0x0305, 0x0601, 0x0605, 0x060B, 0x0702, 0x0703, 0x0704, 0x0705, 0x0706})
        list.push_back(Request(s, type, 1, 28));
    for (int32_t day : {0, -1, date}) {
        auto trend = Request(s, 0x0304, 2, 36);
        Put<int32_t>(trend, 28, day);
        list.push_back(trend);
        for (uint16_t type : {0x0602, 0x0604}) {
            auto r = Request(s, type, 2, 36);
            Put<uint16_t>(r, 28, 0);
            Put<uint16_t>(r, 30, 50);
            Put<int32_t>(r, 32, day);
            list.push_back(r);
        }
    }
    auto last = Request(s, 0x0603, 2, 30);
    Put<int16_t>(last, 28, 18);
    list.push_back(last);
    list.push_back(Request(s, 0x0802, 0, 20));
    auto mass = Request(s, 0x0901, 18, 164);
    Put<int32_t>(mass, 152, 1);
    Put<uint16_t>(mass, 156, 0x1100);
    list.push_back(mass);
    for (uint16_t type : {0x0501, 0x0502, 0x0503}) {
        auto r = Request(s, type, 50, 420);
        std::memcpy(r.data() + 228, "a.txt", 5);
        list.push_back(r);
    }
    return list;
}

int Ask(const Server& s, const std::vector<uint8_t>& packet, uint32_t mode)
{
    std::vector<uint8_t> copy = packet;
    LocalSendDescriptor d;
    d.m_wKind = LOCAL_ASK;
    d.m_dwLength = static_cast<uint32_t>(copy.size());
    d.m_pData = copy.empty() ? nullptr : copy.data();
    d.m_dwExtra = mode;
    return GetLocalCommHandler()->Send(s.handle, &d);
}

bool Contains(const uint8_t* data, size_t size, const char* text)
{
    const size_t n = std::strlen(text);
    return std::search(data, data + size, text, text + n) != data + size;
}

// An answer may echo its request, so the marker counts only when the input
// does not carry it itself.
void CheckNothingFromOutside(const std::vector<uint8_t>& answer, bool inputHasMarker)
{
    FUZZ_CHECK(inputHasMarker || !Contains(answer.data(), answer.size(), kOutsideMarker));
}

// Every answer but the index pair (0x0A02, sent for 0x0101 as the servers
// push it) carries its request's serial and owner.
void CheckHeader(const std::vector<uint8_t>& answer, const std::vector<uint8_t>& request)
{
    FUZZ_CHECK(answer.size() >= ANSWER_HEADER_SIZE);
    if (GetPacketType(answer.data(), static_cast<int>(answer.size())) == 0x0A02)
        return;
    FUZZ_CHECK(answer[2] == request[2] && answer[3] == 0 && std::memcmp(answer.data() + 4, request.data() + 4, 4) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20) || size < 3)
        return 0;
    Server& s = SetUp();
    const uint32_t mode = data[0] % 3;
    const auto target = static_cast<Target>(data[0] / 3 % static_cast<int>(Target::Count));
    const size_t length = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    const std::vector<uint8_t> request(data + 3, data + 3 + length);
    WriteFiles(s, target, data + 3 + length, size - 3 - length);
    const auto before = Snapshot();

    const bool inputHasMarker = Contains(data, size, kOutsideMarker);
    g_answers.clear();
    Ask(s, request, mode);
    for (const auto& answer : g_answers) {
        FUZZ_CHECK(answer.size() >= ANSWER_HEADER_SIZE);
        CheckNothingFromOutside(answer, inputHasMarker);
    }
    if (GetPacketType(request.data(), static_cast<int>(request.size())) != PKT_BATCH) {
        FUZZ_CHECK(g_answers.size() <= 1);
        if (!g_answers.empty())
            CheckHeader(g_answers[0], request);
    }

    for (const auto& fixed : FixedRequests(s, s.market->m_nTradeDate)) {
        g_answers.clear();
        FUZZ_CHECK(Ask(s, fixed, 1) == 1);
        FUZZ_CHECK(g_answers.size() <= 1);
        if (!g_answers.empty()) {
            CheckHeader(g_answers[0], fixed);
            CheckNothingFromOutside(g_answers[0], inputHasMarker);
        }
    }

    // The history readers of the data installation and the program.
    CQKDisk reader;
    uint8_t dayRequest[28] = {};
    const uint16_t kind = HISTORY_KIND_DAY;
    std::memcpy(dayRequest, &kind, 2);
    std::memcpy(dayRequest + 20, &s.stock, 8);
    if (KLineBuffer* bars = reader.ReadDayRecords(dayRequest, 1))
        FUZZ_CHECK(bars->m_nCount > 0 && static_cast<size_t>(bars->m_nCount) * KLINE_RECORD_SIZE <= size);
    if (CStockInfo* stock = FindStockByCode(&s.stock, FALSE))
        reader.LoadStockDayData(stock);

    FUZZ_CHECK(Snapshot() == before);
    return 0;
}
