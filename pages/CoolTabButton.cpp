/*
 * Reads a button's definition from the program profile by its id and later runs the action found
 * there. Actions 0 and 1 go to the shared page opener, which must be set beforehand or they return
 * FALSE; action 2 sends a command to the main window, and other numbers are only logged.
 */
#include "pages/CoolTabButton.h"

#include <cstdlib>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/window/WinApp.h"

namespace {

CCoolTabButton::PageOpener& Opener()
{
    static CCoolTabButton::PageOpener opener;
    return opener;
}

}  // namespace

void CCoolTabButton::SetPageOpener(PageOpener opener) { Opener() = std::move(opener); }

CCoolTabButton::CCoolTabButton(UINT id) : m_id(id)
{
    CString key;
    key.Format("%u", id);
    char value[512] = {};
    ::GetPrivateProfileStringA("TAB添加按钮", key, "", value, sizeof(value), GetProgramProfilePath());
    std::vector<CString> pieces;
    CString text = value;
    int start = 0;
    for (int at = text.Find(';'); at >= 0; at = text.Find(';', start)) {
        pieces.push_back(text.Mid(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.Mid(start));
    // The first piece is not used: "a;资讯;40539;2" gives caption 资讯, command 40539 and action 2.
    // With fewer than three pieces nothing is assigned.
    if (pieces.size() > 2) {
        m_caption = pieces[1];
        m_command = pieces[2];
        m_actionType = pieces.size() > 3 ? std::atoi(pieces[3].GetString()) : 0;
    }
}

BOOL CCoolTabButton::RunAction()
{
    switch (m_actionType) {
    case 0:
    case 1:
        return Opener() ? Opener()(m_actionType, m_command) : FALSE;
    case 2:
        if (CWnd* main = AfxGetMainWnd()) {
            main->SendMessage(WM_COMMAND, static_cast<WPARAM>(std::atoi(m_command.GetString())), 0);
            return TRUE;
        }
        return FALSE;
    default: {
        CString line;
        line.Format("按钮%u的动作%d不被执行: %s", m_id, m_actionType, m_command.GetString());
        WriteErrorLog(MODULE_PROGRAM, "CoolTabButton", __LINE__, line);
        return FALSE;
    }
    }
}
