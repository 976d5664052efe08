// The initial data transfer of a channel that has logged in: the market
// tables, the configuration files the server keeps for the client, the data
// files and the user's archives, the end notice and the first quotes. Also
// the express files the server sends back.

#include <cstring>

#include "comm/CommDataManager.h"
#include "comm/tools/DataDownloadTempl.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "core/FolderTable.h"
#include "comm/local/InfoServiceParts.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "draw/base/RequestGrouping.h"
#include "frames/QKChildFrame.h"
#include "frames/ReceivedFiles.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "frames/StockLists.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinApp.h"
#include "controls/DlgWaitProgress.h"

namespace {

constexpr uint16_t kMarketInitRequest = 0x0101;
constexpr uint16_t kMarketInitMarker = 0x2AA9;
// Size without items. An item adds 8 bytes, so three markets give 36 + 24 = 60.
constexpr int kMarketInitHead = 36;
constexpr uint16_t kConfigFileRequest = 0x0505;
constexpr int kConfigFileSize = 436;
constexpr uint16_t kTransferEnd = 0x0103;
constexpr int kSmallRequestSize = 28;
constexpr uint16_t kExpressRequest = 0x0708;
constexpr int kExpressRequestSize = 292;
constexpr uint16_t kArchiveRequest = 0x0808;
constexpr int kArchiveSize = 284;
// The connect option the transfer window is handed with the bulk batch.
constexpr int kTransferOption = 0x1000;

// One row of the request table. A true stampByMode sends the local stamp in mode 0 and leaves it
// out in other modes; bulk picks the list the request joins, which matters only while the channel
// has a transfer window.
struct ConfigFile {
    const char* name;
    bool stampByMode;  // else never a stamp
    bool bulk;
};
constexpr ConfigFile kConfigFiles[] = {
    {"dynnews.ini", true, true},         {"welcome.htm", false, true},     {"clientversion.ini", true, true},
    {"sjsxxn.ini", true, true},          {"stockstar.ini", false, false},  {"stockclock.ini", false, false},
    {"AlarmCondition.dat", false, false}, {"LumoStart.ini", false, false},  {"TopTitleButton.cfg", false, false},
    {"xieyi.htm", false, false},         {"TechList.ini", false, false},   {"pyjc.dat", false, false},
    {"STockMenu.ini", false, false},     {"condition.ini", true, true},    {"SelectStockTree.ini", true, true},
};

// The stamp key and the local file are separate names: the ex-rights row looks for default.PWR on
// disk but reads its update time under "exright.dat".
struct DataFile {
    uint16_t type;
    const char* stampKey;
    const char* localFile;
};
constexpr DataFile kDataFiles[] = {
    {0x0806, "sysblock", "sysblock"}, {0x0803, "exright.dat", "default.PWR"}, {0x0801, "curfinance.fin", "curfinance.fin"},
};

// The name does three jobs: file in the settings folder, key under "LastUpdated" and name sent to
// the server. Renaming one here therefore also loses its stored time.
struct Archive {
    int folder;
    const char* name;
};
constexpr Archive kArchives[] = {
    {27, "selfBlock.zip"},          {4, "_selfSetting.zip"},          {5, "_selfSelfDir.zip"},
    {28, "_selfFace.zip"},          {24, "_selfSplitDir.zip"},        {25, "_selfSplitRestoreDir.zip"},
    {26, "_selfSplitSetting.zip"},  {23, "_selfExternDll.zip"},       {30, "_selfSplitStockPoolDir.zip"},
};

// The market class whose tables a channel kind loads; 0 for none.
uint16_t MarketClassOfKind(int kind)
{
    switch (kind) {
    case CONNECT_KIND_QUOTES: return 0x1000;
    case CONNECT_KIND_HONGKONG: return 0x2000;
    case CONNECT_KIND_FUTURES: return 0x4000;
    case CONNECT_KIND_FOREX: return 0x8000;
    case CONNECT_KIND_FOREIGN: return 0x5000;
    // With class 0 BuildMarketInitRequest skips the market types it is given, and the request goes
    // out without items.
    default: return 0;
    }
}

// T sets the field's width, so callers spell it out: a bare literal would be written as a
// four-byte int over its neighbours. Copying bytes also avoids alignment trouble. The caller keeps
// offset plus width inside the packet.
template <class T>
void Put(uint8_t* packet, int offset, T value)
{
    std::memcpy(packet + offset, &value, sizeof value);
}

CString SettingsPath(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

// Only the attributes are asked for, so a folder of that name counts as present too.
bool FileExists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Gives 0 both for a key never stored and when there is no application object; the builders also
// send 0 when they want no stored time to count.
int LastUpdated(const char* key)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt("LastUpdated", key, 0)) : 0;
}

