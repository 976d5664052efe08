#include "grid/control/PublicDataGridStyle.h"

#include "draw/base/PublicData.h"

namespace {

// The public data's items exist once its defaults are built; before that the
// grids keep their built-in scheme.
CPublicData* BuiltPublicData()
{
    CPublicData* data = GetPublicData();
    return data && !data->GetColorList().empty() ? data : nullptr;
}

}  // namespace

COLORREF PublicDataGridStyle::Color(int itemId)
{
    CPublicData* data = BuiltPublicData();
    CColorItem* item = data ? data->ColorMember(itemId) : nullptr;
    return item ? item->m_crColor : CLR_INVALID;
}

CFont* PublicDataGridStyle::Font(int itemId)
{
    CPublicData* data = BuiltPublicData();
    return data ? data->FontOf(itemId) : nullptr;
}

CString PublicDataGridStyle::OptionText(int optionId)
{
    CPublicData* data = BuiltPublicData();
    COptionItem* option = data ? data->FindOptionItem(static_cast<uint32_t>(optionId)) : nullptr;
    return option ? option->m_strValue : CString();
}

bool PublicDataGridStyle::OptionBit(unsigned mask)
{
    CPublicData* data = BuiltPublicData();
    return data ? data->TestOption(mask) != 0 : mask == 0x4000000;
}

void UsePublicDataForGrids()
{
    static PublicDataGridStyle source;
    SetGridStyleSource(&source);
}
