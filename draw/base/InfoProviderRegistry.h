#pragma once
// The registry of information-provider windows that the information service
// keeps: providers by name (two name maps), by window, and a text map. An
// entry's kind word carries provider flags in its top four bits.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct InfoProviderEntry {
    uint32_t kind = 0;  // top four bits: provider flags
    int32_t id = 0;
    int32_t value = 1;
    CString name;
};

class CInfoProviderRegistry {
public:
    CInfoProviderRegistry() = default;
    ~CInfoProviderRegistry() = default;
    CInfoProviderRegistry(const CInfoProviderRegistry&) = delete;
    CInfoProviderRegistry& operator=(const CInfoProviderRegistry&) = delete;

    void Enable(BOOL enable) { m_bEnabled = enable; }
    BOOL IsRegistryEnabled() const { return m_bEnabled; }
    // Registers an entry under its name (the second map when secondary).
    InfoProviderEntry* Add(const InfoProviderEntry& entry, BOOL secondary = FALSE);
    void AddWindow(HWND window, InfoProviderEntry* entry);
    void SetText(const char* key, const char* value);
    CString GetText(const char* key) const;

    // 0 only when the registry is enabled and the window is registered.
    BOOL IsWindowNotRegistered(HWND window) const;
    // The stored value of a name; 1 when absent or when the registry is off.
    int GetNameValue(const char* name) const;
    // The value of the first name when both names are registered, else 1.
    int GetPairValue(const char* first, const char* second) const;
    // The negated value of a name.
    int GetNegatedValue(const char* name) const { return -GetNameValue(name); }
    // Deletes every entry and empties every map.
    void Clear();

private:
    const InfoProviderEntry* Find(const char* name) const;

    BOOL m_bEnabled = FALSE;
    std::map<std::string, std::unique_ptr<InfoProviderEntry>> m_names;
    std::map<std::string, std::unique_ptr<InfoProviderEntry>> m_secondNames;
    std::map<HWND, InfoProviderEntry*> m_windows;
    std::map<std::string, CString> m_texts;
};

inline uint32_t GetInfoProviderFlags(const InfoProviderEntry* entry) { return entry ? entry->kind & 0xF0000000u : 0; }
inline BOOL IsSameProviderId(const InfoProviderEntry* entry, int id) { return entry && entry->id == id; }
// The information service's registry, one per program.
CInfoProviderRegistry* GetInfoProviderRegistry();