// The request joins a list with the transfer's channel bits.
void Append(uint8_t* packet, int length, int kind, CPtrArray* requests, CWordArray* lengths)
{
    // Builders may answer null and then leave length at the previous packet's value, so the
    // pointer has to be tested before the length.
    if (!packet)
        return;
    // The packet belongs to this function once passed in: it ends up in the list or is freed here,
    // and callers must not free it.
    if (length <= 0) {
        FreeRequestPacket(packet);
        return;
    }
    SetRequestChannel(packet, length, kind);
    // Packet and length are added together because the two arrays are matched by index afterwards.
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
}

// A configuration file by name: 436 bytes, the local copy's stamp from
// "DownLoadCfg.cfg" unless told to send none.
uint8_t* BuildConfigFileRequest(const char* name, BYTE serial, bool noStamp, short* length)
{
    uint8_t* packet = AllocRequestPacket(kConfigFileSize);
    Put<uint16_t>(packet, 0, kConfigFileRequest);
    packet[2] = serial;
    Put<uint16_t>(packet, 16, 51);
    // Fills bytes 228 to 418, padding a short name with zeros; a longer name is cut at 191
    // characters.
    std::strncpy(reinterpret_cast<char*>(packet + 228), name, 191);
    if (!noStamp) {
        // The catalog's section is the full path of the file, not its bare name, so a stamp holds
        // for this settings folder only.
        const CString path = SettingsPath(name);
        const CString catalog = SettingsPath("DownLoadCfg.cfg");
        // Without a local copy the section is removed from the catalog, so an old stamp cannot be
        // matched with a file that is gone.
        if (FileExists(path))
            ReadIniHex(path, "1", packet + 20, 16, catalog);
        else
            WriteIniString(path, nullptr, nullptr, catalog);
        Put<uint32_t>(packet, 32, 1);
    }
    *length = kConfigFileSize;
    return packet;
}

uint8_t* BuildDataFileRequest(const DataFile& file, int mode, short* length)
{
    uint8_t* packet = AllocRequestPacket(kSmallRequestSize);
    Put<uint16_t>(packet, 0, file.type);
    // Presence is judged by the local name. A missing file sets byte 2 to 1 and forces the time to
    // 0, whatever the profile still holds.
    const bool missing = !FileExists(SettingsPath(file.localFile));
    packet[2] = missing ? 1 : 0;
    Put<uint16_t>(packet, 16, 1);
    // The condition groups as (mode == 2 || missing). With a stored time of 500 and the file
    // present, mode 0 or 1 sends 500 and mode 2 sends 0.
    Put<int32_t>(packet, 20, mode == 2 || missing ? 0 : LastUpdated(file.stampKey));
    *length = kSmallRequestSize;
    return packet;
}

uint8_t* BuildArchiveRequest(const Archive& archive, BYTE serial, int mode, short* length)
{
    uint8_t* packet = AllocRequestPacket(kArchiveSize);
    Put<uint16_t>(packet, 0, kArchiveRequest);
    packet[2] = serial;
    Put<uint16_t>(packet, 16, 33);
    const bool present = FileExists(SettingsPath(archive.name));
    // A stored time counts only while the archive itself is still there; if it was deleted, 0 is
    // sent as in mode 2.
    Put<int32_t>(packet, 20, mode == 2 || !present ? 0 : LastUpdated(archive.name));
    // The name takes bytes 24 to 278, which keeps it clear of the folder number at 280, the last
    // four bytes of the 284.
    std::strncpy(reinterpret_cast<char*>(packet + 24), archive.name, 255);
    Put<uint32_t>(packet, 280, static_cast<uint32_t>(archive.folder));
    *length = kArchiveSize;
    return packet;
}

