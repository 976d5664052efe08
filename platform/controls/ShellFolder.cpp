// The shell's name space over the file system (see ShellFolder.h).

#include "platform/controls/ShellFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/PathMap.h"

using tidemark::com::RefCounted;

namespace {

// Serves the shell's folder interfaces from the file system by treating an item id list as a
// vector of path elements. Elements unpacks a list, ListOf packs one, Split and Join go between
// elements and path text, and the folder class and the exported SH and IL functions are built on
// these four. A folder holds only its own elements, so each request joins them with the item's,
// asks the disk afresh and caches nothing. Lists handed out come from the task allocator and
// belong to the caller. The enumerator is the exception to fresh reads: it walks names gathered
// before it was made.
constexpr const char* kHomeName = "主文件夹";
constexpr const char* kRootName = "计算机";

// ---- Item id lists as lists of path elements

std::vector<std::string> Elements(PCUIDLIST_RELATIVE pidl)
{
    // A null list gives no elements, the same as the empty list, so callers need no null check of
    // their own.
    std::vector<std::string> elements;
    for (auto* p = reinterpret_cast<const BYTE*>(pidl); p;) {
        USHORT cb = 0;
        // Records are packed with no padding, so a count can stand at an odd address: after "/" (3
        // bytes) the next one starts at offset 3. Hence memcpy rather than a read through a USHORT
        // pointer.
        std::memcpy(&cb, p, sizeof cb);
        // A count below 2 cannot even cover itself. Stopping here takes in the terminator 0 and
        // also 1, for which cb - 2 below would wrap round.
        if (cb < sizeof(USHORT))
            break;
        elements.emplace_back(reinterpret_cast<const char*>(p + sizeof(USHORT)), cb - sizeof(USHORT));
        p += cb;
    }
    return elements;
}

// Packs elements into one task allocator block, which the caller frees, or returns null when
// memory is short. {"/", "ab"} takes 9 bytes: a record of count 3, one of count 4 and the 2-byte
// terminator. No elements gives just the terminator, which is the desktop's list.
PIDLIST_RELATIVE ListOf(const std::vector<std::string>& elements)
{
    size_t bytes = sizeof(USHORT);
    for (const std::string& e : elements)
        bytes += sizeof(USHORT) + e.size();
    auto* list = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
    if (!list)
        return nullptr;
    BYTE* p = list;
    for (const std::string& e : elements) {
        const auto cb = static_cast<USHORT>(sizeof(USHORT) + e.size());
        std::memcpy(p, &cb, sizeof cb);
        std::memcpy(p + sizeof cb, e.data(), e.size());
        p += cb;
    }
    const USHORT end = 0;
    std::memcpy(p, &end, sizeof end);
    return reinterpret_cast<PIDLIST_RELATIVE>(list);
}

// The home folder's path is used whole as a single root element, and GetDisplayNameOf recognises
// it by comparing strings, so its form must stay the same from call to call. Trailing slashes go
// ("/home/u/" becomes "/home/u"), but a lone "/" is kept.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    std::string path = home && *home ? home : "/";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The separator a root's paths use: the program's backslash for a drive root.
char SeparatorOf(const std::string& root)
{
    return root.find('\\') != std::string::npos || root.find(':') != std::string::npos ? '\\' : '/';
}

// The inverse of Split. A separator is added only where the path does not already end in one,
// since roots such as "/" and "C:\" carry their own: {"C:\", "a", "b"} gives "C:\a\b" and
// {"/home/u", "x"} gives "/home/u/x". No elements gives an empty path, which callers take to mean
// the desktop.
std::string Join(const std::vector<std::string>& elements)
{
    if (elements.empty())
        return {};
    std::string path = elements.front();
    const char separator = SeparatorOf(path);
    for (size_t i = 1; i < elements.size(); ++i) {
        if (path.empty() || path.back() != separator)
            path += separator;
        path += elements[i];
    }
    return path;
}

// "C:\a\b" -> {"C:\", "a", "b"}; "/a/b" -> {"/", "a", "b"}; "a\b" (relative) -> from the current folder.
std::vector<std::string> Split(std::string path)
{
    std::vector<std::string> elements;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        elements.push_back(path.substr(0, 2) + "\\");
        // Only the two characters of "C:" are passed over. The backslash after them yields an
        // empty element, which the loop drops, so "C:" and "C:\" both become {"C:\"}.
        start = 2;
    } else if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        elements.emplace_back(path[0] == '/' ? "/" : "\\");
    } else {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        // The current folder starts with a slash, so this second call takes the branch above and
        // goes no deeper. An empty path ends up as the current folder itself.
        elements = Split(std::string(cwd) + "/" + path);
        return elements;
    }
    while (start < path.size()) {
        const size_t end = path.find_first_of("/\\", start);
        const std::string element = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty elements come from leading, doubled or trailing separators, so "/a//b/" gives
        // {"/", "a", "b"}. ".." is kept as an ordinary element and left for the file system to
        // resolve.
        if (!element.empty() && element != ".")
            elements.push_back(element);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return elements;
}

// stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
// neither a folder nor existing.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(ToNativePath(path).c_str(), &st) == 0;
}

// Tells whether a tree should show an expander. It reads entries only until the first sub-folder
// turns up, and names starting with a dot do not count.
bool HasSubFolder(const std::string& path)
{
    DIR* dir = ::opendir(ToNativePath(path).c_str());
    if (!dir)
        return false;
    bool found = false;
    const std::string base = ToNativePath(path) + "/";
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || name.front() == '.')
            continue;
        // Some file systems do not fill in the entry type and report DT_UNKNOWN; only then is the
        // extra stat paid for.
        if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && IsDirectory(base + std::string(name)))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Gives -1, 0 or 1. Only A to Z are folded, which leaves the bytes of UTF-8 sequences untouched.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        // Compared as unsigned, so that bytes above 127 sort after ASCII whether or not plain char
        // is signed.
        const auto x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int exact = a.compare(b);  // names that differ only in case keep one order
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

void SetName(STRRET* name, const std::string& text)
{
    // Strictly less, because the terminating zero must fit too: the longest text kept in cStr is
    // MAX_PATH - 1 bytes. Anything longer goes out as a wide string that the receiver has to free.
    if (text.size() < sizeof name->cStr) {
        name->uType = STRRET_CSTR;
        std::memcpy(name->cStr, text.c_str(), text.size() + 1);
    } else {
        name->uType = STRRET_WSTR;
        name->pOleStr = tidemark::com::TaskWideString(text);
    }
}

// ---- The enumerator and the folder

class EnumIdList final : public IEnumIDList, public RefCounted {
public:
    explicit EnumIdList(std::vector<std::string> items) : m_items(std::move(items)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumIDList) {
            *ppv = static_cast<IEnumIDList*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    HRESULT Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* pceltFetched) override
    {
        // The count may be left out only when at most one item is asked for, since S_OK or S_FALSE
        // then already tells whether it came.
        if (!rgelt || (celt > 1 && !pceltFetched))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_next < m_items.size()) {
            rgelt[fetched] = ListOf({m_items[m_next]});
            // When memory runs out, m_next has not moved past this item, so the next call tries it
            // again. The items already fetched stay valid and are the caller's to free.
            if (!rgelt[fetched])
                break;
            ++fetched;
            ++m_next;
        }
        if (pceltFetched)
            *pceltFetched = fetched;
        // S_FALSE means fewer items than asked for: with 3 names left, Next(5) gives 3 and
        // S_FALSE, while Next(3) gives S_OK and the call after it 0 and S_FALSE.
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override
    {
        const size_t left = m_items.size() - m_next;
        // Held to what is left, so m_next never passes the end and the subtraction above cannot
        // wrap.
        m_next += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumIDList** ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        auto* copy = new EnumIdList(m_items);
        // The copy goes on from the same place, and from then on the two advance independently.
        copy->m_next = m_next;
        *ppenum = copy;
        return S_OK;
    }

private:
    std::vector<std::string> m_items;
    size_t m_next = 0;
};

