/*
 * Turns information request packets into download tasks and hands them to one shared downloader,
 * which is created and configured on first use. SendInfoRequest builds the site's address, picks
 * an item builder from the packet type, and submits the task; each item carries the whole packet
 * encoded in its address. The site names are shared static data: GetInfoDownloader fills them, and
 * BuildInfoUrl then reads the server entry by them. Task records point into the task's own
 * strings, so a task must outlive the call that uses its record.
 */
#include "frames/InfoDownload.h"

#include <algorithm>
#include <cstring>

#include "comm/CommSiteConfig.h"
#include "comm/local/FreeFileNames.h"
#include "core/FolderTable.h"
#include "core/OutsideLibraries.h"
#include "core/StockCode.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

namespace {

constexpr const char* kSiteSection = "资讯站点";
constexpr const char* kSiteLabel = "资讯";
constexpr const char* kLoopback = "127.0.0.1";

std::unique_ptr<CDownloadLib>& Downloader()
{
    static std::unique_ptr<CDownloadLib> downloader;
    return downloader;
}

// Static storage matters here, because tasks carry the address of this object as a plain integer
// to the downloader.
InfoSiteNames& SiteNames()
{
    static InfoSiteNames names{};
    return names;
}

bool Usable(const uint8_t* packet, int length) { return packet && length >= 1; }

// A one-byte packet gives type 0, which matches none of the special families.
uint16_t TypeOf(const uint8_t* packet, int length)
{
    uint16_t type = 0;
    if (length >= 2)
        std::memcpy(&type, packet, 2);
    return type;
}

// Text of a fixed field of the packet, up to its first zero byte; empty
// when the field lies past the packet's end.
CString FieldText(const uint8_t* packet, int length, int offset, int size)
{
    if (length <= offset)
        return CString();
    // The field is clipped to what was received: offset 23 and size 16 in a 30-byte packet leave 7
    // readable bytes. strnlen then keeps a field without a zero byte from running on.
    const int room = std::min(size, length - offset);
    const char* text = reinterpret_cast<const char*>(packet + offset);
    return CString(text, static_cast<int>(strnlen(text, static_cast<size_t>(room))));
}

CString ItemAddress(const CString& address, const uint8_t* packet, int length)
{
    CString encoded;
    EncodeMarkedBlock(encoded, packet, length);
    return address + encoded;
}

void Add(CInfoDownloadTask* task, const CString& name, const CString& address)
{
    task->items.push_back({name, address});
}

}  // namespace

// Rebuilds the pointer array from the items on each call. The record holds raw pointers to the
// CString buffers and to m_items, so changing any text or item afterwards calls for a new
// Record().
DownloadTaskInfo* CInfoDownloadTask::Record()
{
    m_items.clear();
    for (const Item& item : items)
        m_items.push_back({item.name.GetString(), item.address.GetString()});
    DownloadTaskInfo& info = m_record.info;
    info.name = address.GetString();
    info.workFolder = saveFolder.GetString();
    info.fileFlag = startFlag;
    info.owner = window;
    info.unused = secondFlag;
    info.fileFlagOrSite = pointer;
    info.programFolder = programFolder.GetString();
    info.workFolder2 = secondFolder.GetString();
    info.kind = kind;
    m_record.itemCount = static_cast<int32_t>(m_items.size());
    m_record.items = m_items.data();
    return &m_record.info;
}

const InfoSiteNames& GetInfoSiteNames() { return SiteNames(); }

// Later calls return at once, so configuration happens once per binding. The site names must be
// filled before OperatorA, since the configuration task passes their address.
CDownloadLib* GetInfoDownloader()
{
    if (Downloader())
        return Downloader().get();
    Downloader() = std::make_unique<CDownloadLib>();
    Downloader()->Load();
    InfoSiteNames& names = SiteNames();
    // Copying one byte less than the array keeps the final zero from the static initialisation, so
    // the text stays terminated.
    std::strncpy(names.section, kSiteSection, sizeof names.section - 1);
    std::strncpy(names.label, kSiteLabel, sizeof names.label - 1);
    CInfoDownloadTask config;
    config.kind = DOWNLOAD_KIND_SITE_CONFIG;
    if (CWinApp* app = AfxGetApp(); app && app->m_pszProfileName)
        config.address = app->m_pszProfileName;
    config.pointer = reinterpret_cast<intptr_t>(&names);
    Downloader()->OperatorA(config.Record());
    return Downloader().get();
}

void ReleaseInfoDownloader()
{
    // The end function belongs to the loaded binding, so it has to be called before the reset
    // destroys that binding. A later GetInfoDownloader starts over with a new one.
    if (Downloader() && Downloader()->m_end)
        reinterpret_cast<PymEndFn>(Downloader()->m_end)();
    Downloader().reset();
}

