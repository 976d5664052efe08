// The application's document and profile side: the CWinApp members that
// the frame layer defines (declared with CWinApp in platform/window).

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/CommandLineInfo.h"
#include "platform/frame/DocManager.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/FrameDefs.h"
#include "platform/frame/RecentFileList.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace {

// Heap copy made with strdup, so it must be released with free, as FreeText does. Null stays null,
// which keeps "not set" distinct from an empty string.
char* DupText(LPCSTR text) { return text ? ::strdup(text) : nullptr; }

// Takes the pointer by reference and clears it, so a second call only frees null, which does
// nothing. The text must come from malloc or strdup, as DupText's does; a string literal must not
// be passed here.
void FreeText(LPCSTR& text)
{
    std::free(const_cast<char*>(text));
    text = nullptr;
}

// The profile file: the name the program set, or "<application>.INI".
LPCSTR ProfileFile(CWinApp* app)
{
    // Built once, on first use, and kept on the application. The executable name wins over the
    // application name: "edit" gives "edit.INI". A name that is already set is returned unchanged,
    // with no extension added.
    if (!app->m_pszProfileName) {
        std::string name = app->m_pszExeName ? app->m_pszExeName : (app->m_pszAppName ? app->m_pszAppName : "tidemark");
        name += ".INI";
        app->m_pszProfileName = DupText(name.c_str());
    }
    return app->m_pszProfileName;
}

// The registry key of a profile section, opened (or created) for the caller.
HKEY OpenSectionKey(CWinApp* app, LPCSTR section, bool create)
{
    // For registry key "Key", profile name "Edit" and section "Settings" the path is
    // Software\Key\Edit\Settings. m_pszRegistryKey must not be null here; the callers test it
    // before calling.
    std::string path = std::string("Software\\") + app->m_pszRegistryKey + "\\" +
                       (app->m_pszProfileName ? app->m_pszProfileName : "tidemark") + "\\" + section;
    HKEY key = nullptr;
    // Creating also succeeds on an existing key, so writers need no separate open. Readers ask for
    // KEY_READ only and create nothing, so a lookup of a missing section leaves the registry
    // unchanged.
    LSTATUS status = create ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr)
                            : ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    // Null stands for every failure; a key that is returned must be closed by the caller with
    // RegCloseKey.
    return status == ERROR_SUCCESS ? key : nullptr;
}

// Hexadecimal text of binary profile values in ini files.
std::string ToHex(const BYTE* data, UINT size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (UINT i = 0; i < size; ++i) {
        // High nibble first: byte 0x3C gives 3, then 12, so "3C". FromHex relies on this order and
        // on two digits for each byte.
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

// Reverses ToHex and also accepts lower-case digits. An odd length or a character that is no hex
// digit gives false; out may then hold the bytes decoded so far, so callers must use it only on
// true.
bool FromHex(const std::string& text, std::vector<BYTE>& out)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = value(text[i]);
        int lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "3C" gives hi 3 and lo 12, so 3 * 16 + 12 = 60, which is 0x3C.
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

// The process's parameters after the program name.
std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> args;
    // Linux lists the arguments here, each ended by a null byte, so getline splits on '\0'. Spaces
    // inside an argument and empty arguments survive. If the file cannot be opened, the result is
    // an empty list.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    // The first entry is the program name, not a parameter. The test matters because erasing from
    // an empty vector is undefined.
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

}  // namespace

// Frees what the application holds for the frame layer and nulls each pointer, so the application
// is left without dangling ones. The three strings go through free, so whatever is assigned to
// them must be null or a malloc-style copy.
TmWinAppFrameParts::~TmWinAppFrameParts()
{
    delete app->m_pDocManager;
    app->m_pDocManager = nullptr;
    delete app->m_pRecentFileList;
    app->m_pRecentFileList = nullptr;
    FreeText(app->m_pszProfileName);
    FreeText(app->m_pszRegistryKey);
    FreeText(app->m_pszHelpFilePath);
}

// ---------------------------------------------------------------------------
// Profile

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    // A set registry key is the switch between the two stores: with it, profile values live under
    // HKEY_CURRENT_USER, without it in the ini file. Each reader and writer of the profile makes
    // this same test, so the two sides agree on the place.
    if (m_pszRegistryKey) {
        HKEY key = OpenSectionKey(this, lpszSection, false);
        if (!key)
            return static_cast<UINT>(nDefault);
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof value;
        LSTATUS status = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        ::RegCloseKey(key);
        // A value of another type, or one too large for the DWORD, counts as missing and yields
        // the default.
        return (status == ERROR_SUCCESS && type == REG_DWORD) ? value : static_cast<UINT>(nDefault);
    }
    return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, ProfileFile(this));
}

