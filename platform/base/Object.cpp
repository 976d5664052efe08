#include "platform/base/Object.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>


constinit CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), TM_NO_SCHEMA,
                                                 nullptr, nullptr};

namespace {

// Base address of the loaded module (program or shared library) that holds
// the address; null when it lies in none. Every class registers at start-up:
// the loader's own table of modules answers without the symbol walk of
// dladdr, which would go through all of a library's exports each time.
const void* ModuleOf(const void* address)
{
    dl_find_object found{};
    if (address && _dl_find_object(const_cast<void*>(address), &found) == 0)
        return found.dlfo_map_start;
    return nullptr;
}

struct ClassEntry {
    CRuntimeClass* cls;
    const void* module;
};

// The process-wide class list. Built on first use, so registrations from
// static initialisers of any module, in any order, find it ready.
class ClassList {
public:
    static ClassList& Instance()
    {
        static ClassList list;
        return list;
    }

    void Add(CRuntimeClass* cls)
    {
        const void* module = ModuleOf(cls);
        std::lock_guard lock(m_mutex);
        m_entries.push_back({cls, module});
    }

    void Remove(CRuntimeClass* cls)
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [cls](const ClassEntry& e) { return e.cls == cls; });
        if (it != m_entries.end())
            m_entries.erase(it);
    }

    // The class of that name registered by the preferred module, else the
    // first one registered by any module.
    CRuntimeClass* Find(const char* name, const void* preferredModule)
    {
        if (!name)
            return nullptr;
        std::lock_guard lock(m_mutex);
        CRuntimeClass* fallback = nullptr;
        for (const ClassEntry& e : m_entries) {
            if (std::strcmp(e.cls->m_lpszClassName, name) != 0)
                continue;
            if (e.module == preferredModule)
                return e.cls;
            if (!fallback)
                fallback = e.cls;
        }
        return fallback;
    }

private:
    std::mutex m_mutex;
    std::vector<ClassEntry> m_entries;
};

}  // namespace

CRuntimeClass* TmFindClass(LPCSTR name, const void* preferredModule)
{
    return ClassList::Instance().Find(name, preferredModule);
}

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass) {
        if (cls == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

const void* TmModuleOf(const void* address) { return ModuleOf(address); }

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != TM_NO_SCHEMA;
}

CClassRegistration::CClassRegistration(CRuntimeClass* pClass) : m_pClass(pClass)
{
    ClassList::Instance().Add(pClass);
}

CClassRegistration::~CClassRegistration() { ClassList::Instance().Remove(m_pClass); }