CString BuildInfoUrl(const CString& command, const CString& path)
{
    // Called for its side effect: the first call fills the site names that ReadServerEntry needs
    // below.
    GetInfoDownloader();
    if (!AfxGetApp())
        return CString("http://") + kLoopback + "/info/Info.dll?GetInfo&";
    CCommSiteConfig sites;
    ServerEntry entry;
    if (sites.ReadServerEntry(SiteNames().section, entry, -1) < 0)
        return CString("http://") + kLoopback + "/info/Info.dll?Info&";
    const CString usePath = entry.m_strVirtualPath.IsEmpty() ? path : entry.m_strVirtualPath;
    const CString base = "http://" + entry.m_strAddress + "/";
    if (usePath.IsEmpty())
        return base;
    if (command.IsEmpty())
        return base + usePath;
    return base + usePath + command + "&";
}

BOOL AddFormulaItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length)
{
    if (!task || !Usable(packet, length))
        return FALSE;
    Add(task, "下载公式", ItemAddress(address, packet, length));
    return TRUE;
}

BOOL AddNamedRequestItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length)
{
    if (!task || !Usable(packet, length))
        return FALSE;
    Add(task, FieldText(packet, length, 16, 16), ItemAddress(address, packet, length));
    return TRUE;
}

BOOL AddTitledRequestItem(CInfoDownloadTask* task, const CString& address, const uint8_t* packet, int length)
{
    // Bits 8 to 11 of the type must be 0xB: 0x0B12 passes and 0x0A12 is refused. The name starts
    // at offset 23 here, not at 16 as in AddNamedRequestItem.
    if (!task || !Usable(packet, length) || (TypeOf(packet, length) & 0x0F00) != 0x0B00)
        return FALSE;
    Add(task, FieldText(packet, length, 23, 16), ItemAddress(address, packet, length));
    return TRUE;
}

// Adds one item per stock code; the entries start at offset 22, right after the 16-bit count. The
// items differ in name alone, as each address encodes the same full packet. TRUE means the packet
// was usable, even if no code was added.
BOOL AddStockListItems(CInfoDownloadTask* task, const char* address, const uint8_t* packet, int length)
{
    if (!task || !Usable(packet, length))
        return FALSE;
    int16_t count = 0;
    if (length >= 22)
        std::memcpy(&count, packet + 20, 2);
    // The count comes with the packet: only entries inside it are read.
    const int fits = std::max(0, (length - 22) / static_cast<int>(sizeof(StockCode)));
    const CString itemAddress = ItemAddress(address ? address : "", packet, length);
    for (int i = 0; i < std::min<int>(count, fits); ++i) {
        StockCode code;
        std::memcpy(&code, packet + 22 + i * sizeof(StockCode), sizeof code);
        Add(task, code.GetCode(), itemAddress);
    }
    return TRUE;
}

BOOL AddStockItem(CInfoDownloadTask* task, const char* address, const uint8_t* packet, int length, int)
{
    if (!task || !Usable(packet, length) || length < 16 + static_cast<int>(sizeof(StockCode)))
        return FALSE;
    StockCode code;
    std::memcpy(&code, packet + 16, sizeof code);
    Add(task, code.GetCode(), ItemAddress(address ? address : "", packet, length));
    return TRUE;
}

void SubmitInfoTask(CInfoDownloadTask* task, const CString& address)
{
    // A NULL task is turned away before the downloader would be created for it.
    CDownloadLib* downloader = task ? GetInfoDownloader() : nullptr;
    if (!downloader)
        return;
    task->startFlag = 1;
    task->address = address;
    task->saveFolder = GetFolderPath(FOLDER_DOWNLOAD_TEMP);
    CWnd* main = AfxGetMainWnd();
    task->window = main ? main->m_hWnd : nullptr;
    task->secondFlag = 1;
    task->programFolder = GetProgramFolder();
    task->secondFolder = GetFolderPath(FOLDER_DOWNLOAD_TEMP);
    // Record() comes last because it captures pointers to the texts assigned above.
    downloader->OperatorA(task->Record());
}

void CQKChildFrame::SendInfoRequest(const uint8_t* packet, int length, int, int)
{
    if (!packet || length < 1)
        return;
    CInfoDownloadTask task;
    const CString address = BuildInfoUrl("PymInfoCommand", "info/Info.dll?");
    const uint16_t type = TypeOf(packet, length);
    // The family is the low half of the type's high byte, and low is the last hex digit. Type
    // 0x0102 gives family 1 and low 2, a stock list. The family tests for 9, A and B come first,
    // so 0x0909 is a named request and not a formula, although its low digit is 9.
    const int family = (type >> 8) & 0xF;
    const int low = type & 0xF;
    if (family == 0x9 || family == 0xA)
        AddNamedRequestItem(&task, address, packet, length);
    else if (family == 0xB)
        AddTitledRequestItem(&task, address, packet, length);
    else if (low == 2 && family == 0x1)
        AddStockListItems(&task, address, packet, length);
    else if (low == 2 && family == 0x2)
        AddStockItem(&task, address, packet, length, 1);
    else if (low == 9)
        AddFormulaItem(&task, address, packet, length);
    // The downloader is told which information site the items are for.
    task.pointer = reinterpret_cast<intptr_t>(&GetInfoSiteNames());
    SubmitInfoTask(&task, address);
}
