/*
 * Holds the single login record of the information service and fills it from the settings text of
 * the login answer. TakeInfoLoginSettings decodes the text, walks it line by line and writes the
 * known keys of the user section straight into the record it was given. It sets neither loggedIn
 * nor classTable, and IsClassNotCovered needs both, so this text alone opens no class.
 */
#include "info/InfoServiceUser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/TextEncoding.h"

int InfoServiceUser::IsClassNotCovered(int32_t infoClass) const
{
    if (!loggedIn)
        return 1;
    // A class stored with the value 0 counts as not covered, the same as a class that is missing
    // from the table.
    const auto it = classTable.find(infoClass);
    return it != classTable.end() && it->second != 0 ? 0 : 1;
}

InfoServiceUser& GetInfoServiceUser()
{
    static InfoServiceUser user;
    return user;
}

namespace {

CString Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Lines are cut at LF, so the CR of a CR LF line end is still there and has to go with the
    // blanks.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return CString(std::string(text));
}

// Base 0 takes the base from the prefix: "0x10" gives 16 and "010" gives 8. Text that does not
// start with a number gives 0.
int32_t Number(const CString& value)
{
    // The rights word may come in hexadecimal ("0x...").
    return static_cast<int32_t>(std::strtoll(value.GetString(), nullptr, 0));
}

}  // namespace

bool TakeInfoLoginSettings(const char* text, size_t length, InfoServiceUser& user)
{
    if (!text)
        return false;
    // Servers send GBK; a text already in UTF-8 is taken as it is.
    const std::string utf8 = DecodeFileText(std::string_view(text, strnlen(text, length)));
    bool inSection = false;
    bool found = false;
    std::string_view rest(utf8);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const CString trimmed = Trimmed(line);
        if (trimmed.GetLength() >= 2 && trimmed[0] == '[') {
            // Another section's heading switches this off again, while found stays set once the
            // section has been seen.
            inSection = trimmed == "[资讯用户]";
            found = found || inSection;
            continue;
        }
        const int equals = trimmed.Find('=');
        // Drops lines without "=" and lines with nothing before it, such as "=5".
        if (!inSection || equals <= 0)
            continue;
        const CString key = Trimmed(std::string_view(trimmed.GetString(), static_cast<size_t>(equals)));
        // The split is at the first "=", so a value may itself contain that sign.
        const CString value = Trimmed(std::string_view(trimmed.GetString() + equals + 1));
        if (key == "用户编号")
            user.userNumber = value;
        else if (key == "用户名称")
            user.userName = value;
        else if (key == "用户ID")
            user.userId = Number(value);
        else if (key == "营业部")
            user.departmentId = Number(value);
        else if (key == "当前等级编号")
            user.currentGradeNumber = value;
        else if (key == "当前等级名称")
            user.currentGradeName = value;
        else if (key == "日均资产申请")
            user.mayApplyByAssets = Number(value) == 1 ? 1 : -1;
        else if (key == "会员申请")
            user.mayApplyByMembership = Number(value) == 1 ? 1 : -1;
        else if (key == "阅读报告")
            user.readReport = Number(value);
        else if (key == "权限")
            user.rightsWord = static_cast<uint32_t>(std::strtoull(value.GetString(), nullptr, 0));
        else if (key == "星级")
            user.starLevelFlag = Number(value);
        else if (key == "研究服务器")
            user.researchServer = value;
        else if (key == "研究股票上限")
            user.researchStockLimit = Number(value);
        else if (key == "研究报告数")
            user.researchTopCount = Number(value);
    }
    return found;
}