// The registry holds the number as a DWORD, the ini file as decimal text. A negative number keeps
// its bits in the DWORD: -1 is stored as 0xFFFFFFFF, and casting GetProfileInt's UINT back to int
// gives -1 again.
BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (m_pszRegistryKey) {
        HKEY key = OpenSectionKey(this, lpszSection, true);
        if (!key)
            return FALSE;
        DWORD value = static_cast<DWORD>(nValue);
        LSTATUS status = ::RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                          sizeof value);
        ::RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, std::to_string(nValue).c_str(), ProfileFile(this));
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (m_pszRegistryKey) {
        HKEY key = OpenSectionKey(this, lpszSection, false);
        if (!key)
            return CString(lpszDefault);
        DWORD type = 0;
        DWORD size = 0;
        CString result(lpszDefault);
        // The first query passes no buffer and only fetches type and size; the second reads the
        // data into a buffer of that size. If either fails, or the value is not REG_SZ, the result
        // remains the default.
        if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
            std::string text(size, '\0');
            if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) ==
                ERROR_SUCCESS) {
                // The registry size normally counts the terminating null, so the text is cut at
                // the first one. Otherwise the string would carry a null as its last character.
                text.resize(std::strlen(text.c_str()));
                result = CString(text);
            }
        }
        ::RegCloseKey(key);
        return result;
    }
    // Grow the buffer until the value fits (the reader cuts at size - 1).
    for (DWORD size = 256;; size *= 2) {
        std::string buffer(size, '\0');
        DWORD got = ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
                                               size, ProfileFile(this));
        // A cut value reports size - 1 characters, so that count cannot be told from an exact fit
        // and is retried: 255 characters in a 256 buffer lead to a second read with 512. Doubling
        // stops at 16 MB (1 << 24), where whatever was read is returned, so the loop ends.
        if (got < size - 1 || size >= (1u << 24)) {
            buffer.resize(got);
            return CString(buffer);
        }
    }
}

// Null arguments delete: a null entry removes the whole section, a null value removes just that
// entry. CRecentFileList::WriteList uses the first form to empty its section.
BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (m_pszRegistryKey) {
        if (!lpszEntry) {
            std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" +
                               (m_pszProfileName ? m_pszProfileName : "tidemark") + "\\" + lpszSection;
            // Deletes the section's key itself, so it must not be opened through OpenSectionKey,
            // which would create it first. A section that does not exist makes this FALSE.
            return ::RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
        }
        HKEY key = OpenSectionKey(this, lpszSection, true);
        if (!key)
            return FALSE;
        LSTATUS status = lpszValue ? ::RegSetValueExA(key, lpszEntry, 0, REG_SZ,
                                                      reinterpret_cast<const BYTE*>(lpszValue),
                                                      static_cast<DWORD>(std::strlen(lpszValue) + 1))
                                   : ::RegDeleteValueA(key, lpszEntry);
        ::RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, ProfileFile(this));
}

