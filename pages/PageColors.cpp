/*
 * Looks up colour and font items of the public data by id; an id without an item gives the
 * fallback, NULL or no change.
 */
#include "pages/PageColors.h"

#include "draw/base/PublicData.h"

COLORREF PublicColor(int id, COLORREF fallback)
{
    CColorItem* item = GetPublicData()->GetColorItem(id);
    return item ? item->m_crColor : fallback;
}

COLORREF* PublicColorAddress(int id)
{
    CColorItem* item = GetPublicData()->GetColorItem(id);
    // Points into the item itself, so it is valid only while that item exists.
    return item ? &item->m_crColor : nullptr;
}

int PublicLineWidth(int id, int fallback)
{
    CColorItem* item = GetPublicData()->GetColorItem(id);
    return item ? item->m_nPenWidth : fallback;
}

void SetPublicLineWidth(int id, int width)
{
    if (CColorItem* item = GetPublicData()->GetColorItem(id))
        item->m_nPenWidth = width;
}

CFont* PublicFont(int id)
{
    CFontItem* item = GetPublicData()->GetFontItem(id);
    return item ? item->GetFont() : nullptr;
}
