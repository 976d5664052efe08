#include "apps/datagen/ToolDefaults.h"

#include <filesystem>
#include <system_error>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/PathMap.h"

namespace {

// A settings file that is missing or holds nothing gets the defaults.
bool IsMissingOrEmpty(const CString& path)
{
    std::error_code error;
    const std::filesystem::path native = ToNativePath(static_cast<const char*>(path));
    const auto size = std::filesystem::file_size(native, error);
    return error || size == 0;
}

struct Contract {
    const char* name;
    float marginRate;  // percent
    float fee;         // per mille of the amount, or yuan per hand
    float unit;        // units per hand
    int feeKind;       // 0 per mille, 1 yuan per hand
};

// The index contract the demo's futures market lists (a point is worth 300
// yuan, the fee 0.023 per mille of the amount), then two commodity kinds.
constexpr Contract kContracts[] = {
    {"IF2406", 12.0f, 0.023f, 300.0f, 0},
    {"铜", 5.0f, 0.2f, 5.0f, 0},
    {"大豆", 5.0f, 2.0f, 10.0f, 1},
};

}  // namespace

bool WriteIntelligentGroups()
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "IntelligentGroup.ini";
    if (!IsMissingOrEmpty(path))
        return true;
    // Section = group (a tab of 智能选股), key = a screening formula of the tree.
    struct Entry {
        const char* group;
        const char* formula;
    };
    static constexpr Entry kEntries[] = {
        {"趋势选股", "XGMA"}, {"趋势选股", "XGMACD"}, {"量价选股", "XGVR"}, {"量价选股", "XGJY"},
    };
    for (const Entry& e : kEntries)
        if (!WriteIniString(e.group, e.formula, "", path))
            return false;
    return true;
}

bool WriteFuturesContracts()
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "FuturesCalc.ini";
    if (!IsMissingOrEmpty(path))
        return true;
    for (const Contract& c : kContracts) {
        CString value;
        // The calculator's own record form: margin;fee;unit;fee kind;T+0 fee;T+0 fee kind.
        value.Format("%.3f;%.3f;%2f;%d;%.3f;%d", c.marginRate, c.fee, c.unit, c.feeKind, c.fee, c.feeKind);
        if (!WriteIniString("futures", c.name, value, path))
            return false;
    }
    return WriteIniString("system", "Loss", "2.000", path) && WriteIniString("system", "minprofit", "1.000", path) &&
           WriteIniString("system", "Type", "0", path) && WriteIniString("system", "Market", "0", path) &&
           WriteIniString("system", "T0", "0", path);
}

bool WriteToolDefaults() { return WriteIntelligentGroups() && WriteFuturesContracts(); }
