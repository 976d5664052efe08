// Writes the seeds of the user-file fuzz entry with the program's own
// writers where it has them: line studies of every built-in tool, the hot-key
// archive of the default actions, column groups and the column map's sets,
// column settings; and small files of the formats only read.
//
//   user_file_seeds <corpus folder>   (writes <folder>/user_files)

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/HkStaticTable.h"
#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/table/ColumnSets.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "settings/ColorScheme.h"
#include "pages/PopupListBox.h"
#include "pages/HotKeys.h"

namespace fs = std::filesystem;

namespace {

// Fills one folder with seeds for the user-file readers, each a kind byte followed by the file's
// content. The kinds are the case numbers of the switch in UserFilesFuzz.cpp. main sets a scratch
// data root and loads the public defaults first, because the later steps take their paths,
// colours, options and fonts from them. Most steps then let a program writer save its file under
// that root and read it back for Seed, while the Hong Kong static file is put together by hand.
fs::path g_out;
int g_written = 0;

// The output folder must exist already, as main sees to once, since opening a stream creates no
// directories.
void Seed(const char* name, uint8_t kind, const std::string& body)
{
    std::string bytes(1, static_cast<char>(kind));
    bytes += body;
    std::ofstream(g_out / name, std::ios::binary | std::ios::trunc) << bytes;
    ++g_written;
}

std::string ReadAll(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Also used for whole structures, whose bytes are taken as they lie in memory, so the file layout
// follows the structure's own layout.
template <typename T>
void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_out = fs::absolute(argv[1]) / "user_files";
    fs::create_directories(g_out);
    const fs::path root = fs::temp_directory_path() / ("tidemark-file-seeds-" + std::to_string(::getpid()));
    fs::create_directories(root);
    SetDataRoot(root.string() + "/");
    GetPublicData()->InitDefaults();
    CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);

    // Line studies: one file of every built-in tool.
    SetLineStudyFactory(CreateBuiltinLineStudy);
    StockCode stock;
    // The same code names the file for the save and for the read back, and UserFilesFuzz.cpp loads
    // its line studies under it too.
    stock.Set(0x1101, "600000");
    CreateFolderPath(GetFolderPath(FOLDER_SAVE_DRAW, 0), TRUE);
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure figure(&area, 0, 0, 0, 0);
    figure.SetObjectId(0x20000, 0);
    // Both ends are included, which makes 19 command numbers; one that gives no study is skipped.
    // The left edge runs from 10 to 16 with the remainder by 7, so 30292 starts at 13 and 30296 at
    // 10.
    for (UINT command = 30292; command <= 30310; ++command) {
        RECT r{10 + static_cast<LONG>(command % 7), 20, 200, 150};
        if (auto study = figure.CreateLineStudy(command, &r))
            figure.AddLineStudy(std::move(study));
    }
    // TRUE saves the figure's lines; the fuzz entry passes FALSE to load them.
    if (figure.SaveUserLines(&stock, TRUE))
        Seed("dawline-all-tools", 0, ReadAll(LineStudyFilePath(stock)));

    // hkstatic.dat: two records, the second with its related codes.
    {
        // The second record is 168 bytes: 152 of fixed part and two related codes of 8 bytes each.
        // The count of 2 stored at offset 148 has to agree with that tail.
        std::string records[2] = {std::string(160, '\0'), std::string(152 + 16, '\0')};
        std::memcpy(records[0].data() + 80, "TENCENT", 7);
        int32_t lot = 100;
        std::memcpy(records[0].data() + HK_STATIC_LOT_OFFSET, &lot, 4);
        std::memcpy(records[1].data() + 80, "TENCENT CALL", 12);
        int16_t two = 2;
        std::memcpy(records[1].data() + 148, &two, 2);
        StockCode a, b;
        a.Set(0x2103, "12345");
        b.Set(0x2103, "23456");
        std::memcpy(records[1].data() + 152, &a, 8);
        std::memcpy(records[1].data() + 160, &b, 8);
        std::string file;
        Put(file, HkStaticHeader{HK_STATIC_MAGIC, 0, 4000, 2});
        // Offsets count from the start of the file, past a 16-byte header and two 16-byte index
        // entries. The first record therefore lies at 48 and the second at 48 + 160 = 208, in the
        // order in which they are appended below.
        int32_t offset = 16 + 2 * 16;
        for (int i = 0; i < 2; ++i) {
            StockCode code;
            code.Set(0x2101, i ? "12345" : "00700");
            Put(file, HkStaticIndexEntry{code, offset, static_cast<int32_t>(records[i].size())});
            offset += static_cast<int32_t>(records[i].size());
        }
        file += records[0] + records[1];
        Seed("hkstatic", 1, file);
    }

