#pragma once
// Process-wide ids and fixed texts of the formula library: the registered
// window messages shared with the main program (both register the same names,
// so both agree on the ids) and the name lists of the manager, the tools, the
// lexer and the built-in registry.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct FormulaMessages {
    UINT compileData;        // "Compile Data": requests to the host, notifications to dialogs
    UINT compileDragData;    // "Compile Drag Data"
    UINT compileUpdateData;  // "Compile Update Data"
    UINT windowDataExchange; // "PYM WINDOW DATA EXCHANGE"
    UINT allMsgData;         // "PYM_ALL_MSG_DATA"
    UINT getPymMain;         // "PYM_GET_PYMMAIN"
    UINT commData;           // "PYM Comm Data"
    UINT openDataTip;        // "Open DataTip"
};

// Registered on first use (before any window of the library can need them).
const FormulaMessages& GetFormulaMessages();

// Function-category names, positions 0 ("所有") to 11.
inline constexpr const char* kFunctionCategoryNames[12] = {
    "所有", "行情", "时间", "引用", "逻辑", "算术", "数学", "统计", "指标", "大盘", "常数", "绘图",
};
// Names of the formula kinds 1, 2, 4 and 8.
inline constexpr const char* kFormulaKindNames[4] = {"技术指标", "条件选股", "交易系统", "五彩Ｋ线"};
// Labels of the formula tree and the tool dialogs.
inline constexpr const char* kRecycleLabel = "回收站";
inline constexpr const char* kCombinedConditionLabel = "组合条件";
inline constexpr const char* kCurrentScreenLabel = "当前<基本面/行情>选股";
inline constexpr const char* kFirstLineLabel = "第1条指标线";
inline constexpr const char* kFormulaGroupLabel = "公式组";
inline constexpr const char* kFormulaGroupNames[4] = {"所有", "常用", "自编", "其它"};
inline constexpr const char* kParamWizardLabel = "Param#";
// The ASCII punctuation list: 32 characters followed by one blank.
inline constexpr const char* kAsciiSymbolList = "~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./ ";
// Font faces of the control colour scheme.
inline constexpr const char* kFontFaces[3] = {"Tahoma", "MS Sans Serif", "Arial"};

// Tool-tip background and text colours of the system, read once: the default
// colours of the library's data tip.
struct DataTipColours {
    COLORREF background;
    COLORREF text;
};
const DataTipColours& GetDataTipDefaultColours();

// Name of the kind of a formula type (1, 2, 4, 8), empty for other types.
CString FormulaKindName(int type);
