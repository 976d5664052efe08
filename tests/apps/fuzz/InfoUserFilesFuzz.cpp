// Fuzz entry of the information side's readers of user files: the indicator
// combinations of the program profile, the read marks of a category, the
// page styles ("windowstyle.ini"), the research search's server settings,
// the grade page's comment-stripped lines, the news strip's stored record
// and an item text split by a title record that came with it. The first
// input byte picks the reader; the rest is the file, written where the
// program reads it in a data root of this run's own. What reads and writes
// back must read again the same.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "info/FavoriteStore.h"
#include "info/InfoItemText.h"
#include "info/InfoReadMarks.h"
#include "info/PageStyleProfile.h"
#include "info/research/TukStockYjbg.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/DynNewsSettings.h"
#include "platform/base/PathMap.h"
#include "tests/apps/fuzz/FuzzDataRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

using fuzz_root::Setting;
using fuzz_root::WriteFile;

CWinApp* Prepare()
{
    static CWinApp* app = [] {
        CWinApp* made = &fuzz_root::Prepare("info");
        // A profile named without a folder is looked for where the program runs.
        if (::chdir(ToNativePath(GetProgramFolder().GetString()).c_str()) != 0)
            std::abort();
        SetProgramProfilePath(GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
        return made;
    }();
    return app;
}

// The groups as names and items, for comparing two readings.
std::vector<std::vector<CString>> Groups(const CPtrArray& list)
{
    std::vector<std::vector<CString>> groups;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* entry = static_cast<const NamedStringList*>(list[i]);
        std::vector<CString> group{entry->name};
        for (int k = 0; k < entry->items.GetSize(); ++k)
            group.push_back(entry->items[k]);
        groups.push_back(std::move(group));
    }
    return groups;
}

void Favorites(const uint8_t* data, size_t size)
{
    WriteFile(GetProgramProfilePath(), data, size);
    CPtrArray list;
    CStringArray names;
    GetFavoriteNames(names);
    const char* key = names.GetSize() > 0 ? names[0].GetString() : "fuzz";
    LoadFavorites(key, &list);
    // Saved and read again, the combination keeps every named group.
    const CString once = FormatFavorites(list);
    SaveFavorites("fuzz-again", list);
    FreeFavorites(&list);
    LoadFavorites("fuzz-again", &list);
    FUZZ_CHECK(FormatFavorites(list) == once);
    FreeFavorites(&list);
}

void ReadMarks(const uint8_t* data, size_t size)
{
    const CString path = InfoReadMarkPath(7, "fuzz");
    FUZZ_CHECK(!path.IsEmpty());
    WriteFile(path, data, size);
    InfoReadMarks before;
    LoadReadMarks(before, 7, "fuzz");
    // A new mark is added beside every key the file held.
    FUZZ_CHECK(MarkItemRead("fuzz-new-key", 7, "fuzz") == 1);
    InfoReadMarks after;
    LoadReadMarks(after, 7, "fuzz");
    FUZZ_CHECK(after.count("fuzz-new-key") == 1);
    for (const auto& [key, category] : before)
        FUZZ_CHECK(after.count(key) == 1 && category == 7);
}

void PageStyles(const uint8_t* data, size_t size)
{
    WriteFile(Setting("windowstyle.ini"), data, size);
    CPageStyleProfile profile(Setting("windowstyle.ini"));
    PageStyleRecord record;
    if (profile.LoadCurrentPageStyle(&record))
        FUZZ_CHECK(!record.m_strDefaultPage.IsEmpty());
}

void ResearchSettings(const uint8_t* data, size_t size)
{
    WriteFile(Setting("LumoStar.ini"), data, size);
    const ResearchServerSettings s = ReadResearchServerSettings("600000", "http://127.0.0.1:1", 0);
    // Files the search writes stay in the settings folder, whatever the profile names.
    const CString settings = GetFolderPath(FOLDER_SETTING);
    for (const CString& path : {s.outputPath, s.dataPath}) {
        if (path.IsEmpty())
            continue;
        FUZZ_CHECK(path.Left(settings.GetLength()) == settings);
        FUZZ_CHECK(path.Find("..") < 0);
    }
}

void CommentedLines(const uint8_t* data, size_t size)
{
    WriteFile(Setting("Send_UpdateGrade.ini"), data, size);
    CStringArray lines;
    if (!ReadCommentedLines(lines, Setting("Send_UpdateGrade.ini")))
        return;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        FUZZ_CHECK(lines[i].Left(1) != ";");
}

void NewsStrip(const uint8_t* data, size_t size)
{
    CWinApp* app = Prepare();
    // The stored value is two letters a byte: any text of that length is tried.
    std::string letters(reinterpret_cast<const char*>(data), std::min(size, 2 * sizeof(DynNewsSettings)));
    letters.resize(2 * sizeof(DynNewsSettings), 'a');
    std::replace(letters.begin(), letters.end(), '\0', 'a');
    app->WriteProfileString("PymDynNews", "PymDynNews", letters.c_str());
    DynNewsSettings settings{};
    if (!LoadDynNewsSettings(app, settings))
        return;
    const std::vector<int> columns = ReadDynNewsColumns(settings);
    // Saved and loaded again, the record is the same and its columns are those that fit a slot.
    DynNewsSettings saved = settings;
    FUZZ_CHECK(SaveDynNewsSettings(app, saved, columns));
    DynNewsSettings again{};
    FUZZ_CHECK(LoadDynNewsSettings(app, again));
    FUZZ_CHECK(std::memcmp(&again, &saved, sizeof saved) == 0);
    std::vector<int> fitting;
    for (int id : columns)
        if (std::to_string(id).size() < 6 && fitting.size() < static_cast<size_t>(DYNNEWS_MAX_COLUMNS))
            fitting.push_back(id);
    FUZZ_CHECK(ReadDynNewsColumns(again) == fitting);
}

void ItemText(const uint8_t* data, size_t size)
{
    InfoTitleRecord record{};
    const size_t head = std::min(size, sizeof record);
    std::memcpy(&record, data, head);
    CString text;
    std::vector<InfoAttachment> attachments;
    InfoRequestHeader a{}, b{};
    const uint32_t length = static_cast<uint32_t>(size - head);
    if (SplitInfoItemText(&record, data + head, length, text, &attachments, &a, &b) == 0)
        return;
    FUZZ_CHECK(attachments.size() * 82 <= length);
    for (const InfoAttachment& attachment : attachments)
        (void)attachment.Name();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    Prepare();
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 7) {
    case 0: Favorites(body, length); break;
    case 1: ReadMarks(body, length); break;
    case 2: PageStyles(body, length); break;
    case 3: ResearchSettings(body, length); break;
    case 4: CommentedLines(body, length); break;
    case 5: NewsStrip(body, length); break;
    default: ItemText(body, length); break;
    }
    return 0;
}
