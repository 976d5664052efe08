/*
 * Keeps a drawing record for each combo box item and paints the items from those records.
 * AddSample stores the string, the item data and the record under one index, SelectByValue
 * searches the records, and DrawItem gets its record through SampleAt. That index is the only
 * link, so items must be added through AddSample and must not be reordered or removed without the
 * records.
 */
#include "draw/figures/LineSampleComboBox.h"

#include <algorithm>

#include "platform/controls/WinControls.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

int CLineSampleComboBox::AddSample(const LineSample& sample, const char* text)
{
    const int index = AddString(text ? text : "");
    // A negative index is the list's error code; no record is stored for it.
    if (index < 0)
        return index;
    // The step through uint32_t stops sign extension, so -1 is kept as 0xFFFFFFFF on 64-bit builds
    // too.
    SetItemData(index, static_cast<DWORD_PTR>(static_cast<uint32_t>(sample.value)));
    if (static_cast<size_t>(index) >= m_samples.size())
        m_samples.resize(static_cast<size_t>(index) + 1);
    m_samples[static_cast<size_t>(index)] = sample;
    return index;
}

int CLineSampleComboBox::SelectByValue(int32_t value)
{
    const auto at = std::find_if(m_samples.begin(), m_samples.end(),
                                 [value](const LineSample& s) { return s.value == value; });
    // Without a match, -1 also clears any earlier selection.
    const int index = at == m_samples.end() ? -1 : static_cast<int>(at - m_samples.begin());
    SetCurSel(index);
    return index;
}

const LineSample* CLineSampleComboBox::SampleAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_samples.size() ? &m_samples[static_cast<size_t>(index)]
                                                                      : nullptr;
}

void CLineSampleComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An empty list can ask for item -1, which SampleAt turns into null.
    const LineSample* sample = item ? SampleAt(static_cast<int>(item->itemID)) : nullptr;
    if (!sample)
        return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const RECT& r = item->rcItem;
    const int height = r.bottom - r.top;
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    // With a name the sample is a square at the left; without, the whole row.
    RECT area{r.left + 1, r.top + 1, sample->name.empty() ? r.right - 1 : r.left + 1 + (height - 2), r.bottom - 1};
    switch (m_kind) {
    case kWidth: {
        const int w = std::max<int>(sample->value, 1);
        // Centres the bar: a row 16 high and a width of 4 leave 6 pixels above it.
        const int top = r.top + (height - w) / 2;
        dc->FillSolidRect(area.left, top, area.right - area.left, w, RGB(0, 0, 0));
        break;
    }
    case kColor: {
        RECT fill{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
        dc->FillSolidRect(&fill, static_cast<COLORREF>(sample->value));
        break;
    }
    case kPenStyle: {
        CPen pen(sample->value, 1, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        // In opaque mode the gaps of a dashed pen would be filled with the background colour.
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const int y = (area.top + area.bottom) / 2;
        dc->MoveTo(area.left, y);
        dc->LineTo(area.right, y);
        dc->SetBkMode(oldMode);
        // The pen is local, so it must be out of the device context before it is destroyed.
        dc->SelectObject(old);
        break;
    }
    }
    if (!sample->name.empty()) {
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const COLORREF oldColor = dc->SetTextColor(RGB(0, 0, 0));
        // The square ends at r.left + height - 1, so the name starts one pixel after it.
        RECT text{r.left + height, r.top, r.right, r.bottom};
        dc->DrawText(sample->name.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        dc->SetTextColor(oldColor);
        dc->SetBkMode(oldMode);
    }
    // The item being chosen is framed; a white frame erases the old one.
    const bool chosen = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    CBrush frame(chosen ? kSelectionFrame : RGB(255, 255, 255));
    dc->FrameRect(&r, &frame);
}
