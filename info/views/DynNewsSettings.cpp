/*
 * Keeps the ticker's settings record and its profile text in step. Loading leaves the record as it
 * was unless the stored text decodes to exactly the record's size. The column ids exist twice, as
 * a vector in use and as text inside the record, so saving first writes the vector into the record
 * and then encodes the whole record. Texts are GBK inside the record and UTF-8 outside it.
 */
#include "info/views/DynNewsSettings.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "comm/LetterEncoding.h"
#include "core/SplitString.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kSection = "PymDynNews";
constexpr const char* kEntry = "PymDynNews";

// The field is zeroed and takes at most size - 1 bytes, so it ends with a NUL whatever the length
// of the text.
void CopyGbk(char* field, size_t size, const CString& utf8)
{
    std::memset(field, 0, size);
    const std::string gbk = Utf8ToGbk(TruncateUtf8ToGbkBytes(utf8.GetString(), size - 1));
    std::memcpy(field, gbk.data(), std::min(gbk.size(), size - 1));
}

}  // namespace

CString DynNewsSettings::BlockName() const
{
    // The length is bounded by the field, so a stored name that fills all 32 bytes without a NUL
    // is not read past its end.
    return CString(GbkToUtf8(std::string_view(blockName, strnlen(blockName, sizeof blockName))).c_str());
}

void DynNewsSettings::SetBlockName(const CString& utf8) { CopyGbk(blockName, sizeof blockName, utf8); }

void ResetDynNewsSettings(DynNewsSettings& settings)
{
    std::memset(&settings, 0, sizeof settings);
    settings.reservedColor = 0x0000FF00;
    settings.windowColor = 0x00DDDDDD;
    settings.backColor = 0x00000000;
    settings.textColor = 0x00FFFFFF;
    settings.dragScroll = 1;
    settings.step = 3;
    settings.period = 80;
    settings.gap = 5;
    settings.reservedStep = 10;
    settings.font.lfHeight = -14;
    settings.font.lfWeight = 400;
    settings.font.lfCharSet = 1;
    CopyGbk(settings.font.lfFaceName, sizeof settings.font.lfFaceName, "宋体");
    settings.singleClick = 1;
    // 0x0902 is announcements (0x0800), news (0x0100) and single line (0x0002).
    settings.flags = 0x0902;
    settings.direction = DYNNEWS_FORWARD;
    settings.SetBlockName("自选板块");
}

BOOL LoadDynNewsSettings(CWinApp* app, DynNewsSettings& settings)
{
    if (!app)
        return FALSE;
    const CString letters = app->GetProfileString(kSection, kEntry, nullptr);
    // The 316 bytes make 632 letters. The copy comes after both size checks, so defaults set
    // beforehand survive a refused value.
    if (letters.GetLength() != static_cast<int>(2 * sizeof(DynNewsSettings)))
        return FALSE;
    const std::vector<uint8_t> bytes = DecodeLetters(std::string_view(letters.GetString(), letters.GetLength()));
    if (bytes.size() != sizeof(DynNewsSettings))
        return FALSE;
    std::memcpy(&settings, bytes.data(), sizeof settings);
    return TRUE;
}

BOOL SaveDynNewsSettings(CWinApp* app, DynNewsSettings& settings, const std::vector<int>& columns)
{
    WriteDynNewsColumns(settings, columns);
    if (!app)
        return FALSE;
    // Two letters a byte, low half first, as binary profile values are kept.
    return app->WriteProfileString(kSection, kEntry, EncodeLettersUnsigned(&settings, sizeof settings).c_str());
}

std::vector<int> ReadDynNewsColumns(const DynNewsSettings& settings)
{
    // Each id has a slot of its own; a short id leaves its slot's tail zero,
    // which ends that id, not the list.
    std::string slots(settings.columns, sizeof settings.columns);
    // A slot holding 600 is "600;" and two NULs. Turned into semicolons, the NULs only make empty
    // pieces, which the loop below skips.
    std::replace(slots.begin(), slots.end(), '\0', ';');
    const CString text(slots.c_str());
    CStringArray pieces;
    SplitString(text, ";", pieces);
    std::vector<int> ids;
    for (int i = 0; i < pieces.GetSize(); ++i) {
        const CString& piece = pieces[i];
        char* end = nullptr;
        const long id = std::strtol(piece.GetString(), &end, 10);
        if (!piece.IsEmpty() && end && *end == '\0')
            ids.push_back(static_cast<int>(id));
    }
    return ids;
}

void WriteDynNewsColumns(DynNewsSettings& settings, const std::vector<int>& columns)
{
    std::memset(settings.columns, 0, sizeof settings.columns);
    constexpr size_t kSlot = 6;
    size_t at = 0;
    for (int id : columns) {
        if (at / kSlot >= static_cast<size_t>(DYNNEWS_MAX_COLUMNS))
            break;
        char slot[16];
        const int n = std::snprintf(slot, sizeof slot, "%i;", id);
        // An id wider than its slot would run into the next: not written.
        if (n <= 0 || static_cast<size_t>(n) > kSlot)
            continue;
        std::memcpy(settings.columns + at, slot, static_cast<size_t>(n));
        at += kSlot;
    }
}

std::vector<int> DefaultDynNewsColumns() { return {10047, 10049, 10050, 10057, 10052, 10051, 10048}; }

int32_t DynNewsPeriodOfSlider(int position, int minimum, int maximum)
{
    // With a range of 0 to 100, position 30 gives 71 ms and position 100 gives 1 ms, so a higher
    // position scrolls faster.
    return position != 0 ? maximum - minimum - position + 1 : 0;
}

// The reverse for a range of 0 to 100: 71 ms gives position 30. A stopped ticker shows at 50, the
// place of 51 ms.
int DynNewsSliderOfPeriod(int32_t period) { return 101 - (period == 0 ? 51 : period); }
