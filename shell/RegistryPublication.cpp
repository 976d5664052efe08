/*
 * Publishes the client in the registry by two separate routes. Under the machine key, each helper
 * builds on the one before: the product key is reached level by level, the subkey below it, and a
 * value is written or removed there. The user-key route opens its own key and writes the window's
 * details with its own text helper. Nothing is cached between calls, so each function opens the
 * keys it needs and closes them, except the two openers, whose returned handle the caller must
 * close.
 */
#include "shell/RegistryPublication.h"

#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Library.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace {

constexpr REGSAM kProductAccess = 0x2001F;
constexpr const char* kClientKey = "Software\\Quenlor\\NewMarrowby\\";
constexpr const char* kClientParentKey = "Software\\Quenlor\\";
constexpr const char* kClientFallbackKey = "Marrowby";

using RegisterServerFn = long (*)();

std::string ModulePath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Opens the key when it already exists and creates it otherwise, so repeated calls are harmless.
// The caller owns the returned handle.
HKEY CreateKey(HKEY parent, const char* name, REGSAM access)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Text values as the outside programs read them: without a terminator.
void WriteText(HKEY key, const char* name, const std::string& text)
{
    // The size leaves out the closing zero: "abc" is stored as 3 bytes here, but as 4 by
    // SetProductValue.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size()));
}

}  // namespace

HKEY OpenProductKey(const char* company, const char* product)
{
    // The registry file is the user's own, so the machine key is always writable.
    HKEY software = CreateKey(HKEY_LOCAL_MACHINE, "software", kProductAccess);
    if (!software)
        return nullptr;
    HKEY companyKey = CreateKey(software, company, kProductAccess);
    // An open subkey does not depend on its parent's handle, so each parent is closed before the
    // result is checked and no path leaks it.
    RegCloseKey(software);
    if (!companyKey)
        return nullptr;
    HKEY productKey = CreateKey(companyKey, product, kProductAccess);
    RegCloseKey(companyKey);
    return productKey;
}

HKEY OpenProductSubKey(const char* company, const char* product, const char* subKey)
{
    HKEY productKey = OpenProductKey(company, product);
    if (!productKey)
        return nullptr;
    HKEY key = CreateKey(productKey, subKey, kProductAccess);
    RegCloseKey(productKey);
    return key;
}

BOOL SetProductValue(const char* company, const char* product, const char* subKey, const char* valueName,
                     const char* data)
{
    // Only the product key is opened here, so the subkey is not created just to be deleted. A
    // subkey that is absent or has subkeys of its own gives FALSE.
    if (!valueName) {
        HKEY productKey = OpenProductKey(company, product);
        if (!productKey)
            return FALSE;
        const BOOL ok = RegDeleteKeyA(productKey, subKey) == ERROR_SUCCESS;
        RegCloseKey(productKey);
        return ok;
    }
    // This creates a missing subkey even when a value is to be deleted; the deletion then finds no
    // value and gives FALSE.
    HKEY key = OpenProductSubKey(company, product, subKey);
    if (!key)
        return FALSE;
    BOOL ok;
    if (data)
        ok = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(std::strlen(data) + 1)) == ERROR_SUCCESS;
    else
        ok = RegDeleteValueA(key, valueName) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void PublishProgramPath()
{
    SetProductValue("Varnholt", "QKTidemark", "FilePath", "FileFullPath", ModulePath().c_str());
    const CString control = GetProgramFolder() + "Larkspan.ocx";
    if (GetFileAttributesA(control.GetString()) == INVALID_FILE_ATTRIBUTES)
        return;
    // The control is optional: a failed load or a missing export is skipped.
    HMODULE library = LoadLibraryA(control.GetString());
    if (!library)
        return;
    // The export must run before FreeLibrary, since its code lives in the loaded module.
    if (auto registerServer = reinterpret_cast<RegisterServerFn>(GetProcAddress(library, "DllRegisterServer")))
        registerServer();
    FreeLibrary(library);
}

int RegisterClientWindow(const char* caption)
{
    HKEY key = nullptr;
    // This key is opened, not created. Only when that fails is the fallback created, and without
    // the parent key nothing is written.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kClientKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        HKEY parent = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kClientParentKey, 0, KEY_WRITE, &parent) != ERROR_SUCCESS)
            return 0;
        key = CreateKey(parent, kClientFallbackKey, KEY_WRITE);
        RegCloseKey(parent);
        if (!key)
            return 0;
    }
    CWnd* main = AfxGetMainWnd();
    // The handle is published as decimal text, so 0x1A2B becomes "6699". Without a main window it
    // is "0", so call this once the window exists.
    const auto handle = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(main ? main->m_hWnd : nullptr));
    WriteText(key, "Handle", std::to_string(handle));
    WriteText(key, "Name", ModulePath());
    int result = 0;
    // A null or empty caption leaves an earlier "Title" as it was; 0 is then returned although
    // "Handle" and "Name" were handled.
    if (caption && *caption) {
        WriteText(key, "Title", caption);
        result = 1;
    }
    RegCloseKey(key);
    return result;
}
