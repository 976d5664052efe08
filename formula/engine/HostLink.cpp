#include "formula/engine/HostLink.h"

#include <mutex>

#include "formula/engine/HostWindow.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Array.h"

namespace {

struct HostLinkState {
    CSymbolMap* formulas = nullptr;
    CSymbolMap* shared = nullptr;
    CSymbolMap* builtins = nullptr;
    bool ownTables = false;  // made here because no host gave them
    CQKDataSource* defaultSource = nullptr;
    HWND hostWindow = nullptr;
    HWND target = nullptr;
    HostNotifyFn notify = nullptr;
    void* afterSource = nullptr;
    void* imageList = nullptr;
    void* columnGroups = nullptr;
    void* codeMap = nullptr;
    bool builtinsRegistered = false;
};

HostLinkState& State()
{
    static HostLinkState state;
    return state;
}

void* ItemAt(const CPtrArray& links, int i)
{
    return i < links.GetSize() ? links.GetAt(i) : nullptr;
}

// Takes the items of the host's answer. Items 0 to 8 are required; the hooks
// are taken only as a pair, so a block is never freed by another allocator
// than the one that made it.
void TakeHostLinks(const CPtrArray& links)
{
    HostLinkState& s = State();
    s.formulas = static_cast<CSymbolMap*>(ItemAt(links, kLinkFormulaTable));
    s.shared = static_cast<CSymbolMap*>(ItemAt(links, kLinkSharedTable));
    s.builtins = static_cast<CSymbolMap*>(ItemAt(links, kLinkBuiltinTable));
    s.notify = reinterpret_cast<HostNotifyFn>(ItemAt(links, kLinkNotify));
    s.defaultSource = static_cast<CQKDataSource*>(ItemAt(links, kLinkDefaultSource));
    s.afterSource = ItemAt(links, kLinkAfterSource);
    s.imageList = ItemAt(links, kLinkImageList);
    s.target = s.hostWindow;
    s.columnGroups = ItemAt(links, kLinkColumnGroups);
    auto alloc = reinterpret_cast<HostAllocFn>(ItemAt(links, kLinkAllocHook));
    auto free = reinterpret_cast<HostFreeFn>(ItemAt(links, kLinkFreeHook));
    if (alloc && free)
        SetHostHooks(alloc, free);
    if (auto* codeMapAddress = static_cast<void**>(ItemAt(links, kLinkCodeMapAddress)))
        s.codeMap = *codeMapAddress;
}

}  // namespace

CSymbolMap* GetFormulaTable() { return State().formulas; }
CSymbolMap* GetSharedTable() { return State().shared; }
CSymbolMap* GetBuiltinTable() { return State().builtins; }

void SetEngineTables(CSymbolMap* formulas, CSymbolMap* shared, CSymbolMap* builtins)
{
    HostLinkState& s = State();
    s.formulas = formulas;
    s.shared = shared;
    s.builtins = builtins;
}

namespace {
thread_local CQKDataSource* t_threadSource = nullptr;
thread_local bool t_sharedAnswers = false;

std::recursive_mutex& AnswerTurns()
{
    static std::recursive_mutex turns;
    return turns;
}
}  // namespace

void SetSharedHostAnswers(bool shared) { t_sharedAnswers = shared; }

HostAnswerTurn::HostAnswerTurn() : m_held(t_sharedAnswers)
{
    if (m_held)
        AnswerTurns().lock();
}

HostAnswerTurn::~HostAnswerTurn()
{
    if (m_held)
        AnswerTurns().unlock();
}

CQKDataSource* GetDefaultDataSource() { return t_threadSource ? t_threadSource : State().defaultSource; }
void SetThreadDataSource(CQKDataSource* source) { t_threadSource = source; }
void SetDefaultDataSource(CQKDataSource* source) { State().defaultSource = source; }
HWND GetDataRequestTarget() { return State().target; }
void SetDataRequestTarget(HWND window) { State().target = window; }
HWND GetHostWindow() { return State().hostWindow; }
HostNotifyFn GetHostNotify() { return State().notify; }
void* GetHostAfterSource() { return State().afterSource; }
void* GetHostImageList() { return State().imageList; }
void* GetHostColumnGroups() { return State().columnGroups; }
void* GetHostCodeMap() { return State().codeMap; }

CSymbolMap* SetupHostLinks(HWND hostWindow, RegisterBuiltinsFn registerBuiltins)
{
    HostLinkState& s = State();
    if (hostWindow)
        s.hostWindow = hostWindow;
    if (s.formulas || s.shared || s.builtins)
        return s.formulas;

    const CPtrArray* links = nullptr;
    if (s.hostWindow && EngineIsWindow(s.hostWindow))
        links = reinterpret_cast<const CPtrArray*>(EngineSendMessage(
            s.hostWindow, GetFormulaMessages().compileData, COMPILE_DATA_GET_HOST_LINKS, 0));
    // A host that gives fewer than the nine required items is treated like
    // no host: the library then works alone with tables of its own.
    if (links && links->GetSize() > kLinkAllocHook && ItemAt(*links, kLinkFormulaTable) &&
        ItemAt(*links, kLinkSharedTable) && ItemAt(*links, kLinkBuiltinTable)) {
        TakeHostLinks(*links);
    } else {
        s.formulas = new CSymbolMap;
        s.shared = new CSymbolMap;
        s.builtins = new CSymbolMap;
        s.ownTables = true;
    }
    // A host that filled its built-in table registered its own copies,
    // which read the data sources its scans set; ours would replace them
    // with functions blind to those.
    const bool hostHasBuiltins = !s.ownTables && s.builtins && !s.builtins->IsEmpty();
    if (registerBuiltins && !s.builtinsRegistered && !hostHasBuiltins) {
        s.builtinsRegistered = true;
        registerBuiltins(&s.builtins);
    }
    return s.formulas;
}

void ResetHostLinks()
{
    HostLinkState& s = State();
    if (s.ownTables) {
        CSymbolMap::DeleteAll(s.formulas, true);
        CSymbolMap::DeleteAll(s.shared, true);
        CSymbolMap::DeleteAll(s.builtins, true);
    }
    s = HostLinkState{};
}