// A folder is nothing but its path elements, and the desktop is the folder with none. Item lists
// passed to its methods are relative to it, so nearly every method first appends their elements to
// m_elements to get the whole path.
class FileSystemFolder final : public IShellFolder, public RefCounted {
public:
    explicit FileSystemFolder(std::vector<std::string> elements) : m_elements(std::move(elements)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IShellFolder) {
            *ppv = static_cast<IShellFolder*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    // Turns typed text into a list relative to this folder. The desktop takes a full path, or one
    // relative to the current folder; other folders take the text as lying below themselves. The
    // target must exist, or the call fails and *ppidl stays null.
    HRESULT ParseDisplayName(HWND, LPBC, LPWSTR pszDisplayName, ULONG* pchEaten, PIDLIST_RELATIVE* ppidl,
                             ULONG* pdwAttributes) override
    {
        if (!ppidl || !pszDisplayName)
            return E_INVALIDARG;
        *ppidl = nullptr;
        const std::string name = tidemark::com::Utf16ToUtf8(tidemark::com::WideView(pszDisplayName));
        std::vector<std::string> elements;
        if (IsDesktop()) {
            elements = Split(name);
        } else {
            // The added slash keeps Split from going to the current folder for a relative name.
            // "a\b" becomes {"/", "a", "b"}, and with the first element removed {"a", "b"}
            // remains.
            for (std::string& element : Split("/" + name))
                elements.push_back(std::move(element));
            elements.erase(elements.begin());  // the "/" Split put first
        }
        std::vector<std::string> whole = m_elements;
        whole.insert(whole.end(), elements.begin(), elements.end());
        if (elements.empty() || !Exists(Join(whole)))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *ppidl = ListOf(elements);
        if (!*ppidl)
            return E_OUTOFMEMORY;
        if (pchEaten)
            *pchEaten = static_cast<ULONG>(tidemark::com::WideView(pszDisplayName).size());
        // In and out: the caller sets the bits it wants to know, and those that do not apply are
        // cleared.
        if (pdwAttributes)
            *pdwAttributes &= AttributesOf(whole);
        return S_OK;
    }

    HRESULT EnumObjects(HWND, SHCONTF grfFlags, IEnumIDList** ppenumIDList) override
    {
        if (!ppenumIDList)
            return E_POINTER;
        std::vector<std::string> items;
        if (IsDesktop()) {
            // Both children of the desktop are folders, so a request for files alone gives an
            // empty enumeration rather than an error.
            if (grfFlags & SHCONTF_FOLDERS)
                items = {HomeFolder(), "/"};
        } else {
            const std::string path = ToNativePath(Join(m_elements));
            DIR* dir = ::opendir(path.c_str());
            if (!dir)
                return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                if (name.front() == '.' && !(grfFlags & SHCONTF_INCLUDEHIDDEN))
                    continue;
                // Links are looked up through stat, so a link to a folder is listed among the
                // folders and a dangling one among the files.
                const bool folder = entry->d_type == DT_DIR ||
                                    ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                     IsDirectory(path + "/" + name));
                // Names are kept in the order readdir gives them, which is not sorted. A caller
                // wanting order sorts with CompareIDs.
                if ((folder && (grfFlags & SHCONTF_FOLDERS)) || (!folder && (grfFlags & SHCONTF_NONFOLDERS)))
                    items.push_back(name);
            }
            ::closedir(dir);
        }
        *ppenumIDList = new EnumIdList(std::move(items));
        return S_OK;
    }

    // The list may hold several elements, so a folder many levels down can be opened in one step.
    // An empty list, a file or a missing path is refused.
    HRESULT BindToObject(PCUIDLIST_RELATIVE pidl, LPBC, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        std::vector<std::string> whole = m_elements;
        for (std::string& element : Elements(pidl))
            whole.push_back(std::move(element));
        if (whole.size() == m_elements.size() || !IsDirectory(Join(whole)))
            return E_INVALIDARG;
        auto* folder = new FileSystemFolder(std::move(whole));
        const HRESULT hr = folder->QueryInterface(riid, ppv);
        // Drops the reference from creation. After a successful query the caller holds the one
        // that remains; after a failed one the folder is destroyed here.
        folder->Release();
        return hr;
    }

    // Not supported, but the output is still cleared so the caller is not left holding a stray
    // pointer. The other E_NOTIMPL methods do likewise.
    HRESULT BindToStorage(PCUIDLIST_RELATIVE, LPBC, REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }

    // Compares level by level and stops at the first difference. Each level is looked up on disk
    // to put folders before files, so folder "b" comes before file "A" although its name sorts
    // later. Sorting a large folder therefore costs two stat calls per comparison or more.
    HRESULT CompareIDs(LPARAM, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) override
    {
        const auto a = Elements(pidl1), b = Elements(pidl2);
        int result = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()) && result == 0; ++i) {
            std::vector<std::string> pathA(m_elements), pathB(m_elements);
            pathA.insert(pathA.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            pathB.insert(pathB.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            const bool folderA = IsDirectory(Join(pathA)), folderB = IsDirectory(Join(pathB));
            if (folderA != folderB)
                result = folderA ? -1 : 1;
            else
                result = CompareNoCase(a[i], b[i]);
        }
        // When one list is the beginning of the other, the shorter comes first, so a parent
        // precedes what lies in it.
        if (result == 0 && a.size() != b.size())
            result = a.size() < b.size() ? -1 : 1;
        // The order travels in the low 16 bits, where -1 is 0xFFFF. Callers must read the code as
        // a signed short, and the HRESULT itself is a success in every case.
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(static_cast<short>(result)));
    }

    HRESULT CreateViewObject(HWND, REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut) override
    {
        if (!rgfInOut || (cidl && !apidl))
            return E_INVALIDARG;
        // Starts with all bits set, so the result is what all items have in common. With no items
        // the caller's mask comes back unchanged.
        SFGAOF common = ~0u;
        for (UINT i = 0; i < cidl; ++i) {
            std::vector<std::string> whole = m_elements;
            for (std::string& element : Elements(apidl[i]))
                whole.push_back(std::move(element));
            common &= AttributesOf(whole, *rgfInOut);
        }
        *rgfInOut &= common;
        return S_OK;
    }

    HRESULT GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) override
    {
        if (!pName)
            return E_POINTER;
        const auto elements = Elements(pidl);
        if (elements.empty())
            return E_INVALIDARG;
        std::vector<std::string> whole = m_elements;
        whole.insert(whole.end(), elements.begin(), elements.end());
        // Only a parsing name that is not limited to the folder gives the full path, which
        // ParseDisplayName of the desktop can read back. The other forms are for showing: a root
        // gets its friendly name, anything deeper its last element.
        if ((uFlags & SHGDN_FORPARSING) && !(uFlags & SHGDN_INFOLDER)) {
            SetName(pName, Join(whole));
        } else if (whole.size() == 1) {
            const std::string& root = whole.front();
            // "/" is tested first, so when the home folder is itself "/" it shows as the root. A
            // drive root shows as its own text.
            SetName(pName, root == "/" ? kRootName : root == HomeFolder() ? kHomeName : root);
        } else {
            SetName(pName, whole.back());
        }
        return S_OK;
    }

    HRESULT SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD* ppidlOut) override
    {
        if (ppidlOut)
            *ppidlOut = nullptr;
        return E_NOTIMPL;
    }

