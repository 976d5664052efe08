#include "apps/datagen/CompanyInfo.h"

#include <cstring>
#include <stdexcept>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr int kTitleRecordSize = 256;
constexpr int kListHeadSize = 16;

struct Item {
    const char* title;
    std::string text;
};

std::vector<Item> ItemsOf(const CompanyInfoStock& stock)
{
    const std::string code = stock.code.GetCode().GetString();
    return {
        {"公司概况", "【公司概况】\r\n公司名称：" + stock.name + "股份有限公司\r\n股票代码：" + code +
                         "\r\n主营业务：演示数据，非真实公司资料。\r\n"},
        {"股本结构", "【股本结构】\r\n总股本：10亿股\r\n流通股：8亿股\r\n"},
        {"财务数据", "【财务数据】\r\n每股收益：0.50元\r\n每股净资产：4.20元\r\n"},
    };
}

void WriteFile(const CString& path, const std::string& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone))
        throw std::runtime_error(std::string("cannot create ") + path.GetString());
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
}

template <typename T>
void Put(std::string& record, size_t offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

}  // namespace

bool WriteCompanyInformation(const std::vector<CompanyInfoStock>& stocks, int32_t date, std::string* error)
{
    try {
        const CString settings = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        for (const char* key : {"上证F10资讯路径", "深证F10资讯路径"}) {
            if (!WriteIniString(kDemoInfoProvider, key, "F10\\$code.lst;F10\\%s;txt", settings))
                throw std::runtime_error("cannot write infopath.ini");
        }
        for (const CompanyInfoStock& stock : stocks) {
            const uint16_t market = stock.code.m_wMarket & 0xFFF0;
            if (market != 0x1100 && market != 0x1200)
                continue;
            CString folder = GetFolderPath(FOLDER_INFO_DATA) + kDemoInfoProvider + "\\" +
                             (market == 0x1100 ? "上证F10资讯路径" : "深证F10资讯路径") + "\\";
            CreateFolderPath(folder, TRUE);
            CString code = stock.code.GetCode();
            code.Trim();
            std::string list(kListHeadSize, '\0');
            std::string texts;
            int32_t second = 1;
            for (const Item& item : ItemsOf(stock)) {
                const std::string gbk = Utf8ToGbk(item.text);
                std::string record(kTitleRecordSize, '\0');
                Put<int32_t>(record, 3, date);
                Put<int32_t>(record, 7, second++);
                CopyToGbkField(record.data() + 11, 64, item.title);
                CopyToGbkField(record.data() + 75, 80, (code + ".txt").GetString());
                Put<int32_t>(record, 155, static_cast<int32_t>(texts.size()));
                Put<int32_t>(record, 159, static_cast<int32_t>(gbk.size()));
                list += record;
                texts += gbk;
            }
            WriteFile(folder + code + ".lst", list);
            WriteFile(folder + code + ".txt", texts);
        }
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}
