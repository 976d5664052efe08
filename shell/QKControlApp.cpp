#include "shell/QKControlApp.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/Library.h"
#include "platform/base/StringTable.h"
#include "platform/window/WinUser.h"
#include "draw/base/PublicData.h"
#include "platform/frame/Frame.h"
#include "settings/ColorScheme.h"
#include "pages/PageFrameBase.h"
#include "pages/PageTemplates.h"
#include "pages/QKMultiDocTemplate.h"
#include "shell/ExRightsMode.h"
#include "shell/FrameOptions.h"
#include "pages/HotKeys.h"
#include "shell/ProfileCheck.h"

namespace {

CString g_programProfile = "LumoStar.ini";
int g_closing = 0;

constexpr const char* kExRightsSection = "system";
constexpr const char* kExRightsKey = "除权设置";
constexpr UINT kVirtualKeyF12 = 123;
constexpr int kMainMenuTemplate = 30331;

using ResourceLoadFn = int (*)(const char* programFolder, int flags);

}  // namespace

const char* GetProgramProfilePath() { return g_programProfile.GetString(); }
int IsMainFrameClosing() { return g_closing; }
void SetMainFrameClosing(int closing) { g_closing = closing; }

IMPLEMENT_DYNAMIC(CQKControlApp, CWinApp)

CQKControlApp::CQKControlApp() = default;
CQKControlApp::~CQKControlApp() = default;

BOOL CQKControlApp::InitInstance()
{
    tidemark::LoadStringTable(AfxGetInstanceHandle(), "tidemark");
    // 7.1: the profile is LumoStar.ini in the settings folder.
    const CString settings = GetFolderPath(FOLDER_SETTING);
    if (g_programProfile.Find(settings.GetString()) != 0)
        g_programProfile = settings + "LumoStar.ini";
    std::free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = strdup(g_programProfile.GetString());
    // A damaged profile is kept aside for the user and the program starts
    // with defaults; it is never written over.
    SetAsideDamagedSettingsFile(g_programProfile);

    // 7.2
    m_barStateFile = settings + "Lumo.UIstate";
    m_kitProfileName = "LumoStar";

    CallResourceLoader();
    LoadPublicData();
    ReadExRightsMode();
    return TRUE;
}

void CQKControlApp::CallResourceLoader()
{
    HMODULE library = LoadLibraryA("Velmora.dll");
    if (!library)
        return;  // optional: a missing library is skipped silently
    GetProcAddress(library, "PymGetFile");
    if (auto load = reinterpret_cast<ResourceLoadFn>(GetProcAddress(library, "PymLoad")))
        load(GetProgramFolder().GetString(), 0);
    FreeLibrary(library);
}

void CQKControlApp::LoadPublicData()
{
    SetProgramProfilePath(g_programProfile.GetString());
    LoadPublicDataAtStartUp();
    // The frame reads its options (boss key, exit confirmation) from here.
    SetFrameOptionReader(&ReadPublicOptionValue);
    // The colour and font schemes the page style names, over the defaults.
    ApplyColorScheme("", "", SCHEME_KIND_COLORS | SCHEME_KIND_FONTS, nullptr);
    LoadHotKeyTemplate();
}

void CQKControlApp::ReadExRightsMode()
{
    ApplyExRightsProfileValue(static_cast<int>(GetProfileInt(kExRightsSection, kExRightsKey, 0)));
}

void CQKControlApp::WriteBackSettings()
{
    WriteProfileInt(kExRightsSection, kExRightsKey, CurrentExRightsProfileValue());
}

int CQKControlApp::Run()
{
    try {
        return CWinApp::Run();
    } catch (...) {
        if (!IsMainFrameClosing())
            WriteErrorLog(MODULE_PROGRAM, "PymControl", 578, "CQKControlApp::Run()!");
        return 0;
    }
}

BOOL CQKControlApp::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYUP && pMsg->wParam == kVirtualKeyF12)
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

int CQKControlApp::ExitInstance()
{
    WriteBackSettings();
    return CWinApp::ExitInstance();
}

namespace {

// The main-menu page's view, opened without bringing it to the front.
CView* MainMenuView()
{
    CPageFrameBase* frame = OpenPageByTemplateId(kMainMenuTemplate, FALSE);
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

// The main-menu page's view when the page is open, without opening it.
CView* OpenMainMenuView()
{
    CQKMultiDocTemplate* tmpl = FindTemplateById(kMainMenuTemplate);
    if (!tmpl)
        return nullptr;
    POSITION docs = tmpl->GetFirstDocPosition();
    while (docs) {
        CDocument* doc = tmpl->GetNextDoc(docs);
        POSITION views = doc ? doc->GetFirstViewPosition() : nullptr;
        CView* view = views ? doc->GetNextView(views) : nullptr;
        if (view && ::IsWindow(view->m_hWnd))
            return view;
    }
    return nullptr;
}

// An address worth navigating to: a "." before its end and a "?" after
// its start; what the page shows is the part before the "?".
bool AddressBeforeQuery(const char* text, CString& address)
{
    const CString whole = text ? text : "";
    const int dot = whole.Find('.');
    const int query = whole.Find('?');
    if (dot < 0 || dot == whole.GetLength() - 1 || query <= 0)
        return false;
    address = whole.Left(query);
    return true;
}

}  // namespace

BOOL CQKControlApp::RouteToMainMenuPage(int code, void* record)
{
    if (!record) {
        if (CView* view = MainMenuView())
            view->SendMessage(WM_COMMAND, static_cast<WPARAM>(code), 0);
        return FALSE;
    }
    static const UINT mainMessage = ::RegisterWindowMessageA("PYM_GET_PYMMAIN");
    if (static_cast<UINT>(code) == mainMessage) {
        CString address;
        if (!AddressBeforeQuery(*static_cast<const char* const*>(record), address))
            return FALSE;
        // A text main-menu page shows no addresses; a web one goes there.
        NavigateMainMenuPage(OpenPageByTemplateId(kMainMenuTemplate, FALSE), address);
        return TRUE;
    }
    const auto* msg = static_cast<const MSG*>(record);
    CView* view = OpenMainMenuView();
    if (!view)
        return FALSE;
    if (msg->message == WM_CHAR) {
        const WPARAM key = msg->wParam;
        if (key == 13 || key == 27 || (key >= 37 && key <= 40))
            return FALSE;
        view->SendMessage(WM_CHAR, key, msg->lParam);
        return TRUE;
    }
    if (msg->message == WM_MOUSEMOVE)
        view->SendMessage(WM_MOUSEMOVE, msg->wParam, msg->lParam);
    return FALSE;
}
