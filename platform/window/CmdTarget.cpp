/*
 * Turns a window message or a command into a call of the handler listed in a class's message map,
 * searching the class's own table before its bases'. DispatchMapMessage handles window messages
 * through a per-thread cache, while OnCmdMsg matches message, code and id afresh. CCmdUI builds on
 * the second path: DoUpdate passes itself to OnCmdMsg, and the update handler calls back Enable,
 * SetCheck, SetRadio or SetText. Those act on a menu item through the installed CmdUIMenuOps, or
 * on a control window directly.
 */
#include "platform/window/CmdTarget.h"

#include <atomic>

#include "platform/window/Wnd.h"

using tidemark::window::MessageCall;
using tidemark::window::MessageMap;
using tidemark::window::MessageMapEntry;

namespace tidemark::window {
namespace {

// A registered entry whose variable is still 0 must match nothing, or it would take message 0.
bool MatchesWindowMessage(const MessageMapEntry& entry, UINT message)
{
    if (entry.registered)
        return *entry.registered != 0 && *entry.registered == message;
    return entry.message == message;
}

// Derived tables come first, so a class's entry hides its base's entry for the same message.
const MessageMapEntry* ScanForMessage(const MessageMap* map, UINT message)
{
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry)
            if (MatchesWindowMessage(*entry, message))
                return entry;
    return nullptr;
}

// Lookups of ordinary messages are remembered per thread (the tables never
// change). Registered messages are always looked up afresh: their numbers
// are read from the variables when a message arrives.
struct CacheSlot {
    const MessageMap* map = nullptr;
    UINT message = 0;
    const MessageMapEntry* entry = nullptr;
};
constexpr size_t kCacheSize = 512;
thread_local CacheSlot t_cache[kCacheSize];

std::atomic<const CmdUIMenuOps*> g_menuOps{nullptr};

}  // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message)
{
    if (message >= TM_FIRST_REGISTERED_MESSAGE)
        return ScanForMessage(map, message);
    // The multiplier is odd, so for one map any 512 consecutive message numbers fall into
    // different slots. Overflow just wraps. Colliding pairs overwrite each other, which is why
    // both map and message are compared below.
    const size_t index = ((reinterpret_cast<uintptr_t>(map) >> 4) ^ (message * 2654435761u)) % kCacheSize;
    CacheSlot& slot = t_cache[index];
    if (slot.map != map || slot.message != message) {
        // A null result is stored too, so messages without a handler also skip the scan next time.
        slot.entry = ScanForMessage(map, message);
        slot.map = map;
        slot.message = message;
    }
    return slot.entry;
}

// The id range includes both ends: an entry with id 100 and lastId 109 takes 109 but not 110.
const MessageMapEntry* FindCommandEntry(const MessageMap* map, UINT message, UINT code, UINT id)
{
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry)
            if (!entry->registered && entry->message == message && entry->code == code && id >= entry->id &&
                id <= entry->lastId)
                return entry;
    return nullptr;
}

// Keeps the pointer, not a copy, so the table must outlive its use. With null installed, menu
// items ignore updates.
void SetCmdUIMenuOps(const CmdUIMenuOps* ops) { g_menuOps = ops; }

}  // namespace tidemark::window

// ---------------------------------------------------------------------------
// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // The lone default entry has a null handler and so ends the table at once; the null base ends
    // the chain.
    static const MessageMapEntry entries[] = {MessageMapEntry{}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT message = WM_COMMAND;
    UINT code = static_cast<UINT>(CN_UPDATE_COMMAND_UI);
    // CN_UPDATE_COMMAND_UI is -1 and must be tested before splitting, as its high word would read
    // as message 0xFFFF. Otherwise a high word of 0 means WM_COMMAND: nCode 0 becomes WM_COMMAND
    // with code 0. Update entries match code 0xFFFFFFFF, which no LOWORD can equal.
    if (nCode != CN_UPDATE_COMMAND_UI) {
        message = HIWORD(static_cast<UINT>(nCode));
        code = LOWORD(static_cast<UINT>(nCode));
        if (message == 0)
            message = WM_COMMAND;
    }
    const MessageMapEntry* entry = tidemark::window::FindCommandEntry(GetMessageMap(), message, code, nID);
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = entry;
        return TRUE;
    }
    MessageCall call;
    call.message = message;
    call.id = nID;
    call.extra = pExtra;
    // FALSE from a handler that declines reads like no handler at all, so a caller can route on.
    return entry->handler(this, call);
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const MessageMapEntry* entry = tidemark::window::FindMessageEntry(GetMessageMap(), message);
    if (!entry)
        return FALSE;
    MessageCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    // When the handler declines, *pResult is left untouched.
    if (!entry->handler(this, call))
        return FALSE;
    if (pResult)
        *pResult = call.result;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CCmdUI

namespace {
constexpr UINT kButtonSetCheck = 0x00F1;  // BM_SETCHECK

bool IsButton(CWnd* wnd)
{
    char name[16] = {};
    return wnd && ::GetClassNameA(wnd->m_hWnd, name, sizeof name) > 0 &&
           CString(name).CompareNoCase("Button") == 0;
}
}  // namespace

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        if (auto* ops = tidemark::window::g_menuOps.load(); ops && ops->enable)
            ops->enable(*this, bOn);
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    // Set even if nothing could be changed: DoUpdate reads it as "the handler decided the state".
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) {
        if (auto* ops = tidemark::window::g_menuOps.load(); ops && ops->setCheck)
            ops->setCheck(*this, nCheck);
    } else if (IsButton(m_pOther)) {
        m_pOther->SendMessage(kButtonSetCheck, static_cast<WPARAM>(nCheck), 0);
    }
}

// Falls back to a plain check mark for controls, and for menus whose operations lack setRadio.
void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu) {
        if (auto* ops = tidemark::window::g_menuOps.load(); ops && ops->setRadio) {
            ops->setRadio(*this, bOn);
            return;
        }
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu) {
        if (auto* ops = tidemark::window::g_menuOps.load(); ops && ops->setText)
            ops->setText(*this, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // Id 0 and ids with an all-ones low word (separators, popups) carry no command.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || !pTarget)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // Also reached when an update handler ran but set only the text or check. Passing info makes
    // OnCmdMsg look for a command handler without running it, and the answer becomes the enabled
    // state.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
