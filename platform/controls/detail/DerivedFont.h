#pragma once
// A font made from the control's font with one change (bold, underlined),
// kept while the control's font stays the same and made again when it changes.

#include <utility>

#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

class DerivedFont {
public:
    DerivedFont() = default;
    ~DerivedFont() { Reset(); }
    DerivedFont(const DerivedFont&) = delete;
    DerivedFont& operator=(const DerivedFont&) = delete;

    template <class Change>
    HFONT Of(HFONT base, Change change)
    {
        if (m_font && m_base == base)
            return m_font;
        Reset();
        LOGFONTA lf{};
        ::GetObjectA(base, sizeof lf, &lf);
        change(lf);
        m_font = ::CreateFontIndirectA(&lf);
        m_base = base;
        return m_font;
    }

    void Reset()
    {
        if (m_font)
            ::DeleteObject(std::exchange(m_font, nullptr));
    }

private:
    HFONT m_font = nullptr;
    HFONT m_base = nullptr;
};

}  // namespace tidemark::controls::detail