private:
    bool IsDesktop() const { return m_elements.empty(); }

    // An item that cannot be reached has no attributes at all. The asked mask serves only to skip
    // HasSubFolder, the one costly test, when nobody wants its answer; other bits may be returned
    // unasked, and callers mask them off.
    static SFGAOF AttributesOf(const std::vector<std::string>& whole, SFGAOF asked = ~0u)
    {
        const std::string path = Join(whole);
        struct stat st {};
        if (::stat(ToNativePath(path).c_str(), &st) != 0)
            return 0;
        SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK;
        if (S_ISDIR(st.st_mode)) {
            attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
            if ((asked & SFGAO_HASSUBFOLDER) && HasSubFolder(path))
                attributes |= SFGAO_HASSUBFOLDER;
        } else {
            attributes |= SFGAO_STREAM;
        }
        // Roots are left out: their element is a whole path or a drive, not a name inside a
        // folder. For the same reason they are never offered for renaming, deleting or moving
        // below.
        if (whole.size() > 1 && !whole.back().empty() && whole.back().front() == '.')
            attributes |= SFGAO_HIDDEN;
        if (::access(ToNativePath(path).c_str(), W_OK) != 0)
            attributes |= SFGAO_READONLY;
        else if (whole.size() > 1)
            attributes |= SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE;
        return attributes;
    }

    std::vector<std::string> m_elements;  // the folder's own path
};

}  // namespace

namespace tidemark::controls {

std::string PathOfIdList(PCIDLIST_ABSOLUTE pidl) { return Join(Elements(pidl)); }

}  // namespace tidemark::controls

// The caller receives the creation reference and must release it.
HRESULT SHGetDesktopFolder(IShellFolder** ppshf)
{
    if (!ppshf)
        return E_POINTER;
    *ppshf = new FileSystemFolder({});
    return S_OK;
}

HRESULT SHGetMalloc(LPMALLOC* ppMalloc) { return CoGetMalloc(1, ppMalloc); }

