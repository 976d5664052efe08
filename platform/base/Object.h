#pragma once
// CObject with run-time class information, create-by-class and the class list
// that archives use to create an object from its stored class name.
//
// Every class with run-time information has one CRuntimeClass record, filled
// at compile time (constant initialisation), so registration from any static
// initialiser finds its records complete whatever the initialisation order.
// IMPLEMENT_DYNAMIC, IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL also enter the
// record into the class list, which lives in the platform library (one per
// process). Both deliverables may register a class of the same name (each
// links its own copy of the shared code); a lookup by name then prefers the
// record of the module the lookup comes from, as each module has its own
// class list on Windows.

#include "platform/base/WinTypes.h"

class CObject;
class CArchive;
class CDumpContext;

// Code and data of which each module (the program, each shared library) has
// its own copy: hidden from the dynamic linker, so no module's copy stands in
// for another's.
#define TM_MODULE_LOCAL __attribute__((visibility("hidden")))

// An object in every module that uses the class list; its address tells a
// lookup by name which module asks.
TM_MODULE_LOCAL inline const char tmModuleAnchor = 0;

// Schema bit: objects of older schemas are loaded too; the loaded schema is
// then reported by CArchive::GetObjectSchema.
#define VERSIONABLE_SCHEMA (0x80000000u)
// Schema of classes that are not serializable.
#define TM_NO_SCHEMA 0xFFFFu

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // TM_NO_SCHEMA when the class is not serializable
    CObject* (*m_pfnCreateObject)();  // null when the class is not creatable
    CRuntimeClass* m_pBaseClass;

    // A new object of this class (owned by the caller), or null when the class
    // cannot be created.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Class-list lookups by exact (case-sensitive) name; null when unknown.
    // The calling module's record of the name comes first: these are
    // compiled into every module, each with the address of its own anchor.
    TM_MODULE_LOCAL static CRuntimeClass* FromName(LPCSTR lpszClassName);
    TM_MODULE_LOCAL static CObject* CreateObject(LPCSTR lpszClassName);

    // Class reference in an archive: u16 schema, u16 name length, name bytes.
    void Store(CArchive& ar) const;
    // Reads a class reference; null when the name is unknown or too long.
    // *pwSchemaNum receives the stored schema.
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

class CObject {
public:
    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    // Diagnostics of the class library; nothing to check or dump here.
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const {}

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    // Subclasses may be copied; a bare CObject is never sliced into a copy.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Enters a run-time class into the class list for the lifetime of the object
// (a library unloaded with dlclose takes its classes out again).
class CClassRegistration {
public:
    explicit CClassRegistration(CRuntimeClass* pClass);
    ~CClassRegistration();
    CClassRegistration(const CClassRegistration&) = delete;
    CClassRegistration& operator=(const CClassRegistration&) = delete;

private:
    CRuntimeClass* m_pClass;
};

// Class-list lookup behind FromName: the class of that name registered by the
// preferred module (see TmModuleOf), else the first registered by any module.
CRuntimeClass* TmFindClass(LPCSTR name, const void* preferredModule);
// The loaded module (program or shared library) that holds the address.
const void* TmModuleOf(const void* address);

inline CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    return TmFindClass(lpszClassName, TmModuleOf(&tmModuleAnchor));
}

inline CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    CRuntimeClass* cls = FromName(lpszClassName);
    return cls ? cls->CreateObject() : nullptr;
}

// Loads an object through the archive and checks that it is of the requested
// class (defined in Archive.cpp; declared here for the DECLARE_SERIAL
// extraction operators).
CObject* TmReadObjectFrom(CArchive& ar, const CRuntimeClass* pClassRefRequested);

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                     \
public:                                                                 \
    static CRuntimeClass class##class_name;                             \
    static CRuntimeClass* GetThisClass() { return &class##class_name; } \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define TM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                       \
    constinit CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                             (wSchema), (pfnNew), RUNTIME_CLASS(base_class_name)}; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }             \
    static const CClassRegistration tm_classRegistration_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    TM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, TM_NO_SCHEMA, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)             \
    CObject* class_name::CreateObject() { return new class_name; }   \
    TM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, TM_NO_SCHEMA, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)      \
    CObject* class_name::CreateObject() { return new class_name; }  \
    TM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, (wSchema), class_name::CreateObject) \
    CArchive& operator>>(CArchive& ar, class_name*& pOb)            \
    {                                                               \
        pOb = static_cast<class_name*>(TmReadObjectFrom(ar, RUNTIME_CLASS(class_name))); \
        return ar;                                                  \
    }

// Checked downcasts: DYNAMIC_DOWNCAST gives null when the object is not of the
// class; STATIC_DOWNCAST is for objects known to be of it.
template <class T>
T* TmDynamicDownCast(const CObject* pObject)
{
    if (pObject && pObject->IsKindOf(T::GetThisClass()))
        return static_cast<T*>(const_cast<CObject*>(pObject));
    return nullptr;
}

template <class T>
T* TmStaticDownCast(const CObject* pObject)
{
    ASSERT(!pObject || pObject->IsKindOf(T::GetThisClass()));
    return static_cast<T*>(const_cast<CObject*>(pObject));
}

#define DYNAMIC_DOWNCAST(class_name, object) (TmDynamicDownCast<class_name>(object))
#define STATIC_DOWNCAST(class_name, object) (TmStaticDownCast<class_name>(object))
