#pragma once
// A combo box whose items show a drawn sample of a width, a colour or a pen
// style, followed by the item's name when it has one. The items keep their
// values as item data and their texts as strings (what the list reads back
// and what a screen reader says); the samples are drawn from the records.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/ComboBox.h"

struct LineSample {
    int32_t value = 0;  // width in pixels, COLORREF or pen style
    std::string name;   // drawn after the sample; empty: the sample fills the item
};

class CLineSampleComboBox : public CComboBox {
public:
    enum Kind { kWidth = 0, kColor = 1, kPenStyle = 2 };
    explicit CLineSampleComboBox(Kind kind = kWidth) : m_kind(kind) {}

    // Appends the sample with its text; the index.
    int AddSample(const LineSample& sample, const char* text);
    // Selects the first item of the value; -1 (nothing selected) when none.
    int SelectByValue(int32_t value);
    const LineSample* SampleAt(int index) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // The colour of the frame around the item being chosen.
    static constexpr COLORREF kSelectionFrame = RGB(0, 126, 250);

private:
    Kind m_kind;
    std::vector<LineSample> m_samples;
};