// An express file the server offers, with the version of the stored copy.
uint8_t* BuildExpressFileRequest(const CString& name, short* length)
{
    // Null is a normal result here: Append ignores it, so an empty entry in the express list costs
    // nothing.
    if (name.IsEmpty())
        return nullptr;
    uint8_t* packet = AllocRequestPacket(kExpressRequestSize);
    Put<uint16_t>(packet, 0, kExpressRequest);
    Put<uint16_t>(packet, 16, 272);
    Put<uint16_t>(packet, 20, 13);
    Put<uint32_t>(packet, 24, GetLibraryVersion(name));
    std::strncpy(reinterpret_cast<char*>(packet + 36), name, 255);
    *length = kExpressRequestSize;
    return packet;
}

// Frees the packets and empties the array, so a second call finds nothing left to free. Only for
// packets from AllocRequestPacket.
void FreeList(CPtrArray& packets)
{
    for (INT_PTR i = 0; i < packets.GetSize(); ++i)
        FreeRequestPacket(packets[i]);
    packets.RemoveAll();
}

uint8_t* BuildEndRequest(short* length)
{
    uint8_t* packet = AllocRequestPacket(kSmallRequestSize);
    Put<uint16_t>(packet, 0, kTransferEnd);
    *length = kSmallRequestSize;
    return packet;
}

// The channel that asks for the files: the last switched-on one of those
// that transfer at all (the information channel never does).
bool IsLastTransferChannel(int kind)
{
    // A negative number lets any kind ask for the files, 0 lets none, and a positive one only the
    // kind of that channel. Otherwise several channels would request the same files.
    const int last = LastEnabledChannelNumber(true);
    return last < 0 || (last > 0 && ConnectKindOfChannel(last) == kind);
}

}  // namespace

uint8_t* CQKChildFrame::BuildReportPathRequest(short* length)
{
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(nullptr, 0, 0x0502, kInfoKeyReport, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)),
                             nullptr, "", kInfoKeyReport, "infopath.ini");
    // The 16 bytes cleared below end at offset 36, so a shorter or empty request is given up with
    // null.
    if (request.size() < 36)
        return nullptr;
    // The vector dies with this function, and the lists hold packets that FreeRequestPacket can
    // release, hence the copy.
    uint8_t* packet = AllocRequestPacket(static_cast<int>(request.size()));
    std::memcpy(packet, request.data(), request.size());
    // No stock: the paths are the market's.
    std::memset(packet + 20, 0, 16);
    *length = static_cast<short>(request.size());
    return packet;
}