// On success the caller owns the array in *ppData and must release it with delete[]. Both outputs
// are cleared before any lookup, so after a later failure they read null and 0.
BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE* ppData, UINT* pBytes)
{
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    std::vector<BYTE> bytes;
    if (m_pszRegistryKey) {
        HKEY key = OpenSectionKey(this, lpszSection, false);
        if (!key)
            return FALSE;
        DWORD type = 0;
        DWORD size = 0;
        bool ok = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                  type == REG_BINARY;
        if (ok) {
            bytes.resize(size);
            ok = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        }
        ::RegCloseKey(key);
        if (!ok)
            return FALSE;
    } else {
        // The ini file holds the bytes as hex text. A missing entry reads as empty and counts as
        // failure, as does text that FromHex rejects.
        CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
        if (text.IsEmpty() || !FromHex(text.str(), bytes))
            return FALSE;
    }
    *ppData = new BYTE[bytes.size() ? bytes.size() : 1];
    std::memcpy(*ppData, bytes.data(), bytes.size());
    *pBytes = static_cast<UINT>(bytes.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    if (m_pszRegistryKey) {
        HKEY key = OpenSectionKey(this, lpszSection, true);
        if (!key)
            return FALSE;
        LSTATUS status = ::RegSetValueExA(key, lpszEntry, 0, REG_BINARY, pData, nBytes);
        ::RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    // Reached only without a registry key, so WriteProfileString takes its ini branch too and
    // stores the hex text that GetProfileBinary decodes.
    return WriteProfileString(lpszSection, lpszEntry, ToHex(pData, nBytes).c_str());
}

// Moves the profile from the ini file to the registry. Call it before LoadStdProfileSettings,
// which reads the recent files at once from whichever store is selected then.
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    // The profile then names the registry subkey: the application's name.
    LPCSTR name = m_pszAppName ? m_pszAppName : "tidemark";
    // The old key is freed before the new one is copied, so the argument must not be
    // m_pszRegistryKey itself.
    FreeText(m_pszRegistryKey);
    m_pszRegistryKey = DupText(lpszRegistryKey);
    FreeText(m_pszProfileName);
    m_pszProfileName = DupText(name);
}

// Creates and fills the recent file list once; a second call changes nothing, even with another
// size. With nMaxMRU 0 no list exists, and the members that use it check for that.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    if (nMaxMRU == 0 || m_pRecentFileList)
        return;
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

// ---------------------------------------------------------------------------
// Documents

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The manager appears with the first template. Until then the document members below give
    // neutral answers: null, 0, FALSE or no action.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    return m_pDocManager ? m_pDocManager->DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate)
                         : FALSE;
}

// Without a manager there are no documents to save, so the answer is TRUE and the caller may go
// on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() { return m_pDocManager ? m_pDocManager->GetDocumentCount() : 0; }

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

void CWinApp::OnFilePrintSetup()
{
    CPrintDialog dialog(TRUE);
    DoPrintDialog(&dialog);
}

void CWinApp::SelectPrinter(LPCSTR lpszDeviceName) { m_printerDevice = lpszDeviceName ? lpszDeviceName : ""; }

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD)
{
    if (!pPD)
        return IDCANCEL;
    const INT_PTR result = pPD->DoModal();
    // Only OK changes the selected printer; after a cancel the earlier choice stands.
    if (result == IDOK)
        SelectPrinter(pPD->GetDeviceName().GetString());
    return result;
}

void CWinApp::OnAppExit()
{
    // Exit goes through the main window's own WM_CLOSE handling, just as if the user had closed
    // it. Without a main window nothing happens.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_CLOSE);
}

// Opens the file behind a recent-file menu command. TRUE means the command was handled, even when
// the file failed to open; FALSE is kept for a missing list or an identifier outside it.
BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    // The identifiers run in step with the list: ID_FILE_MRU_FILE1 + 2 gives index 2, the third
    // name. The signed cast makes lower identifiers negative, so the range test catches them.
    const int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetSize())
        return FALSE;
    // Kept as a copy, because the list's slots may shift while the document opens.
    CString path = (*m_pRecentFileList)[index];
    if (!OpenDocumentFile(path.GetString()))
        m_pRecentFileList->Remove(index);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Command line

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    const std::vector<std::string> args = ProcessArguments();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool flag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        const bool last = i + 1 == args.size();
        // The leading '-' or '/' is stripped here, so ParseParamFlag sees bare names: "/pt"
        // arrives as "pt". Only one character goes, so "--pt" arrives as "-pt" and matches no
        // flag.
        rCmdInfo.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, last);
    }
    // With no parameters the loop does not run, so this empty one stands in to make ParseLast run
    // once. ParseParamNotFlag ignores empty text, so no file name is set.
    if (args.empty())
        rCmdInfo.ParseParam("", FALSE, TRUE);
}

// Carries out what ParseCommandLine settled on, so it must run after it. FALSE tells the caller
// not to go on running: the start failed, or the work was done, as with printing and registration.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // The command route comes first, so a handler mapped to ID_FILE_NEW takes precedence;
        // OnFileNew runs only when nobody handled it.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Set before the document is opened, so a main window shown with this state during the
        // opening stays hidden.
        m_nCmdShow = SW_HIDE;
        CDocument* doc = OpenDocumentFile(rCmdInfo.m_strFileName.GetString());
        // SendMessage returns only after the command has been handled, so the print command is
        // over before FALSE ends the program. A posted message might not be reached in time.
        if (doc && m_pMainWnd)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        return FALSE;  // the program ends after printing
    }
    case CCommandLineInfo::FileDDE:
        m_nCmdShow = SW_HIDE;
        return TRUE;
    case CCommandLineInfo::AppUnregister:
        if (m_pDocManager)
            m_pDocManager->UnregisterShellFileTypes();
        return FALSE;
    case CCommandLineInfo::AppRegister:
        if (m_pDocManager)
            m_pDocManager->RegisterShellFileTypes(TRUE);
        return FALSE;
    default:
        return TRUE;
    }
}