    // Hot keys: the default actions, two bound.
    FillHotKeyList(nullptr);
    if (!HotKeyActions().empty()) {
        HotKeyActions()[0]->hotKey = HotKey{0x8, 0x70};
        HotKeyActions()[0]->word = "MX";
        // Both tables hold the action's index in the list, here 0, one looked up by the packed key
        // value and the other by the typed word.
        HotKeyBindings()[HotKeyActions()[0]->hotKey.Value()] = 0;
        HotKeyWords()["MX"] = 0;
        const CString path = GetFolderPath(FOLDER_SETTING) + "seed.key";
        // Mode 0 saves and mode 1 loads; the seed is taken only when the save returns 1.
        if (HotKeyLoadSave(path.GetString(), 0) == 1)
            Seed("hotkeys", 4, ReadAll(path));
    }

    // Column settings: the catalogue's records saved to their file.
    const CString properties = GetFolderPath(FOLDER_SETTING) + "ColProperty.cfg";
    // The path is set before the catalogue is built, in the same order as the fuzz entry does it.
    SetColumnPropertyFile(properties);
    BuildColumnCatalogue();
    for (int id : {10047, 10048, 10058})
        if (ColumnProperty* record = GetColumnProperty(id))
            SaveColumnProperty(id, record, nullptr, properties.GetString());
    Seed("column-properties", 9, ReadAll(properties));

    // Column groups (of ids the catalogue knows) and sets, as the program
    // writes them.
    SaveColumnGroup("我的栏目", {10047, 10048, 10049, 10058, 10104});
    Seed("column-groups", 8, ReadAll(SchemeFilePath(SCHEME_KIND_COLUMNS)));
    // Colour and font schemes as the colour and font pages save them.
    {
        std::vector<PopupListItem> rows;
        for (CColorItem* item : GetPublicData()->GetColorList())
            rows.push_back({PopupListItem::kColor, 0, item->m_nId, static_cast<int32_t>(item->m_crColor), ""});
        for (const auto& option : GetPublicData()->GetOptionList())
            if (option->m_byType == 1)
                rows.push_back({PopupListItem::kOption, 1, option->m_nId, 0, ""});
        // Items for which no font exists are left out.
        for (CFontItem* item : GetPublicData()->GetFontList())
            if (item->GetFont())
                rows.push_back({PopupListItem::kFont, 0, item->m_nId, 0, ""});
        // Pointers are collected only once rows is complete, because a growing vector moves its
        // elements and would leave earlier pointers dangling.
        std::vector<const PopupListItem*> pointers;
        for (const PopupListItem& row : rows)
            pointers.push_back(&row);
        // This is the only save for both scheme files read below, so the font seed depends on the
        // font rows being passed along with the colours.
        SaveSchemeRows("深海蓝", pointers, SCHEME_KIND_COLORS);
        Seed("colour-schemes", 6, ReadAll(SchemeFilePath(SCHEME_KIND_COLORS)));
        Seed("font-schemes", 7, ReadAll(SchemeFilePath(SCHEME_KIND_FONTS)));
    }
    WriteColumnSet("自选栏目", {10058, 10047, 10049, 10057});
    // Kind 10 makes the fuzz entry write these bytes both as the column map and as the column
    // sets.
    Seed("column-sets", 10, ReadAll(ColumnSetFilePath()));

    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot end the run
    // after the seeds are written.
    fs::remove_all(root, ignored);
    std::printf("wrote %d seeds\n", g_written);
    return g_written > 0 ? 0 : 1;
}
