/*
 * Resolves the grids' colour, font and option ids, asking the installed source first and using the
 * built-in scheme for a colour or font it lacks. Without a source, option texts are empty and
 * saving fails. The source is held as a bare pointer and must stay alive while installed. Fonts
 * created here belong to static maps, so callers must not delete them.
 */
#include "grid/control/GridStyle.h"

#include <map>
#include <memory>

#include "platform/gdi/GdiObject.h"

namespace {

GridStyleSource* g_source = nullptr;

COLORREF BuiltInColor(int id)
{
    switch (id) {
    case kColorBackground: return RGB(0, 0, 0);
    case kColorRise: return RGB(255, 60, 60);
    case kColorFall: return RGB(0, 230, 0);
    case kColorLevel: return RGB(255, 255, 255);
    case kColorHorzLine:
    case kColorVertLine: return RGB(128, 0, 0);
    case kColorHighlightBack: return RGB(0, 0, 136);
    case kColorHighlightText: return RGB(255, 255, 255);
    case kColorSortDescending: return RGB(96, 0, 0);
    case kColorSortAscending: return RGB(0, 72, 0);
    case kColorHeaderText: return RGB(192, 192, 192);
    case kColorFixedText: return RGB(255, 255, 0);
    case kColorDynamicText: return RGB(255, 255, 255);
    // Ids without a case come out white, kColorVolume among them.
    default: return RGB(255, 255, 255);
    }
}

std::unique_ptr<CFont> MakeFont(int height, int weight, bool underline)
{
    auto font = std::make_unique<CFont>();
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell and give smaller letters.
    font->CreateFont(-height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
    return font;
}

std::map<int, std::unique_ptr<CFont>>& BuiltInFonts()
{
    static std::map<int, std::unique_ptr<CFont>> fonts;
    return fonts;
}

CFont* BuiltInFont(int id)
{
    auto& fonts = BuiltInFonts();
    auto it = fonts.find(id);
    if (it != fonts.end())
        return it->second.get();
    int height = 14;
    if (id == kFontHeader || id == kFontPrintTitle)
        height = 12;
    else if (id == kFontBig)
        height = 20;
    // The map owns the font through a unique_ptr, so the returned pointer stays valid as more
    // fonts are added.
    return fonts.emplace(id, MakeFont(height, FW_NORMAL, false)).first->second.get();
}

}  // namespace

void SetGridStyleSource(GridStyleSource* source) { g_source = source; }

COLORREF GridColor(int itemId)
{
    if (g_source) {
        COLORREF c = g_source->Color(itemId);
        if (c != CLR_INVALID)
            return c;
    }
    return BuiltInColor(itemId);
}

CFont* GridFont(int itemId)
{
    if (g_source)
        if (CFont* f = g_source->Font(itemId))
            return f;
    return BuiltInFont(itemId);
}

CFont* GridUnderlineFont(CFont* font)
{
    static std::map<HFONT, std::unique_ptr<CFont>> copies;
    if (!font)
        return nullptr;
    // The copy is kept under the source font's handle, so repeated calls with one font create a
    // single GDI object.
    HFONT key = static_cast<HFONT>(font->GetSafeHandle());
    auto it = copies.find(key);
    if (it != copies.end())
        return it->second.get();
    LOGFONT lf{};
    font->GetLogFont(&lf);
    lf.lfUnderline = TRUE;
    // The sign tells character height from cell height, so the size shrinks toward zero: -14
    // becomes -12, and 16 becomes 14.
    lf.lfHeight += lf.lfHeight < 0 ? 2 : -2;
    auto copy = std::make_unique<CFont>();
    copy->CreateFontIndirect(&lf);
    return copies.emplace(key, std::move(copy)).first->second.get();
}

CString GridOptionText(int optionId) { return g_source ? g_source->OptionText(optionId) : CString(); }

// The flash of changed cells is on unless a source says otherwise.
bool GridOptionBit(unsigned mask) { return g_source ? g_source->OptionBit(mask) : mask == 0x4000000; }

bool GridSaveOption(int optionId, const CString& text) { return g_source && g_source->SaveOption(optionId, text); }
