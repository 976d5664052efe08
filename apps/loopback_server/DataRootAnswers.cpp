#include "apps/loopback_server/DataRootAnswers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "comm/local/DataAccessLinks.h"
#include "comm/local/LocalCommHandler.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/QKDisk.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoPaths.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"

namespace loopback {

namespace {

// The local data server delivers each answer inside the send call, to a
// window: this one collects the complete ones for the caller.
std::vector<std::vector<uint8_t>>* g_collected = nullptr;

LRESULT CALLBACK SinkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RWM_PYM_COMM_DATA) {
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        if (g_collected && event && event->m_nState == COMM_DATA_COMPLETE && event->m_pData && event->m_nTotal > 0)
            g_collected->emplace_back(event->m_pData, event->m_pData + event->m_nTotal);
        return 1;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

constexpr const char* kSinkClass = "LoopbackLocalAnswers";

// The report information: the provider's file the request names (under the
// provider's folder of the information data), answered whole after the
// request's 420 bytes. The local data server leaves this request alone.
bool AnswerReportInfo(const uint8_t* request, int length, std::vector<std::vector<uint8_t>>& answers)
{
    constexpr int kHead = 420;
    if (length < kHead || GetPacketType(request, length) != 0x0502)
        return false;
    const std::string treeLine = GbkToUtf8(std::string_view(reinterpret_cast<const char*>(request + 36),
                                                            strnlen(reinterpret_cast<const char*>(request + 36), 128)));
    CString format, provider, key, file;
    SplitInfoTreeParts(treeLine.c_str(), format, provider, key, file);
    if (format != "%s报表资讯路径")
        return false;
    const std::string path = GbkToUtf8(std::string_view(reinterpret_cast<const char*>(request + 228),
                                                        strnlen(reinterpret_cast<const char*>(request + 228), 192)));
    if (provider.IsEmpty())
        provider = GetCurrentInfoProvider();
    // A path that climbs out of the provider's folder gets nothing.
    if (path.empty() || path.find("..") != std::string::npos || provider.Find("..") >= 0)
        return true;
    CFile in;
    if (!in.Open(GetFolderPath(FOLDER_INFO_DATA) + provider + "\\" + path.c_str(),
                 CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return true;
    // The answer's head as the local data server makes it: the request's
    // header, its tree line at 32 and its title at 160, the length at 416.
    const auto size = static_cast<uint32_t>(in.GetLength());
    std::vector<uint8_t> answer(kHead + size, 0);
    CQKDisk::CopyAnswerHeader(answer.data(), request);
    std::memcpy(answer.data() + 32, request + 36, 128);
    std::memcpy(answer.data() + 160, request + 164, 64);
    std::memcpy(answer.data() + 416, &size, 4);
    in.Read(answer.data() + kHead, size);
    answers.push_back(std::move(answer));
    return true;
}

template <typename T>
T FieldAt(const uint8_t* bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
}

// The 0x0202 request that selects the same stocks as a sorted page request
// (selector at +20, codes counted at +32 from +36, a block name at +40),
// asking for no fields: its answer holds 8 bytes a stock.
std::vector<uint8_t> SelectionRequestOf(const uint8_t* sorted, int length)
{
    constexpr size_t kSortedCodesAt = 36;
    constexpr size_t kSortedNameAt = 40;
    constexpr size_t kSelectionCodesAt = 32;
    constexpr size_t kSelectionNameAt = 36;
    const uint16_t selector = FieldAt<uint16_t>(sorted, 20);
    const size_t tail = static_cast<size_t>(length) > kSortedCodesAt ? static_cast<size_t>(length) - kSortedCodesAt : 0;
    std::vector<uint8_t> request(kSelectionCodesAt + tail, 0);
    std::memcpy(request.data(), sorted, 20);
    const uint16_t type = PKT_BLOCK_QUOTES;
    std::memcpy(request.data(), &type, 2);
    std::memcpy(request.data() + 28, &selector, 2);
    if (selector == 0x0800) {
        const int16_t count = FieldAt<int16_t>(sorted, 32);
        std::memcpy(request.data() + 30, &count, 2);
        std::memcpy(request.data() + kSelectionCodesAt, sorted + kSortedCodesAt, tail);
    } else if (selector == 0x0400 && static_cast<size_t>(length) > kSortedNameAt) {
        request.resize(kSelectionNameAt + (static_cast<size_t>(length) - kSortedNameAt), 0);
        std::memcpy(request.data() + kSelectionNameAt, sorted + kSortedNameAt, static_cast<size_t>(length) - kSortedNameAt);
    }
    return request;
}

// The program reads only the exchanges' tables at its start (the others
// come with a channel's initial transfer): the server, which sends them all,
// answers for every market of the root.
void LoadOtherMarkets()
{
    CString dir = GetFolderPath(FOLDER_INIT_DAT);
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '\\' && dir[dir.GetLength() - 1] != '/')
        dir += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(dir + "*.int", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const long type = std::strtol(data.cFileName, nullptr, 10);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || type <= 0 || type > 0xFFFF ||
            type == MARKET_SHANGHAI || type == MARKET_SHENZHEN || GetMarketInfo(static_cast<uint16_t>(type)) != nullptr)
            continue;
        auto market = std::make_unique<CMarketData>(static_cast<uint16_t>(type));
        if (!AddMarket(market.get()))
            continue;
        CMarketData* added = market.release();  // the market map owns it
        LoadMarketFile(added);
        NumberSubMarkets(static_cast<uint16_t>(type));
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

}  // namespace

DataRootAnswers::DataRootAnswers() = default;

DataRootAnswers::~DataRootAnswers()
{
    if (m_handle)
        GetLocalCommHandler()->Close(m_handle);
    if (m_sink && IsWindow(m_sink))
        DestroyWindow(m_sink);
}

bool DataRootAnswers::Open()
{
    if (m_handle)
        return true;
    ReadStockByFile("");
    LoadOtherMarkets();
    CPtrArray markets;
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &markets);
    if (markets.GetSize() == 0)
        return false;
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &SinkProc;
        wc.lpszClassName = kSinkClass;
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return false;
    m_sink = CreateWindowExA(0, kSinkClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!m_sink)
        return false;
    InstallDataAccessLinks();
    // The information files (company texts) lie where the information
    // client's paths put them.
    InstallInfoServiceLinks();
    ReloadMarketCaches();
    SiteRecord site{};
    site.m_dwOwnerWnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_sink));
    uint32_t handle = 0;
    if (!GetLocalCommHandler()->Open(&site, &handle))
        return false;
    m_handle = handle;
    return true;
}

