// Writes the seeds of the information files', service answers', web links'
// and settings files' fuzz entries with the program's own writers where it
// has them (the combination store, the read marks, the ini writer, the news
// strip's record, the futures table, the character-reference form).
//
//   text_file_seeds <corpus folder>   (writes its four entries' folders)

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "comm/TextTableCodec.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "info/FavoriteStore.h"
#include "info/InfoReadMarks.h"
#include "info/InfoRequests.h"
#include "info/InfoServiceRequest.h"
#include "info/views/DynNewsSettings.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgFuturesCalc.h"
#include "web/HtmlCtrl.h"

namespace fs = std::filesystem;

namespace {

// Produces seed files for four fuzz entries, each a kind byte followed by a body. main points
// TIDEMARK_ROOT at a per-process scratch folder before the application object exists and before
// the settings folder is created, then runs the four group writers in turn. Where a program writer
// is used, it leaves its file in the scratch folder, and ReadAll copies it back so that Seed can
// store it under the corpus folder. Other bodies are assembled in memory. Seed shares the output
// folder and running count with main, which removes the scratch folder last.
class SeedApp : public CWinApp {
public:
    SeedApp() : CWinApp("TextFileSeeds") {}
};

fs::path g_out;
int g_written = 0;

// The kind goes in front of the body as one raw byte, so kind 3 with body "ab" is stored as 03 61
// 62. An existing seed of the same name is replaced.
void Seed(const char* entry, const char* name, uint8_t kind, const std::string& body)
{
    fs::create_directories(g_out / entry);
    std::string bytes(1, static_cast<char>(kind));
    bytes += body;
    std::ofstream(g_out / entry / name, std::ios::binary | std::ios::trunc) << bytes;
    ++g_written;
}

// A file that cannot be opened yields an empty string, not an error, and its seed would then hold
// the kind byte alone.
std::string ReadAll(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appends the value's bytes as they lie in memory, in host byte order, so T must be a plain type
// without pointers.
template <typename T>
void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

CString Setting(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

void InfoUserFiles(CWinApp& app)
{
    const CString profile = Setting("LumoStar.ini");
    SetProgramProfilePath(profile);
    CPtrArray list;
    CStringArray formulas;
    formulas.Add("MACD");
    formulas.Add("KDJ");
    // The list holds a bare pointer and does not delete the group itself, so FreeFavorites has to
    // come after SaveFavorites has read it.
    auto* group = new NamedStringList;
    group->name = "趋势";
    group->items.Append(formulas);
    list.Add(group);
    SaveFavorites("组合一", list);
    FreeFavorites(&list);
    Seed("info_user_files", "favorites.ini", 0, ReadAll(profile));

    // The 7 and "seed" given here must match those given to InfoReadMarkPath below, or the seed
    // would be read from another path.
    MarkItemRead("20240510标题一", 7, "seed");
    MarkItemRead("20240511标题二", 7, "seed");
    Seed("info_user_files", "read-marks.dat", 1, ReadAll(InfoReadMarkPath(7, "seed")));

    const CString styles = Setting("windowstyle.ini");
    // The value written here, 经典, is also the name of the section that receives the two page keys
    // below.
    WriteIniString("页面风格", "当前风格", "经典", styles);
    WriteIniString("页面风格", "配色模板", "深海蓝", styles);
    WriteIniString("经典", "默认页面", "动态显示牌", styles);
    WriteIniString("经典", "指数条", "4096", styles);
    Seed("info_user_files", "windowstyle.ini", 2, ReadAll(styles));

    // These keys go into the same profile file as the favourites, so this seed carries the earlier
    // content as well. The favourites seed was taken before this section was added.
    WriteIniString("SETURL", "FILENAME", "SearChHtml.html", profile);
    WriteIniString("SETURL", "DataFile", "yjbg.dat", profile);
    Seed("info_user_files", "research.ini", 3, ReadAll(profile));

    // Mixes lines led by an ASCII semicolon and by the full-width one with two tagged lines, all
    // in GBK.
    Seed("info_user_files", "update-grade.ini", 4, Utf8ToGbk("; 说明\r\n<p>升级</p>\r\n；注释\r\n<b>服务</b>\r\n"));

    DynNewsSettings news{};
    ResetDynNewsSettings(news);
    SaveDynNewsSettings(&app, news, DefaultDynNewsColumns());
    Seed("info_user_files", "news-strip.txt", 5, app.GetProfileString("PymDynNews", "PymDynNews", nullptr).GetString());

    InfoTitleRecord record{};
    record.date = 20240510;
    std::strcpy(record.title, "title");
    std::string item(reinterpret_cast<const char*>(&record), sizeof record);
    item += Utf8ToGbk("正文\r\n");
    // Eight characters replace eight NULs, so the name field stays 80 bytes long. With the line
    // end it adds 82 bytes after the text.
    std::string name(80, '\0');
    name.replace(0, 8, "file.txt");
    item += name + "\r\n";
    Seed("info_user_files", "item-text.bin", 6, item);
}

// Lays out 16 zero bytes, the text length as a 32-bit value in host order, then the text. A text
// of 5 bytes gives a packet of 25 bytes with the 5 at offset 16.
std::string ActionPacket(const std::string& text)
{
    std::string packet(16, '\0');
    Put<uint32_t>(packet, static_cast<uint32_t>(text.size()));
    return packet + text;
}

void ServiceAnswers()
{
    Seed("service_action_answers", "ranks.bin", 0,
         ActionPacket("Action=getrankinfo\r\nuser=1\r\nerrorno=1\r\nlist=1|普通|1|2|3|4|5|6|7|8|说明\x02"
                      "2|高级|1|2|3|4|5|6|7|8|说明\r\n"));
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows;
    // joined up, it would be read as \x022.
    Seed("service_action_answers", "departments.bin", 0,
         ActionPacket(Utf8ToGbk("Action=getdepartment\r\nuser=1\r\nerrorno=1\r\nlist=1|营业部一\x02" "2|营业部二\r\n")));
    Seed("service_action_answers", "services.bin", 0,
         ActionPacket("Action=getservicedetail\r\nuser=1\r\nerrorno=1\r\nlist=3|news|11|name,0|x\r\n"));

    // A grade answer: the service frame (check value over its second and
    // third words) and a body head with function 20012 and return code 0.
    std::string body(kServiceBodyHeadSize, '\0');
    body[1] = 1;
    const uint16_t function = 20012;
    std::memcpy(&body[4], &function, sizeof function);
    const uint32_t one = 1;
    // Offset 11 is not aligned for a 32-bit value, so the bytes are copied instead of being stored
    // through a pointer.
    std::memcpy(&body[11], &one, sizeof one);
    body += "等级\x01" "1\x01";
    std::string frame(16, '\0');
    // Counts the body only, without the 16 bytes of the frame, and is in network order. The check
    // value is computed from this swapped number, exactly as it is stored.
    const uint32_t total = htonl(static_cast<uint32_t>(body.size()));
    const uint32_t third = 7;
    const uint32_t check = TextTableCheckValue(total, third);
    std::memcpy(&frame[4], &total, 4);
    std::memcpy(&frame[8], &third, 4);
    std::memcpy(&frame[12], &check, 4);
    Seed("service_action_answers", "grade-table.bin", 1, frame + body);
}

void WebLinks()
{
    const std::u16string text = u"行情 quote 中文";
    // The size is in bytes, two for each UTF-16 unit: the 11 units here make 22 bytes.
    Seed("web_links", "units.bin", 0, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    char ascii[256] = {};
    size_t units = text.size();
    // Passed in as the capacity of the buffer, 256, and used after the call as the length of the
    // encoded text.
    size_t bytes = sizeof ascii;
    EncodeCharRefs(text.c_str(), &units, ascii, &bytes);
    Seed("web_links", "references.bin", 0, std::string(ascii, bytes));
    Seed("web_links", "text-link.txt", 1, "http://127.0.0.1/info/QUENLORQKURL&20240510.txt");
    Seed("web_links", "shortcut.url", 2, "[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n");
    Seed("web_links", "tool-link.txt", 3, "http://h/top/" + Utf8ToGbk("a&工具条&3&x"));
    Seed("web_links", "hex-link.txt", 3, "http://h/top/a&7061676526313233");
}

void SettingsFiles()
{
    const CString path = Setting("FuturesCalc.ini");
    {
        // The inner block ends the life of the settings object before ReadAll opens the file, so
        // anything written on its destruction is in the seed.
        FuturesSettings settings(path);
        settings.Append("IF2406");
        if (FuturesContract* contract = settings.Get(settings.Find("IF2406"))) {
            contract->marginRate = 12;
            contract->fee = 0.05f;
            contract->unit = 300;
        }
    }
    Seed("settings_files", "futures.ini", 0, ReadAll(path));
    Seed("settings_files", "memo-body.txt", 1, Utf8ToGbk("备忘\r\n第二行"));
    const CString tabs = Setting("ReportTabUsr.ini");
    WriteIniString("股票", "上证A股", "82;8100;1101;股票;1", tabs);
    // The third field holds two codes joined by a comma here, where the row above has a single
    // number.
    WriteIniString("股票", "自选", "0;200;600000,000001;自选;1", tabs);
    Seed("settings_files", "tabs.ini", 2, ReadAll(tabs));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    // The process id keeps runs at the same time apart, and setenv replaces an inherited value, so
    // the seeds' settings files stay out of a root chosen by the caller.
    const std::string root = "/tmp/tidemark-text-seeds-" + std::to_string(::getpid());
    ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
    SeedApp app;
    AfxWinInit();
    CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
    InfoUserFiles(app);
    ServiceAnswers();
    WebLinks();
    SettingsFiles();
    fs::remove_all(root);
    std::printf("%d seeds\n", g_written);
    return 0;
}