// Lists the markets the client already holds for this channel's class, with their checksums. Mode
// 2 lists none, and the request is then the bare 36 bytes.
uint8_t* CQKChildFrame::BuildMarketInitRequest(BYTE serial, short* length, int mode, int kind)
{
    std::vector<std::pair<uint16_t, uint32_t>> items;
    if (mode != 2) {
        const uint16_t cls = MarketClassOfKind(kind);
        std::vector<int> types;
        ListMarketTypesWithStocks(types);
        for (int type : types) {
            // The top four bits are the class: on the quotes channel (0x1000) type 0x1100 stays
            // and 0x2100 is skipped.
            if (cls == 0 || (type & 0xF000) != cls)
                continue;
            const CMarketData* market = GetMarketInfo(static_cast<uint16_t>(type));
            items.emplace_back(static_cast<uint16_t>(type), market ? market->m_dwCrc : 0);
        }
    }
    // The count says how many items follow: only the markets of the class.
    const int size = kMarketInitHead + 8 * static_cast<int>(items.size());
    uint8_t* packet = AllocRequestPacket(size);
    Put<uint16_t>(packet, 0, kMarketInitRequest);
    packet[2] = serial;
    Put<uint32_t>(packet, 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
    // Two more than the items, in step with the size: three items give 5, and 20 + 5 * 8 = 60
    // bytes.
    Put<uint16_t>(packet, 16, static_cast<uint16_t>(items.size() + 2));
    if (mode != 2) {
        Put<uint16_t>(packet, 20, static_cast<uint16_t>(items.size()));
        Put<uint16_t>(packet, 22, kMarketInitMarker);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Items start at 24 and are 8 bytes apart, type first and checksum 4 bytes later: the
        // second has its type at 32 and its checksum at 36.
        Put<uint16_t>(packet, 24 + 8 * static_cast<int>(i), items[i].first);
        Put<uint32_t>(packet, 28 + 8 * static_cast<int>(i), items[i].second);
    }
    *length = static_cast<short>(size);
    return packet;
}

// Builds the requests in sending order and leaves the packets to the caller. Mode 0 sends what
// stamps, checksums and times there are, mode 1 drops the configuration stamps, mode 2 drops the
// market items and update times as well. Both list pairs may be the same arrays. The result counts
// the immediate list; it is 0 for the information channel, while other kinds have at least the end
// request.
int CQKChildFrame::BuildInitialRequests(BYTE serial, CPtrArray* immediate, CWordArray* immediateLengths,
                                        CPtrArray* bulk, CWordArray* bulkLengths, int mode, int kind)
{
    if (kind == CONNECT_KIND_INFO)
        return 0;
    short length = 0;
    uint8_t* packet = BuildMarketInitRequest(serial, &length, mode, kind);
    Append(packet, length, kind, bulk, bulkLengths);
    if (kind == CONNECT_KIND_QUOTES) {
        packet = BuildReportPathRequest(&length);
        Append(packet, length, kind, bulk, bulkLengths);
    }

    const bool last = IsLastTransferChannel(kind);
    if (last) {
        for (const ConfigFile& file : kConfigFiles) {
            const bool noStamp = file.stampByMode ? mode != 0 : true;
            packet = BuildConfigFileRequest(file.name, serial, noStamp, &length);
            // Clears the first four bytes of the stamp area, so this file goes out without a full
            // stamp even in mode 0.
            if (std::strcmp(file.name, "clientversion.ini") == 0)
                Put<uint32_t>(packet, 20, 0);
            if (file.bulk)
                Append(packet, length, kind, bulk, bulkLengths);
            else
                Append(packet, length, kind, immediate, immediateLengths);
        }
        // OnChannelReady refills these names from the loader's result, so they are those of the
        // latest login answer handled.
        const CStringArray& express = GetExpressNames();
        for (INT_PTR i = 0; i < express.GetSize(); ++i) {
            CString name = express[i];
            // Only the part before the colon is the file name: "a.dat:7" asks for a.dat.
            if (const int colon = name.Find(':'); colon >= 0)
                name = name.Left(colon);
            packet = BuildExpressFileRequest(name, &length);
            Append(packet, length, kind, bulk, bulkLengths);
        }
        const CString negative = SettingsPath("NegativeIndex.ini");
        for (const auto& [key, value] : ReadIniSectionPairs("SHOWVALUE", negative)) {
            // A key without a value names the file itself: key "abc" asks for abc.ini.
            const CString file = value.IsEmpty() ? key + ".ini" : value;
            // These names come from an ini file and get joined to the settings folder, so anything
            // but a plain file name is passed over.
            if (!IsPlainFileName(file))
                continue;
            packet = BuildConfigFileRequest(file, serial, mode != 0, &length);
            Append(packet, length, kind, immediate, immediateLengths);
        }
    }
    // Built for each kind that gets this far, and placed after the immediate configuration files.
    // When bulk and immediate share a list, the data files and archives follow it.
    packet = BuildEndRequest(&length);
    Append(packet, length, kind, immediate, immediateLengths);
    if (last) {
        for (const DataFile& file : kDataFiles) {
            packet = BuildDataFileRequest(file, mode, &length);
            Append(packet, length, kind, bulk, bulkLengths);
        }
        for (const Archive& archive : kArchives) {
            packet = BuildArchiveRequest(archive, serial, mode, &length);
            Append(packet, length, kind, bulk, bulkLengths);
        }
    }
    // Append takes over these packets; the local array only drops its pointers when it goes out of
    // scope, so nothing is freed twice.
    CPtrArray quotes;
    CWordArray quoteLengths;
    BuildMarketRequestList(&quotes, &quoteLengths);
    for (INT_PTR i = 0; i < quotes.GetSize(); ++i)
        Append(static_cast<uint8_t*>(quotes[i]), quoteLengths[i], kind, immediate, immediateLengths);
    return static_cast<int>(immediate->GetSize());
}

// Returns a reference to the one shared pointer, so StartInitialTransfer can store a new window in
// it and OnChannelReady finds the same window later.
CDlgWaitProgress*& ProgramWaitWindow()
{
    static CDlgWaitProgress* window = nullptr;
    return window;
}

void CQKChildFrame::StartInitialTransfer(int mode, int kind)
{
    // Done before the channel is looked up, so sending stays enabled even when the function
    // returns early.
    SetSendEnabled(1);
    const int number = ChannelOfConnectKind(kind);
    CCommDataManager* manager = GetCommDataManager();
    CCommChannel* channel = number ? manager->GetOpenChannel(number) : nullptr;
    if (!channel || channel->GetHandle() == 0)
        return;
    // A transfer the user asked for shows in the program's please-wait
    // window, made for it when missing; the transfer after a login adds its
    // line there when a window stands, else to the prompt.
    const bool progressChannel = manager->GetChannel(kind == CONNECT_KIND_INFO ? 3 : 1) != nullptr;
    CDlgWaitProgress*& wait = ProgramWaitWindow();
    if (mode != 0 && progressChannel && !wait)
        wait = new CDlgWaitProgress(0, &wait, this, 0);
    const CString line = GetChannelSiteName(kind) + ":正在传输初始化数据...";
    if (wait && progressChannel) {
        // A reusable window keeps its kind; others are marked as showing a transfer.
        if (wait->m_nKind != CDlgWaitProgress::kReusable)
            wait->m_nKind = CDlgWaitProgress::kTransfer;
        wait->AddText(line);
    } else {
        ShowFramePrompt(line);
    }
    const BYTE serial = NextRequestSerial(0);
    // The bulk requests go to the channel's transfer window, which sends
    // them as one batch over a connection of its own; without one they
    // travel with the immediate ones.
    CDataDownloadTempl* downloader = GetTransferWindow(number);
    CPtrArray requests;
    CWordArray lengths;
    CPtrArray bulk;
    CWordArray bulkLengths;
    // Without a transfer window both pointers lead to the immediate lists, so bulk stays empty and
    // the batch step below is skipped.
    CPtrArray* bulkList = downloader ? &bulk : &requests;
    CWordArray* bulkLengthList = downloader ? &bulkLengths : &lengths;
    const int count = BuildInitialRequests(serial, &requests, &lengths, bulkList, bulkLengthList, mode, kind);
    if (count <= 0) {
        FreeList(requests);
        FreeList(bulk);
        return;
    }
    // The batch gets its own copies of the bytes, which is why the bulk packets can be freed right
    // after queueing.
    if (downloader && bulk.GetSize() > 0) {
        std::vector<std::vector<uint8_t>> batch;
        for (INT_PTR i = 0; i < bulk.GetSize(); ++i) {
            const auto* packet = static_cast<const uint8_t*>(bulk[i]);
            batch.emplace_back(packet, packet + bulkLengths[i]);
        }
        QueueTransferRequest(downloader, batch, kTransferOption);
    }
    FreeList(bulk);
    CPtrArray stocks;
    SendDataRequests(serial, &requests, &lengths, &stocks, REQUEST_NOW | SEND_ALSO_LOCAL);
}
