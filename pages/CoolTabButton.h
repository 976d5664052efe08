#pragma once
// The push buttons at the right end of the cool tab strip. A button may be
// given a caption, a command and an action in the program profile, section
// "TAB添加按钮", key = the button's id: "x;caption;command;action".

#include <functional>

#include "platform/base/CString.h"
#include "platform/controls/Button.h"

class CCoolTabButton : public CButton {
public:
    explicit CCoolTabButton(UINT id);

    // Runs the configured action: 0 the browser page with the command, 1 the
    // command opened as a file by its type, 2 the command's number as a menu
    // command of the main window. A profile text is never run as a program:
    // any other action is written to the run log and ignored. FALSE when
    // nothing ran.
    BOOL RunAction();

    // Opens the browser page (0) or a file by its type (1); installed by the
    // program's page frames. Without it those actions do nothing.
    using PageOpener = std::function<BOOL(int action, const CString& command)>;
    static void SetPageOpener(PageOpener opener);

    UINT m_id;
    int m_actionType = -1;
    CString m_caption;
    CString m_command;
};
