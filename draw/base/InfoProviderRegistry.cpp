/*
 * Stores provider entries in two name maps that own them, beside a window map that only borrows
 * pointers to them and an independent text map. Name queries read the first map alone, so a
 * secondary entry does not affect them. While the registry is disabled, as it is at the start,
 * entries can be added but the value queries answer 1.
 */
#include "draw/base/InfoProviderRegistry.h"

InfoProviderEntry* CInfoProviderRegistry::Add(const InfoProviderEntry& entry, BOOL secondary)
{
    auto& map = secondary ? m_secondNames : m_names;
    auto& slot = map[entry.name.GetString()];
    // Adding a name again destroys the former entry, so pointers handed out for it earlier become
    // invalid.
    slot = std::make_unique<InfoProviderEntry>(entry);
    return slot.get();
}

void CInfoProviderRegistry::AddWindow(HWND window, InfoProviderEntry* entry) { m_windows[window] = entry; }

void CInfoProviderRegistry::SetText(const char* key, const char* value)
{
    m_texts[key ? key : ""] = value ? value : "";
}

CString CInfoProviderRegistry::GetText(const char* key) const
{
    auto it = m_texts.find(key ? key : "");
    return it == m_texts.end() ? CString() : it->second;
}

BOOL CInfoProviderRegistry::IsWindowNotRegistered(HWND window) const
{
    return m_bEnabled && m_windows.contains(window) ? FALSE : TRUE;
}

const InfoProviderEntry* CInfoProviderRegistry::Find(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_names.find(name);
    return it == m_names.end() ? nullptr : it->second.get();
}

int CInfoProviderRegistry::GetNameValue(const char* name) const
{
    if (!m_bEnabled)
        return 1;
    const InfoProviderEntry* entry = Find(name);
    return entry ? entry->value : 1;
}

int CInfoProviderRegistry::GetPairValue(const char* first, const char* second) const
{
    const InfoProviderEntry* a = Find(first);
    if (!m_bEnabled || !a || !Find(second))
        return 1;
    return a->value;
}

// Frees the entries that the window map points to, so both go together; the enabled state stays as
// it was.
void CInfoProviderRegistry::Clear()
{
    m_names.clear();
    m_secondNames.clear();
    m_windows.clear();
    m_texts.clear();
}

CInfoProviderRegistry* GetInfoProviderRegistry()
{
    static CInfoProviderRegistry registry;
    return &registry;
}
