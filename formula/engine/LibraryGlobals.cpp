/*
 * Builds the shared message ids and tip colours once, on first call, and returns references to
 * them; kind names are looked up per call.
 */
#include "formula/engine/LibraryGlobals.h"

#include "formula/engine/HostWindow.h"
#include "platform/gdi/WinUserDraw.h"

const FormulaMessages& GetFormulaMessages()
{
    // Filled by position: the order must match FormulaMessages, as swapped UINTs would still
    // compile.
    static const FormulaMessages messages{
        EngineRegisterMessage("Compile Data"),
        EngineRegisterMessage("Compile Drag Data"),
        EngineRegisterMessage("Compile Update Data"),
        EngineRegisterMessage("PYM WINDOW DATA EXCHANGE"),
        EngineRegisterMessage("PYM_ALL_MSG_DATA"),
        EngineRegisterMessage("PYM_GET_PYMMAIN"),
        EngineRegisterMessage("PYM Comm Data"),
        EngineRegisterMessage("Open DataTip"),
    };
    return messages;
}

const DataTipColours& GetDataTipDefaultColours()
{
    // Not read again when the system colours change.
    static const DataTipColours colours{::GetSysColor(COLOR_INFOBK), ::GetSysColor(COLOR_INFOTEXT)};
    return colours;
}

CString FormulaKindName(int type)
{
    // Types are single bits, not indexes: 4 gives entry 2, 3 an empty name.
    switch (type) {
    case 1: return kFormulaKindNames[0];
    case 2: return kFormulaKindNames[1];
    case 4: return kFormulaKindNames[2];
    case 8: return kFormulaKindNames[3];
    default: return CString();
    }
}