HRESULT SHBindToParent(PCIDLIST_ABSOLUTE pidl, REFIID riid, void** ppv, PCUITEMID_CHILD* ppidlLast)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto elements = Elements(pidl);
    if (elements.empty())
        return E_INVALIDARG;
    // A list of one item leaves no elements, which makes the parent the desktop.
    elements.pop_back();
    auto* folder = new FileSystemFolder(std::move(elements));
    const HRESULT hr = folder->QueryInterface(riid, ppv);
    folder->Release();
    if (SUCCEEDED(hr) && ppidlLast)
        *ppidlLast = ILFindLastID(pidl);
    return hr;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl)
{
    if (!ppidl)
        return E_POINTER;
    *ppidl = nullptr;
    // The create flag shares the number with the folder's id and has to come off before the
    // comparison and the lookup.
    csidl &= ~CSIDL_FLAG_CREATE;
    if (csidl == CSIDL_DESKTOP) {
        *ppidl = ListOf({});
    } else {
        const std::string path = tidemark::KnownFolderPath(csidl);
        if (path.empty())
            return E_INVALIDARG;
        *ppidl = ListOf(Split(path));
    }
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath)
{
    if (!pszPath)
        return FALSE;
    // Cleared first, so that the caller has an empty string after a failure too.
    pszPath[0] = '\0';
    const std::string path = tidemark::controls::PathOfIdList(pidl);
    if (path.empty() || path.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}

// Works on the text alone: the path need not exist, and a relative one is completed from the
// current folder. The caller frees the list.
PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    const auto elements = Split(pszPath);
    return elements.empty() ? nullptr : ListOf(elements);
}

// Walks the counts without unpacking. {"/", "ab"} gives 3 + 4 + 2 = 9, the size ListOf allocated.
UINT ILGetSize(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return 0;
    UINT size = 0;
    for (auto* p = reinterpret_cast<const BYTE*>(pidl);;) {
        USHORT cb = 0;
        std::memcpy(&cb, p, sizeof cb);
        size += sizeof(USHORT);
        if (cb < sizeof(USHORT))
            return size;
        size += cb - sizeof(USHORT);
        p += cb;
    }
}

PCUIDLIST_RELATIVE ILGetNext(PCUIDLIST_RELATIVE pidl)
{
    if (ILIsEmpty(pidl))
        return nullptr;
    return reinterpret_cast<PCUIDLIST_RELATIVE>(reinterpret_cast<const BYTE*>(pidl) + pidl->mkid.cb);
}

// Returns a place inside the given list, not a copy. For an empty list that is its terminator, so
// only a null list gives null.
PCUITEMID_CHILD ILFindLastID(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    PCUIDLIST_RELATIVE last = pidl;
    for (PCUIDLIST_RELATIVE p = pidl; !ILIsEmpty(p); p = ILGetNext(p))
        last = p;
    return last;
}

BOOL ILRemoveLastID(PIDLIST_RELATIVE pidl)
{
    if (ILIsEmpty(pidl))
        return FALSE;
    auto* last = const_cast<ITEMIDLIST*>(ILFindLastID(pidl));
    // Writing a zero count turns the last record into the terminator. The block keeps its size and
    // is still freed through the same pointer.
    last->mkid.cb = 0;
    return TRUE;
}

PIDLIST_RELATIVE ILClone(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const UINT size = ILGetSize(pidl);
    void* copy = CoTaskMemAlloc(size);
    if (copy)
        std::memcpy(copy, pidl, size);
    return static_cast<PIDLIST_RELATIVE>(copy);
}

// An empty list gives a new empty list, and only a null one, or a lack of memory, gives null.
PITEMID_CHILD ILCloneFirst(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return nullptr;
    const auto elements = Elements(pidl);
    return ListOf(elements.empty() ? std::vector<std::string>{} : std::vector<std::string>{elements.front()});
}

// Either list may be null and then counts as empty, so combining with one list alone makes a copy
// of it. Neither argument is changed or freed.
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2)
{
    if (!pidl1 && !pidl2)
        return nullptr;
    auto elements = Elements(pidl1);
    for (std::string& element : Elements(pidl2))
        elements.push_back(std::move(element));
    return ListOf(elements);
}

// Compares bytes, not places on disk. The desktop's home item {"/home/u"} and {"/", "home", "u"},
// which Split makes of the same path, are different lists, and so are names that differ only in
// case.
BOOL ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2)
{
    if (!pidl1 || !pidl2)
        return FALSE;
    const UINT size = ILGetSize(pidl1);
    return size == ILGetSize(pidl2) && std::memcmp(pidl1, pidl2, size) == 0 ? TRUE : FALSE;
}

// Matches CoTaskMemAlloc in ListOf and ILClone. It takes only the start of a list, never a pointer
// from ILGetNext or ILFindLastID further inside one.
void ILFree(PIDLIST_RELATIVE pidl) { CoTaskMemFree(pidl); }
