/*
 * Keeps the bindings to external data libraries and runs the program's shutdown. Bindings are made
 * on first request and shared by name until ReleaseOutDataLibs drops them. ReleaseProgramObjects
 * calls the release steps in a fixed order, with hooks filling in the steps that are installed
 * from outside; a hook that is not set is skipped.
 */
#include "frames/ProgramRelease.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "comm/InitPacketWorker.h"
#include "comm/local/LocalCommHandler.h"
#include "core/MarketTable.h"
#include "core/OutDataLib.h"
#include "frames/ChatCommand.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/HostLinks.h"
#include "frames/FormulaLibrary.h"
#include "frames/InfoDownload.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/window/WinUser.h"

namespace {

// Keyed by the name as given: one binding per name for the program's life.
std::map<std::string, std::unique_ptr<COutDataLib>>& OutDataLibs()
{
    static std::map<std::string, std::unique_ptr<COutDataLib>> libraries;
    return libraries;
}

ProgramReleaseHooks& Hooks()
{
    static ProgramReleaseHooks hooks;
    return hooks;
}

DWORD g_secondUiThread = 0;

void Run(const std::function<void()>& step)
{
    if (step)
        step();
}

// The local data server's connection goes before the handler forgets it.
void CloseLocalServer()
{
    CRequestSender* sender = GetProgramRequestSender();
    const uint32_t handle = sender ? sender->GetLocalConnection() : 0;
    if (!handle)
        return;
    GetLocalCommHandler()->Close(handle);
    // Zero means no connection, so a second call finds nothing to close.
    sender->SetLocalConnection(0);
}

}  // namespace

COutDataLib* GetOutDataLib(const CString& name)
{
    if (name.IsEmpty())
        return nullptr;
    auto& libraries = OutDataLibs();
    // try_emplace adds an empty entry only for a new name, and "made" tells that its binding must
    // still be built. Names differing in case get separate bindings.
    auto [it, made] = libraries.try_emplace(name.GetString());
    if (made)
        it->second = std::make_unique<COutDataLib>(name);
    return it->second.get();
}

COutDataLib* GetInfoDataLib() { return GetOutDataLib("brevane.dll"); }

void ReleaseOutDataLibs()
{
    // Each library is freed before its binding is destroyed. Pointers handed out earlier are
    // invalid after this, and a later request makes a new binding.
    for (auto& [name, library] : OutDataLibs())
        library->Free();
    OutDataLibs().clear();
}

int OutDataLibCount() { return static_cast<int>(OutDataLibs().size()); }

bool CallInfoFeed(const uint8_t* packet, int length, std::vector<uint8_t>* answer)
{
    constexpr int32_t kDecodeCode = 0x101;
    COutDataLib* library = GetInfoDataLib();
    if (!library || !library->m_getOutData || !packet || length <= 0 || !answer)
        return false;
    OutDataRequest request;
    request.Resize(length);
    if (!request.data)
        return false;
    std::memcpy(request.data, packet, static_cast<size_t>(length));
    OutDataRequest result(FALSE);
    library->Call(&request, &result, kDecodeCode);
    // The request is cleared before the result is tested, so this happens with or without an
    // answer. On failure the caller's vector keeps its old content.
    request.Clear();
    if (!result.HasData())
        return false;
    // Copied out because the result record is local to this call.
    answer->assign(result.data, result.data + result.length);
    return true;
}

void SetProgramReleaseHooks(ProgramReleaseHooks hooks) { Hooks() = std::move(hooks); }
const ProgramReleaseHooks& GetProgramReleaseHooks() { return Hooks(); }

void SetSecondUiThreadId(DWORD threadId) { g_secondUiThread = threadId; }

void StopProgramCalculations() { Run(Hooks().stopCalculations); }

void ReleaseProgramObjects()
{
    // A market packet the worker has in hand still writes into the tables.
    StopInitPacketWorker();
    Run(Hooks().batchCalculation);
    // Comes after the worker is stopped and the batch calculation hook has run, since the market
    // tables are gone from here on.
    FreeAllMarkets();
    Run(Hooks().tickDetailState);
    ShutDownDrawLib();
    CFormulaLibrary::Release();
    if (g_secondUiThread) {
        ::PostThreadMessageA(g_secondUiThread, RWM_PYM_GET_PYMMAIN, 0, 0);
        // The message is only posted, without waiting for the thread. Clearing the id keeps a
        // second release from posting again.
        g_secondUiThread = 0;
    }
    FreeColumnCatalogue();
    ReleaseChatLibrary();
    Run(Hooks().programObjects);
    CloseLocalServer();
    ReleaseInfoDownloader();
    ReleaseOutDataLibs();
    // The hook runs before the call below unregisters the ticker and clears the pointer to it.
    Run(Hooks().tickerShutDown);
    ShutDownProgramTicker();
}