// ---------------------------------------------------------------------------
// CCommandLineInfo

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    // Runs after each parameter, but ParseLast acts only when bLast is set, once all flags and
    // names are known.
    ParseLast(bLast);
}

// Names are compared whole and without regard to case, so "PT" cannot be taken for "p". When
// several flags set the command, the last one wins; an unknown flag is ignored.
void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam)
{
    CString flag(pszParam);
    if (flag.CompareNoCase("pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (flag.CompareNoCase("p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (flag.CompareNoCase("Unregister") == 0 || flag.CompareNoCase("Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (flag.CompareNoCase("Register") == 0 || flag.CompareNoCase("Regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (flag.CompareNoCase("dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (flag.CompareNoCase("Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag.CompareNoCase("Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag.CompareNoCase("nologo") == 0) {
        m_bShowSplash = FALSE;
    }
}

// Assigns plain parameters by position. The first is the file; the next three are printer, driver
// and port, accepted only if the pt flag came before them. So "/pt a.txt P D L" fills all four,
// while "a.txt b.txt" keeps a.txt and drops the rest.
void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam)
{
    if (!pszParam || !*pszParam)
        return;
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    // A bare file name means open: "a.txt" alone turns FileNew into FileOpen. A command chosen by
    // a flag is left as it is.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // Must follow the step above, since it acts only if the command is still FileNew. "/Embedding"
    // alone becomes FileNothing, but "/Embedding a.txt" is FileOpen by now and still opens the
    // file.
    if (bLast && (m_bRunEmbedded || m_bRunAutomated) && m_nShellCommand == FileNew)
        m_nShellCommand = FileNothing;
}

// ---------------------------------------------------------------------------
// CRecentFileList

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart), m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nMaxDisplayLength(nMaxDispLen), m_arrNames(static_cast<size_t>(nSize > 0 ? nSize : 1))
{
}

// Moves or inserts the path at the front without changing the number of slots. From A, B, C,
// adding B gives B, A, C; adding D gives D, A, B, and C drops out.
void CRecentFileList::Add(LPCSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName)
        return;
    CString path(lpszPathName);
    // Starts at the last slot, the one to overwrite when the path is new. The constructor makes at
    // least one slot, so size() - 1 cannot wrap around.
    size_t found = m_arrNames.size() - 1;
    for (size_t i = 0; i < m_arrNames.size(); ++i)
        if (m_arrNames[i].CompareNoCase(path) == 0) {
            // The match ignores case, so the same path in other letters moves up instead of
            // appearing twice, and the new spelling replaces the old.
            found = i;
            break;
        }
    // Shifts from the found slot down to 1, back to front, so each name is copied before it is
    // overwritten. Slots after the found one keep their place.
    for (size_t i = found; i > 0; --i)
        m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = path;
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    // Refills the slot taken by erase, so the list keeps its fixed size and empty slots stay at
    // the end.
    m_arrNames.emplace_back();
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < GetSize(); ++i) {
        CString entry;
        // Entries count from 1 while slots count from 0: with "File%d", slot 0 is File1. WriteList
        // uses the same numbering. The format must take exactly one int.
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        m_arrNames[static_cast<size_t>(i)] = app->GetProfileString(m_strSectionName.GetString(), entry.GetString(), "");
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // Empties the section first. Otherwise a list that shrank from four names to two would leave
    // the old File3 and File4 to be read back next time.
    app->WriteProfileString(m_strSectionName.GetString(), nullptr, nullptr);
    for (int i = 0; i < GetSize(); ++i) {
        // Add and Remove keep the names packed at the front, so the first empty slot ends the
        // list.
        if (m_arrNames[static_cast<size_t>(i)].IsEmpty())
            break;
        CString entry;
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        app->WriteProfileString(m_strSectionName.GetString(), entry.GetString(),
                                m_arrNames[static_cast<size_t>(i)].GetString());
    }
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    // The File menu shows the list through the items' texts; a menu without
    // files keeps its placeholder item disabled.
    if (!pCmdUI)
        return;
    // Names are packed from the front, so an empty first slot means an empty list.
    pCmdUI->Enable(!m_arrNames.empty() && !m_arrNames[0].IsEmpty());
}
