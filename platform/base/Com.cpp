/*
 * Implements in-process COM basics over the C library: a per-thread initialise count, object
 * creation by class identifier, the task allocator and UTF-8/UTF-16 conversion. RegisterClass
 * appends a creator function to a process-wide table and CoCreateInstance looks one up there, so a
 * class must be registered before it is asked for. The table is used under one mutex, while the
 * count is thread-local and needs none. IMalloc and TaskWideString both go through CoTaskMemAlloc,
 * so either IMalloc::Free or CoTaskMemFree can release their blocks.
 */
#include "platform/base/Com.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

thread_local int t_comCount = 0;

struct ClassEntry {
    CLSID clsid;
    tidemark::com::ClassFactory create;
};

// Not recursive, so nothing that takes it again may run while it is held.
std::mutex g_classLock;
std::vector<ClassEntry>& Classes()
{
    // Built on first use, so static initialisers of other files can register classes, and never
    // deleted, so it outlives static destructors.
    static auto* classes = new std::vector<ClassEntry>;
    return *classes;
}

// The task allocator as an IMalloc, one for the process.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }   // never goes away
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    // The usable size may exceed the size asked for, since malloc can round a block up.
    SIZE_T GetSize(void* pv) override { return pv ? ::malloc_usable_size(pv) : static_cast<SIZE_T>(-1); }
    int DidAlloc(void* pv) override { return pv ? -1 : 0; }  // -1: cannot tell
    void HeapMinimize() override {}
};

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(LPVOID, DWORD) { return t_comCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize()
{
    // Stopping at 0 keeps an unmatched call from driving the count negative, which would make the
    // next CoInitialize answer S_FALSE.
    if (t_comCount > 0)
        --t_comCount;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    tidemark::com::ClassFactory create = nullptr;
    {
        std::lock_guard guard(g_classLock);
        // The loop runs on after a match, so of two entries for one class the later wins.
        for (const ClassEntry& entry : Classes())
            if (entry.clsid == rclsid)
                create = entry.create;
    }
    // Runs after the lock is released, so a creator may itself call CoCreateInstance or
    // RegisterClass without deadlock.
    return create ? create(riid, ppv) : REGDB_E_CLASSNOTREG;
}

// A request for 0 bytes becomes 1, so a null result means only that the allocation failed.
LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
// Resizing to 0 must not reach realloc, which may then free the block.
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

HRESULT CoGetMalloc(DWORD, LPMALLOC* ppMalloc)
{
    if (!ppMalloc)
        return E_POINTER;
    static TaskAllocator allocator;
    *ppMalloc = &allocator;
    return S_OK;
}

namespace tidemark::com {

void RegisterClass(REFCLSID clsid, ClassFactory create)
{
    std::lock_guard guard(g_classLock);
    Classes().push_back({clsid, create});
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Kept for a stray continuation byte or a sequence cut off by the end. Each such byte
        // gives one U+FFFD, so a final E2 82 yields two.
        char32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
                 (utf8[i + 3] & 0x3F);
            length = 4;
        }
        i += length;
        // F0 9F 98 80 decodes to 1F600; less 10000 that is F600, whose upper bits (3D) give D83D
        // and lower ten bits (200) give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // The length test comes before the next unit is read. D83D DE00 gives 10000 + F400 + 200 =
        // 1F600, and the extra step of i skips the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string_view WideView(LPCWSTR text)
{
    if (!text)
        return {};
    return std::u16string_view(text);
}

LPWSTR TaskWideString(std::string_view utf8)
{
    const std::u16string wide = Utf8ToUtf16(utf8);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return copy;
}

}  // namespace tidemark::com