bool DataRootAnswers::Serves(uint16_t type)
{
    switch (type & 0xFF00) {
    case 0x0200:
    case 0x0300:
    case 0x0600:
    case 0x0700:
    case 0x0800:
    case 0x0900:
        return true;
    case 0x0400:
        return type != PKT_UPDATE_FILE && type != PKT_DOWNLOAD_LIST;
    case 0x0500:
        // Information lists and texts from the root's information files;
        // 0x0505 files and 0x0507 attachments have answers of their own.
        return type >= 0x0501 && type <= 0x0504;
    default:
        return false;
    }
}

std::vector<std::vector<uint8_t>> DataRootAnswers::Answer(const uint8_t* request, int length)
{
    std::vector<std::vector<uint8_t>> answers;
    if (!m_handle || !request || length < REQUEST_HEADER_SIZE)
        return answers;
    uint16_t type = 0;
    std::memcpy(&type, request, 2);
    if (!Serves(type) || AnswerReportInfo(request, length, answers))
        return answers;
    // The local data server reads the request as it stands; a copy keeps the
    // caller's bytes out of its reach.
    std::vector<uint8_t> copy(request, request + length);
    LocalSendDescriptor descriptor;
    descriptor.m_wKind = LOCAL_ASK;
    descriptor.m_dwLength = static_cast<uint32_t>(copy.size());
    descriptor.m_pData = copy.data();
    descriptor.m_dwExtra = LOCAL_MODE_ALL;
    g_collected = &answers;
    GetLocalCommHandler()->Send(m_handle, &descriptor);
    g_collected = nullptr;
    if (type == PKT_SORTED_PAGE)
        PutSortedListTotal(request, length, answers);
    return answers;
}

void DataRootAnswers::PutSortedListTotal(const uint8_t* request, int length,
                                         std::vector<std::vector<uint8_t>>& answers)
{
    // A quote server tells each sorted page the length of the whole list
    // (+18), which the local answer leaves 0: the count of the stocks the
    // same selection gives.
    std::vector<uint8_t> selection = SelectionRequestOf(request, length);
    std::vector<std::vector<uint8_t>> selected;
    LocalSendDescriptor descriptor;
    descriptor.m_wKind = LOCAL_ASK;
    descriptor.m_dwLength = static_cast<uint32_t>(selection.size());
    descriptor.m_pData = selection.data();
    descriptor.m_dwExtra = LOCAL_MODE_ALL;
    g_collected = &selected;
    GetLocalCommHandler()->Send(m_handle, &descriptor);
    g_collected = nullptr;
    constexpr size_t kBytesAt = 24;
    constexpr uint32_t kItemSize = 8;
    uint32_t bytes = 0;
    if (!selected.empty() && selected.front().size() >= kBytesAt + 4)
        bytes = FieldAt<uint32_t>(selected.front().data(), kBytesAt);
    const auto total = static_cast<uint16_t>(std::min<uint32_t>(bytes / kItemSize, 0xFFFF));
    for (std::vector<uint8_t>& answer : answers)
        if (answer.size() >= 20 && FieldAt<uint16_t>(answer.data(), 0) == PKT_SORTED_PAGE)
            std::memcpy(answer.data() + 18, &total, 2);
}

}  // namespace loopback
