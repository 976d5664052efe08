// Shell links and Internet shortcuts (see ShellLink.h).

#include "platform/frame/ShellLink.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/frame/Shell.h"

using tidemark::com::RefCounted;
using tidemark::com::Utf16ToUtf8;
using tidemark::com::WideView;

namespace {

// Implements the two shortcut objects, keeps their contents in profile sections, and resolves a
// link file to its target. A static initializer registers both classes, so CoCreateInstance
// reaches them through Create. PersistFileBase handles file names and the dirty flag for both and
// calls the derived class's LoadFrom and SaveTo, which go through ReadValue and WriteSection.
// Setters change memory only, and nothing reaches the disk until Save. AfxResolveShortcut uses a
// link through the same interfaces as an outside caller: create, load, resolve, get the path.
constexpr const char* kLinkSection = "ShellLink";
constexpr const char* kUrlSection = "InternetShortcut";

// Copies the text into the caller's buffer of cch bytes, cut on a whole character.
HRESULT CopyOut(const std::string& text, LPSTR buffer, int cch)
{
    if (!buffer || cch <= 0)
        return E_INVALIDARG;
    // One byte is kept for the terminator. Text that does not fit is cut and S_OK is still
    // returned.
    size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
    // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). With "aé"
    // (61 C3 A9) and cch 3, n starts at 2, byte 2 is A9, so n drops to 1; byte 1 is C3, a lead
    // byte, and "a" is copied.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return S_OK;
}

// A missing key reads as an empty string, the same as an empty value. The buffer holds 4095 bytes
// of text and the terminator.
std::string ReadValue(const std::string& file, const char* section, const char* key)
{
    char buffer[4096];
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

// Maps the program's path form to a native one for stat alone; the caller keeps the name as it was
// given. A directory does not count.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The IPersistFile part both shortcut kinds share.
template <class Derived>
class PersistFileBase : public IPersistFile {
public:
    // The derived class must offer m_dirty, LoadFrom and SaveTo publicly, since this base reaches
    // them through self() and is no friend of it.
    HRESULT IsDirty() override { return self().m_dirty ? S_OK : S_FALSE; }
    HRESULT Load(LPCOLESTR pszFileName, DWORD) override
    {
        const std::string file = Utf16ToUtf8(WideView(pszFileName));
        if (file.empty())
            return E_INVALIDARG;
        if (!FileExists(file))
            return STG_E_FILENOTFOUND;
        if (!self().LoadFrom(file))
            return E_FAIL;
        // Name and dirty flag change only after a load that worked, so a failed Load leaves the
        // current file as it was.
        m_file = file;
        self().m_dirty = false;
        return S_OK;
    }
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override
    {
        // A null name means the current file, and fails when no Load or remembered Save has set
        // one.
        const std::string file = pszFileName ? Utf16ToUtf8(WideView(pszFileName)) : m_file;
        if (file.empty())
            return E_INVALIDARG;
        if (!self().SaveTo(file))
            return STG_E_WRITEFAULT;
        // Saving under another name without fRemember only writes a copy: the current file stays
        // and the object stays dirty. For example, Save("b", FALSE) after Load("a") keeps "a" as
        // the current file.
        if (fRemember || !pszFileName) {
            m_file = file;
            self().m_dirty = false;
        }
        return S_OK;
    }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override
    {
        if (!ppszFileName)
            return E_POINTER;
        *ppszFileName = tidemark::com::TaskWideString(m_file);
        // S_FALSE tells the caller that the object has no file yet.
        return m_file.empty() ? S_FALSE : S_OK;
    }

private:
    // The cast holds only when Derived names itself as the template argument, as both classes
    // below do.
    Derived& self() { return static_cast<Derived&>(*this); }
    std::string m_file;
};

// Writes the section anew: the keys given, nothing else.
bool WriteSection(const std::string& file, const char* section,
                  std::initializer_list<std::pair<const char*, std::string>> values)
{
    // A null key removes the whole section, so keys from an earlier save do not linger. It has to
    // come before the writes, or it would remove them too.
    WritePrivateProfileStringA(section, nullptr, nullptr, file.c_str());
    // Stops at the first failed write, which Save reports as STG_E_WRITEFAULT; keys already
    // written stay in the file.
    for (const auto& [key, value] : values)
        if (!WritePrivateProfileStringA(section, key, value.c_str(), file.c_str()))
            return false;
    return true;
}

class ShellLink final : public IShellLinkA, public PersistFileBase<ShellLink>, public RefCounted {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is a base twice over, through IShellLinkA and through IPersistFile. COM
        // identity needs the same pointer each time it is asked for, so it is always taken from
        // the IShellLinkA side.
        if (riid == IID_IUnknown || riid == IID_IShellLinkA)
            *ppv = static_cast<IShellLinkA*>(this);
        else if (riid == IID_IPersistFile || riid == IID_IPersist)
            *ppv = static_cast<IPersistFile*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller gives back with
        // Release. A refused interface has returned before this and adds none.
        AddRefCount();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }
    HRESULT GetClassID(CLSID* pClassID) override
    {
        if (!pClassID)
            return E_POINTER;
        *pClassID = CLSID_ShellLink;
        return S_OK;
    }

    HRESULT GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD) override
    {
        // The find data is only cleared, never filled from the target.
        if (pfd)
            *pfd = WIN32_FIND_DATAA{};
        const HRESULT hr = CopyOut(m_target, pszFile, cch);
        // An empty target still puts an empty string into the buffer, and S_FALSE tells that apart
        // from a real path.
        return FAILED(hr) ? hr : m_target.empty() ? S_FALSE : S_OK;
    }
    HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) override
    {
        if (!ppidl)
            return E_POINTER;
        *ppidl = m_target.empty() ? nullptr : ILCreateFromPathA(m_target.c_str());
        // S_FALSE goes with a null list, both when there is no target and when no list could be
        // made from it. A list that is returned belongs to the caller.
        return *ppidl ? S_OK : S_FALSE;
    }
    HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) override
    {
        // The list is turned into a path at once. The link stores no list, and GetIDList builds a
        // new one from the target.
        return Set(m_target, tidemark::controls::PathOfIdList(pidl));
    }
    HRESULT GetDescription(LPSTR pszName, int cch) override { return CopyOut(m_description, pszName, cch); }
    HRESULT SetDescription(LPCSTR pszName) override { return Set(m_description, pszName); }
    HRESULT GetWorkingDirectory(LPSTR pszDir, int cch) override { return CopyOut(m_folder, pszDir, cch); }
    HRESULT SetWorkingDirectory(LPCSTR pszDir) override { return Set(m_folder, pszDir); }
    HRESULT GetArguments(LPSTR pszArgs, int cch) override { return CopyOut(m_arguments, pszArgs, cch); }
    HRESULT SetArguments(LPCSTR pszArgs) override { return Set(m_arguments, pszArgs); }
    HRESULT GetHotkey(WORD* pwHotkey) override
    {
        if (!pwHotkey)
            return E_POINTER;
        *pwHotkey = m_hotkey;
        return S_OK;
    }
    HRESULT SetHotkey(WORD wHotkey) override
    {
        m_hotkey = wHotkey;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetShowCmd(int* piShowCmd) override
    {
        if (!piShowCmd)
            return E_POINTER;
        *piShowCmd = m_showCommand;
        return S_OK;
    }
    HRESULT SetShowCmd(int iShowCmd) override
    {
        m_showCommand = iShowCmd;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override
    {
        // Written before the buffer is checked, so the caller gets the index even when the path
        // copy fails.
        if (piIcon)
            *piIcon = m_iconIndex;
        return CopyOut(m_icon, pszIconPath, cch);
    }
    HRESULT SetIconLocation(LPCSTR pszIconPath, int iIcon) override
    {
        m_iconIndex = iIcon;
        return Set(m_icon, pszIconPath);
    }
    HRESULT SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
    HRESULT Resolve(HWND, DWORD) override
    {
        struct stat st {};
        // Any existing target will do, folders included, since the file type is not tested. A
        // missing target gives S_FALSE, which SUCCEEDED accepts, so callers must compare with
        // S_OK.
        return !m_target.empty() && ::stat(ToNativePath(m_target).c_str(), &st) == 0 ? S_OK : S_FALSE;
    }
    HRESULT SetPath(LPCSTR pszFile) override { return Set(m_target, pszFile); }

    bool LoadFrom(const std::string& file)
    {
        // Read into a local first, so a file without a target is refused before any member
        // changes.
        const std::string target = ReadValue(file, kLinkSection, "Target");
        if (target.empty())
            return false;  // not a shell link of ours
        m_target = target;
        m_arguments = ReadValue(file, kLinkSection, "Arguments");
        m_folder = ReadValue(file, kLinkSection, "WorkingDirectory");
        m_description = ReadValue(file, kLinkSection, "Description");
        m_icon = ReadValue(file, kLinkSection, "IconLocation");
        m_iconIndex = static_cast<int>(GetPrivateProfileIntA(kLinkSection, "IconIndex", 0, file.c_str()));
        // The default 1 is SW_SHOWNORMAL, the same value a new link starts with.
        m_showCommand = static_cast<int>(GetPrivateProfileIntA(kLinkSection, "ShowCommand", 1, file.c_str()));
        m_hotkey = static_cast<WORD>(GetPrivateProfileIntA(kLinkSection, "Hotkey", 0, file.c_str()));
        return true;
    }
    bool SaveTo(const std::string& file) const
    {
        // The key names must stay the same as those in LoadFrom: a key renamed on one side alone
        // would quietly come back as its default.
        return WriteSection(file, kLinkSection,
                            {{"Target", m_target},
                             {"Arguments", m_arguments},
                             {"WorkingDirectory", m_folder},
                             {"Description", m_description},
                             {"IconLocation", m_icon},
                             {"IconIndex", std::to_string(m_iconIndex)},
                             {"ShowCommand", std::to_string(m_showCommand)},
                             {"Hotkey", std::to_string(m_hotkey)}});
    }

    bool m_dirty = false;

private:
    // A null text clears the field, just as an empty one does.
    HRESULT Set(std::string& field, LPCSTR text) { return Set(field, std::string(text ? text : "")); }
    HRESULT Set(std::string& field, std::string text)
    {
        // Line breaks would end the value in the file.
        if (text.find_first_of("\r\n") != std::string::npos)
            return E_INVALIDARG;
        // Reached only with accepted text, so a refused value leaves both the field and the dirty
        // flag alone.
        field = std::move(text);
        m_dirty = true;
        return S_OK;
    }

    // Paths are kept in the form the program gave them and mapped to native ones only when looked
    // up, so a saved link holds the text that was set.
    std::string m_target, m_arguments, m_folder, m_description, m_icon;
    int m_iconIndex = 0;
    int m_showCommand = SW_SHOWNORMAL;
    // Only stored and saved: setting it here registers no hot key.
    WORD m_hotkey = 0;
};

class InternetShortcut final : public IUniformResourceLocatorA,
                               public PersistFileBase<InternetShortcut>,
                               public RefCounted {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // As in ShellLink, IUnknown is always answered from the first interface, so that identity
        // comparisons hold.
        if (riid == IID_IUnknown || riid == IID_IUniformResourceLocatorA)
            *ppv = static_cast<IUniformResourceLocatorA*>(this);
        else if (riid == IID_IPersistFile || riid == IID_IPersist)
            *ppv = static_cast<IPersistFile*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRefCount();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }
    HRESULT GetClassID(CLSID* pClassID) override
    {
        if (!pClassID)
            return E_POINTER;
        *pClassID = CLSID_InternetShortcut;
        return S_OK;
    }

    HRESULT SetURL(LPCSTR pcszURL, DWORD) override
    {
        const std::string url = pcszURL ? pcszURL : "";
        // The address is written as one line of the file, and a line break in it would cut it
        // short on the next load.
        if (url.find_first_of("\r\n") != std::string::npos)
            return E_INVALIDARG;
        m_url = url;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetURL(LPSTR* ppszURL) override
    {
        if (!ppszURL)
            return E_POINTER;
        *ppszURL = nullptr;
        // The result pointer is already null here, so the caller never sees a stale value with
        // S_FALSE.
        if (m_url.empty())
            return S_FALSE;
        *ppszURL = static_cast<LPSTR>(CoTaskMemAlloc(m_url.size() + 1));
        if (!*ppszURL)
            return E_OUTOFMEMORY;
        // The extra byte copies the terminator. The caller owns the block and frees it with
        // CoTaskMemFree.
        std::memcpy(*ppszURL, m_url.c_str(), m_url.size() + 1);
        return S_OK;
    }
    HRESULT InvokeCommand(URLINVOKECOMMANDINFOA* purlici) override
    {
        if (!purlici)
            return E_INVALIDARG;
        if (m_url.empty())
            return E_FAIL;
        const auto result = reinterpret_cast<intptr_t>(
            ::ShellExecuteA(purlici->hwndParent, nullptr, m_url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteA packs a number into its handle result, and 32 or less is an error: 42
        // gives S_OK, 31 gives E_FAIL.
        return result > 32 ? S_OK : E_FAIL;
    }

    bool LoadFrom(const std::string& file)
    {
        m_url = ReadValue(file, kUrlSection, "URL");
        // Succeeds without a URL key too. The object is then empty, GetURL answers S_FALSE and
        // InvokeCommand fails.
        return true;
    }
    bool SaveTo(const std::string& file) const { return WriteSection(file, kUrlSection, {{"URL", m_url}}); }

    bool m_dirty = false;

private:
    std::string m_url;
};

template <class T, class Interface>
HRESULT Create(REFIID riid, void** ppv)
{
    // Relies on a new object starting with one reference. QueryInterface adds the caller's, and
    // Release drops the first, so a failed query leaves nothing behind.
    auto* object = new T;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

// Runs during static initialization, for the sake of the two registrations. The constant itself
// carries no information.
const bool g_registered = [] {
    tidemark::com::RegisterClass(CLSID_ShellLink, &Create<ShellLink, IShellLinkA>);
    tidemark::com::RegisterClass(CLSID_InternetShortcut, &Create<InternetShortcut, IUniformResourceLocatorA>);
    return true;
}();

}  // namespace

BOOL AfxResolveShortcut(CWnd*, LPCSTR lpszFileIn, LPSTR lpszFileOut, int cchPath)
{
    if (!lpszFileIn || !lpszFileOut || cchPath <= 0)
        return FALSE;
    // Puts the unchanged name in place early, so the return below already leaves the promised
    // output.
    CopyOut(lpszFileIn, lpszFileOut, cchPath);
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return FALSE;
    IPersistFile* file = nullptr;
    BOOL resolved = FALSE;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // Load takes a wide name. The string is a named local so that its buffer outlives the
        // call.
        const std::u16string name = tidemark::com::Utf8ToUtf16(lpszFileIn);
        // Resolve and GetPath are compared with S_OK because their S_FALSE, for a missing or empty
        // target, would pass SUCCEEDED. The order matters: Load fills in the target that the other
        // two use.
        if (SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(name.c_str()), STGM_READ)) &&
            link->Resolve(nullptr, SLR_NO_UI) == S_OK && link->GetPath(lpszFileOut, cchPath, nullptr, 0) == S_OK)
            resolved = TRUE;
        file->Release();
    }
    // Drops the reference from CoCreateInstance; the one from QueryInterface was released above.
    link->Release();
    // Restores the input name in case a failed attempt wrote something else to the buffer.
    if (!resolved)
        CopyOut(lpszFileIn, lpszFileOut, cchPath);
    return resolved;
}
