// The block commands of a page: market lists, block lists and the special
// classifications, shown in the page or in the quote board.

#include <array>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "views/ViewCutPage.h"

namespace {

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

constexpr std::array<uint16_t, 6> kShanghaiLists = {0x1100, 0x1101, 0x1102, 0x1104, 0x1105, 0x1103};
constexpr std::array<uint16_t, 6> kShenzhenLists = {0x1200, 0x1201, 0x1202, 0x1204, 0x1205, 0x1203};

// The alternate ids of the menus map onto the plain ones.
int MapAlternateId(int id)
{
    if (InRange(id, 27475, 27495))
        return id - 1239;
    if (InRange(id, 27496, 27796))
        return id - 1232;
    if (InRange(id, 27797, 27817))
        return id - 1221;
    if (InRange(id, 27818, 27868))
        return id - 1181;
    return id;
}

}  // namespace

CString SpecialClassificationPath() { return GetFolderPath(FOLDER_BLOCK) + "UsrDefblock.def"; }

// The first command of the range names the first key, so every key of the
// section can be chosen.
int SpecialClassificationKeyIndex(int id) { return id - kFirstSpecialClassCommand; }

int CViewCutPage::OnBlockCommand(int id)
{
    PageStockRecord block = m_context;
    if (block.m_code.m_wMarket != 0x5110 && block.m_code.m_wMarket != 0x5210)
        std::fill(std::begin(block.m_values), std::end(block.m_values), int16_t{0});
    if (InRange(id, 27281, 27291))
        return 0;
    id = MapAlternateId(id);
    // A page of kind 153 keeps its kind for the list commands.
    const auto listKind = [&](int kind) { return m_context.m_nPageKind == 153 ? 153 : kind; };
    if (InRange(id, 26202, 26207)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = kShanghaiLists[static_cast<size_t>(id - 26202)];
    } else if (InRange(id, 26211, 26216)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = kShenzhenLists[static_cast<size_t>(id - 26211)];
    } else if (InRange(id, 26221, 26226)) {
        block.m_nPageKind = 130;
        block.m_nParam = 0x8100;
        block.m_code.m_wMarket = 0xFFFF;
    } else if (InRange(id, kFirstSpecialClassCommand, 27107)) {
        CStringArray keys;
        ReadIniSectionKeys("@股票特别分类@", keys, SpecialClassificationPath());
        block.m_nParam = 0x8200;
        const int index = SpecialClassificationKeyIndex(id);
        if (index >= 0 && index < keys.GetSize()) {
            block.SetName(keys[index]);
            if (GetPublicData()->IsBlockName(keys[index]))
                block.m_nParam = 0x8300;
        }
        block.m_nPageKind = listKind(130);
    } else if (InRange(id, 27293, 27295) || InRange(id, 27302, 27304)) {
        static constexpr uint16_t markets[] = {0x1101, 0x1102, 0x1103};
        block.m_nPageKind = 272;
        block.m_nParam = 0x140;
        block.m_code.m_wMarket = markets[(id >= 27302 ? id - 27302 : id - 27293)] + (id >= 27302 ? 0x100 : 0);
    } else if (id != 27292 && id != 27296 && id != 27297) {
        return 0;
    }
    ShowContextInPage(&block, 0, TRUE);
    return 1;
}
