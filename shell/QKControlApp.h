#pragma once
// CQKControlApp: the base application of the program. It points the
// application profile at "LumoStar.ini" and the bar layout at "Lumo.UIstate"
// in the settings folder, calls the outside resource library's loader, loads
// the public data and the ex-rights mode, runs the message loop inside a
// catch-all and writes the ex-rights mode back when the loop ends.

#include "platform/base/CString.h"
#include "platform/window/WinApp.h"

// The program profile: "LumoStar.ini" until start-up makes it the full path in
// the settings folder. The application's profile functions write there.
const char* GetProgramProfilePath();

class CQKControlApp : public CWinApp {
    DECLARE_DYNAMIC(CQKControlApp)
public:
    CQKControlApp();
    ~CQKControlApp() override;

    BOOL InitInstance() override;
    int Run() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // Hands the main-menu page a command of its own (no record; the page is
    // opened without coming to the front), an address ("PYM_GET_PYMMAIN"
    // with a record whose first field is the text) or a window message (a
    // MSG record: typed characters and the pointer's moves).
    virtual BOOL RouteToMainMenuPage(int code, void* record);

    // Writes the settings the shut-down keeps: the ex-rights mode.
    void WriteBackSettings();

    CString m_strUnused;
    CString m_barStateFile;    // settings folder + "Lumo.UIstate"
    CString m_kitProfileName;  // "LumoStar"

protected:
    // Step 7.3: the outside resource library's loader, when present.
    static void CallResourceLoader();
    // Step 7.4 to 7.6: the public data, colour and font scheme, hot keys.
    static void LoadPublicData();
    // Step 7.7: the ex-rights mode from the profile.
    void ReadExRightsMode();
};

// The main frame's closing flag (set once the user confirmed the exit).
int IsMainFrameClosing();
void SetMainFrameClosing(int closing);
