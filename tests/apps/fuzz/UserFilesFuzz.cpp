// Fuzz entry of the readers of the files a user keeps or copies in: line
// studies (".dawline"), the Hong Kong static file ("hkstatic.dat") and the
// related list built from its records, money-flow day files, GIF pictures,
// the hot-key archive, the page settings ("页面设置.cfg"), the colour, font
// and column-group schemes, the column catalogue's settings, the column
// map, and block text for import. The first input byte picks the file; the
// rest is its content, written where the program reads it in a data root of
// this run's own, and read by the program's own reader.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FolderTable.h"
#include "core/HkStaticTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/tables/DrawRHKPagedList.h"
#include "frames/BlockImport.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/table/ColumnSets.h"
#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "settings/ColorScheme.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "tests/apps/fuzz/FuzzDataRoot.h"
#include "controls/GifAnimStatic.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"
#include "pages/HotKeys.h"
#include "views/MoneyFlowDay.h"

namespace {

using fuzz_root::Setting;
using fuzz_root::WriteFile;

// Feeds one input to one of twelve readers, chosen by the first byte. All but the block-text case
// write the remaining bytes to a file, mostly at the path the program itself uses, and then call
// the program's reader on it. Prepare has to run before any of them, since the paths, the market
// data and the line-study factory come from it. The process serves many inputs, so files and
// global tables outlive a call; each case overwrites its own file, and the hot-key and catalogue
// cases also reset their tables.
void Prepare()
{
    // A local static is initialised on the first call only, so later inputs skip the set-up; the
    // returned true merely gives it a value.
    static const bool done = [] {
        fuzz_root::Prepare("files");
        answer_fuzz::InstallMarket();
        SetLineStudyFactory(CreateBuiltinLineStudy);
        return true;
    }();
    (void)done;
}

// The stock, area and object id are those UserFileSeeds.cpp saves with, so its seed is loaded
// under matching conditions. FALSE makes SaveUserLines load.
void LineStudies(const uint8_t* data, size_t size)
{
    StockCode stock;
    stock.Set(0x1101, "600000");
    CreateFolderPath(GetFolderPath(FOLDER_SAVE_DRAW, 0), TRUE);
    WriteFile(LineStudyFilePath(stock), data, size);
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure figure(&area, 0, 0, 0, 0);
    figure.SetObjectId(0x20000, 0);
    figure.SaveUserLines(&stock, FALSE);
}

void HongKongStatic(const uint8_t* data, size_t size)
{
    WriteFile(Setting("hkstatic.dat"), data, size);
    CHkStaticTable table;
    // A negative result means the table was not loaded, so no records are looked up.
    if (table.Load() < 0)
        return;
    static const RECT rect{0, 0, 300, 140};
    CDrawRHKRelated related(&rect);
    related.InitColumns(nullptr, 3);
    // The seed file indexes the first two codes but not 00001, so with that seed both a present
    // and an absent code are looked up. The result of GetRecord goes to BuildList unchecked,
    // whichever it is.
    for (const char* code : {"00700", "12345", "00001"}) {
        StockCode c;
        c.Set(0x2101, code);
        related.BuildList(table.GetRecord(&c));
        (void)table.GetLotSize(&c);
    }
}

void MoneyFlow(const uint8_t* data, size_t size)
{
    const CString path = Setting("moneyflow.dat");
    WriteFile(path, data, size);
    int32_t date = 20240506;
    // Takes the date to look for from the file's own first four bytes, so that the search can
    // follow the input. On a little-endian machine 7A D8 34 01 gives 20240506. A shorter file
    // keeps the default, which is then tried twice.
    if (size >= 4)
        std::memcpy(&date, data, 4);
    for (int32_t d : {date, int32_t{20240506}})
        if (auto day = FindMoneyFlowDay(path, d)) {
            (void)MoneyFlowChartValues(*day, 118);
            (void)MoneyFlowChartValues(*day, 119);
        }
}

void Gif(const uint8_t* data, size_t size)
{
    const CString path = Setting("fuzz.gif");
    WriteFile(path, data, size);
    CGifAnimStatic picture;
    picture.Load(ToNativePath(path.GetString()));
}

void HotKeyArchive(const uint8_t* data, size_t size)
{
    const CString path = Setting("fuzz.hky");
    WriteFile(path, data, size);
    // Mode 1 loads the archive into the global hot-key tables.
    HotKeyLoadSave(path.GetString(), 1);
    (void)HotKeyBoundAction('A', 0);
    // The tables are global, so they are emptied here to keep one input's bindings from reaching
    // the next and making a failure hard to reproduce.
    ClearHotKeys();
}

void PageSettings(const uint8_t* data, size_t size)
{
    const CString path = Setting("页面设置.cfg");
    WriteFile(path, data, size);
    CPageSettings settings(path.GetString());
    CStringArray names;
    settings.GetSectionNames(names);
    // The cap bounds the work for one input, as a small file can hold a great many section names.
    for (INT_PTR i = 0; i < names.GetSize() && i < 64; ++i) {
        PageInfo page;
        settings.ReadPage(names[i].GetString(), &page);
        CStringArray list;
        settings.ReadPageList("Tabs", list, names[i].GetString());
    }
}

// The kind selects the file as well as how its sections are read and applied, so the same value
// must go to every call here.
void Scheme(const uint8_t* data, size_t size, int kind)
{
    WriteFile(SchemeFilePath(kind), data, size);
    CStringArray names;
    ReadIniSectionNames(&names, kind);
    for (INT_PTR i = 0; i < names.GetSize() && i < 16; ++i) {
        std::vector<CStringArray> rows;
        ReadSchemeSection(names[i].GetString(), rows, kind);
        std::vector<CStringArray> columns;
        // Only the column kind gets a list to receive its rows; the colour and font kinds pass
        // null.
        ApplyColorSchemeByName(names[i].GetString(), kind, kind == SCHEME_KIND_COLUMNS ? &columns : nullptr);
    }
}

void ColumnCatalogue(const uint8_t* data, size_t size)
{
    const CString path = Setting("ColProperty.cfg");
    WriteFile(path, data, size);
    SetColumnPropertyFile(path);
    // The catalogue outlives each input, so the old one is freed and a new one built after the
    // file and its path are in place. Without this, the caption could come from an earlier input's
    // settings.
    FreeColumnCatalogue();
    BuildColumnCatalogue();
    (void)GetColumnCaption(10047);
}

void ColumnMap(const uint8_t* data, size_t size)
{
    WriteFile(ColumnMapFilePath(), data, size);
    (void)ReadColumnCaptionMap(0x1101, "沪深A股");
    (void)ReadColumnCaptionMap(0x2101, "港股");
    // The same bytes serve as a second file, so one input tries both readers, and a seed made for
    // either format can be used here.
    WriteFile(ColumnSetFilePath(), data, size);
    for (const CString& name : ReadColumnSetNames())
        (void)ArrangeColumns(ReadColumnSet(name));
}

// Parses straight from the input buffer, with no file in between. The lookup of each code relies
// on the market that Prepare installs.
void BlockText(const uint8_t* data, size_t size)
{
    for (const StockCode& code : ParseBlockText(std::string_view(reinterpret_cast<const char*>(data), size)))
        (void)FindStockByCodeOnly(&code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte is needed for the choice of reader, and an input of just that byte gives an empty
    // file. The upper limit is 262144 bytes, counting the choice byte.
    if (size < 1 || size > (1u << 18))
        return 0;
    Prepare();
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    // The remainder gives every byte value a reader: 4 and 16 both pick the hot-key archive, and
    // 11 and 23 fall to the block text.
    switch (data[0] % 12) {
    case 0: LineStudies(body, length); break;
    case 1: HongKongStatic(body, length); break;
    case 2: MoneyFlow(body, length); break;
    case 3: Gif(body, length); break;
    case 4: HotKeyArchive(body, length); break;
    case 5: PageSettings(body, length); break;
    case 6: Scheme(body, length, SCHEME_KIND_COLORS); break;
    case 7: Scheme(body, length, SCHEME_KIND_FONTS); break;
    case 8: Scheme(body, length, SCHEME_KIND_COLUMNS); break;
    case 9: ColumnCatalogue(body, length); break;
    case 10: ColumnMap(body, length); break;
    default: BlockText(body, length); break;
    }
    return 0;
}
