// The rich edit control on a QTextDocument: formats per range, paragraph
// formats, undo, find, streams, the EN_ notifications and protected text.
// The document is drawn through the drawing layer's painter of the paint DC.

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/PercentDecode.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/RichEdit.h"
#include "platform/window/Clipboard.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/detail/DeviceContext.h"

namespace tidemark::controls::detail {

namespace {

// Attributes for which Qt has no property of its own are stored as user properties of the
// character format, so they follow the text through edits and undo. UserProperty + 4 is taken as
// well: ApplyFormat keeps the requested face name there.
constexpr int kProtectedProperty = QTextFormat::UserProperty + 1;
constexpr int kCharsetProperty = QTextFormat::UserProperty + 2;
constexpr int kLinkProperty = QTextFormat::UserProperty + 3;
constexpr int kDefaultLimit = 32767;
constexpr int kTwipsPerPixel = 15;  // 1440 twips per inch at 96 pixels per inch

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string FromQ(const QString& text)
{
    // Each separator becomes a single CR, so a character still counts once and document positions
    // match the text handed out. The callers that need CR LF widen it afterwards.
    QString plain = text;
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\r'));
    plain.replace(QChar(0xFDD0), QLatin1Char('\r'));
    plain.replace(QChar(0xFDD1), QLatin1Char('\r'));
    return plain.toStdString();
}

// Line breaks as the document takes them: CR LF, CR and LF all become LF.
QString Normalised(std::string_view text)
{
    QString q = ToQ(text);
    // The pair must go first; done after the single CR it would leave two breaks. "a\r\nb\rc"
    // becomes three lines.
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

QString FamilyFor(const char* face, int pixelHeight, BYTE charset)
{
    LOGFONTA lf{};
    // A negative height asks GDI for the character height, not the cell height; zero would mean a
    // default size, so 1 is the least.
    lf.lfHeight = -std::max(1, pixelHeight);
    lf.lfCharSet = charset;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    // The family is taken from the font the drawing layer makes for the request, which need not
    // bear the requested name; the name itself is the fallback.
    if (auto font = gdi::detail::NewFont(lf))
        return font->font.family();
    return QString::fromUtf8(face);
}

// One line as laid out, wrapped lines counted apart. The length leaves out the paragraph break;
// top and height are in document pixels, before scrolling.
struct Line {
    int start;  // character index of the line's first character
    int length;
    qreal top;
    qreal height;
};

// Handle answers the messages and Paint draws; the text, its formats and its undo history live in
// m_doc. Positions are character indexes in that document, a paragraph break counting as one and
// the document's closing mark left out. User edits go through TypeText, DeleteRange or Cut, which
// check read-only and ask the owner about protected text, and end in Replace, which changes the
// text, moves the caret and notifies. Layout must have run before m_view is used.
class RichEditWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC hdc) override;

private:
    QTextDocument m_doc;
    // The end of the selection that stays put; m_pos is the caret and may lie before it. SelMin
    // and SelMax give the two in order.
    int m_anchor = 0;
    int m_pos = 0;
    QTextCharFormat m_typingFormat;  // what typed text gets where no neighbour decides
    // Set by SetCharFormat on an empty selection or for the default, and dropped by the next caret
    // move or edit. While set, m_typingFormat wins over the neighbouring text at the caret.
    bool m_typingFormatSet = false;
    // Zero until EM_SETEVENTMASK, so the notifications tested with Wants stay silent for an owner
    // that has not asked. The focus notifications and EN_MAXTEXT are sent regardless.
    DWORD m_eventMask = 0;
    DWORD m_options = 0;
    bool m_sysBack = true;
    COLORREF m_back = 0;
    bool m_hideSelection = false;
    int m_limit = kDefaultLimit;
    bool m_modified = false;
    bool m_wordWrap = true;
    // Scroll offsets in pixels, used for drawing and hit tests; the pos fields of the two axes are
    // copies handed to the scroll bars and read back in Relayout.
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_typingRunEnd = -1;  // typing after this position joins the previous undo step
    bool m_dragging = false;
    int m_zoomNum = 0;
    int m_zoomDen = 0;
    EmbeddedScrollBars m_bars;
    EmbeddedScrollBars::Axis m_vAxis;
    EmbeddedScrollBars::Axis m_hAxis;
    // The text area in client coordinates, without the scroll bars; Layout sets it.
    RECT m_view{};
    bool m_inNotify = false;

    // --- Basics

    int Length() const { return std::max(0, m_doc.characterCount() - 1); }
    int SelMin() const { return std::min(m_anchor, m_pos); }
    int SelMax() const { return std::max(m_anchor, m_pos); }
    // Either source makes the control read-only, so both must be cleared to make it writable;
    // EM_SETREADONLY changes them together.
    bool ReadOnly() const { return (Style() & ES_READONLY) || (m_options & ECO_READONLY); }
    bool MultiLine() const { return (Style() & ES_MULTILINE) != 0; }

    // Qt ignores a position outside the document and would leave the cursor where it was, hence
    // the clamping. The second position is the moving end.
    QTextCursor CursorOver(int a, int b)
    {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(std::clamp(a, 0, Length()));
        cursor.setPosition(std::clamp(b, 0, Length()), QTextCursor::KeepAnchor);
        return cursor;
    }

    std::string TextRange(int a, int b)
    {
        // A negative or too large end means the end of the text, so 0 and -1 fetch everything.
        if (b < 0 || b > Length())
            b = Length();
        a = std::clamp(a, 0, b);
        return FromQ(CursorOver(a, b).selectedText());
    }

    // --- Notifications

    bool Wants(DWORD event) const { return (m_eventMask & event) != 0; }

    void NotifyChange()
    {
        // Set before the notifications, so an owner that asks EM_GETMODIFY while handling one
        // already sees the change.
        m_modified = true;
        if (Wants(ENM_UPDATE))
            NotifyCommand(EN_UPDATE);
        if (Wants(ENM_CHANGE))
            NotifyCommand(EN_CHANGE);
    }

    void NotifySelection(int oldMin, int oldMax)
    {
        // Callers pass the bounds from before the change. Swapping caret and anchor over the same
        // range is not a change.
        if (!Wants(ENM_SELCHANGE) || (oldMin == SelMin() && oldMax == SelMax()))
            return;
        SELCHANGE nm{};
        nm.chrg = CHARRANGE{SelMin(), SelMax()};
        nm.seltyp = static_cast<WORD>(SelMin() == SelMax() ? SEL_EMPTY : (SelMax() - SelMin() > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT));
        Notify(nm.nmhdr, EN_SELCHANGE);
    }

    bool IsProtectedAt(int position)
    {
        if (position < 0 || position >= Length())
            return false;
        QTextCursor cursor(&m_doc);
        cursor.setPosition(position + 1);  // the format of the character before the cursor
        return cursor.charFormat().property(kProtectedProperty).toBool();
    }

    bool TouchesProtected(int a, int b)
    {
        if (a == b) {
            // An insertion point takes the format typed text would get.
            return InsertionFormat(a).property(kProtectedProperty).toBool();
        }
        for (int i = a; i < b; ++i)
            if (IsProtectedAt(i))
                return true;
        return false;
    }

    // EN_PROTECTED before a change of [a, b); false when the owner refuses it.
    bool AllowChange(int a, int b, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // An owner that did not ask for ENM_PROTECTED is not consulted and the change goes ahead,
        // so protection has effect only through the owner's answer.
        if (!Wants(ENM_PROTECTED) || !TouchesProtected(a, b))
            return true;
        ENPROTECTED nm{};
        nm.msg = msg;
        nm.wParam = wParam;
        nm.lParam = lParam;
        nm.chrg = CHARRANGE{a, b};
        return Notify(nm.nmhdr, EN_PROTECTED) == 0;
    }

    bool FilterMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
        const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
        // Keys and mouse are separate subscriptions. When the owner answers nonzero, Handle drops
        // the message before the control acts on it.
        if (!((key && Wants(ENM_KEYEVENTS)) || (mouse && Wants(ENM_MOUSEEVENTS))))
            return false;
        MSGFILTER nm{};
        nm.msg = message;
        nm.wParam = wParam;
        nm.lParam = lParam;
        return Notify(nm.nmhdr, EN_MSGFILTER) != 0;
    }

    // --- Formats

    QTextCharFormat InsertionFormat(int position)
    {
        // A format chosen for the next typed character holds at the caret with nothing selected,
        // not at other positions.
        if (m_typingFormatSet && position == m_pos && m_anchor == m_pos)
            return m_typingFormat;
        if (Length() == 0 || position == 0) {
            if (Length() > 0 && position == 0) {
                QTextCursor cursor(&m_doc);
                cursor.setPosition(1);
                // The first character's format, as typing at the start extends it.
                return cursor.charFormat();
            }
            return m_typingFormat;
        }
        // Elsewhere new text continues the character on its left: between a bold and a plain
        // character it becomes bold.
        QTextCursor cursor(&m_doc);
        cursor.setPosition(std::clamp(position, 0, Length()));
        return cursor.charFormat();
    }

    // Calls `change` on the format of every piece of [a, b).
    void ModifyRange(int a, int b, const std::function<void(QTextCharFormat&)>& change)
    {
        a = std::clamp(a, 0, Length());
        b = std::clamp(b, 0, Length());
        // The pieces are listed first: setting a format splits and merges
        // fragments, which would move an iterator walking them.
        struct Piece {
            int start;
            int end;
            QTextCharFormat format;
        };
        std::vector<Piece> pieces;
        for (QTextBlock block = m_doc.findBlock(a); block.isValid() && block.position() < b; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // The part of the fragment inside the range: for [3, 8) the fragments [0, 5) and
                // [5, 12) give [3, 5) and [5, 8).
                const int start = std::max(a, fragment.position());
                const int end = std::min(b, fragment.position() + fragment.length());
                if (start < end)
                    pieces.push_back({start, end, fragment.charFormat()});
            }
        }
        QTextCursor cursor(&m_doc);
        // The edit block makes all the pieces one undo step.
        cursor.beginEditBlock();
        for (Piece& piece : pieces) {
            change(piece.format);
            cursor.setPosition(piece.start);
            cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
            // This replaces the whole format, which is why each piece starts from a copy of its
            // fragment's own: properties that the callback leaves alone survive.
            cursor.setCharFormat(piece.format);
        }
        cursor.endEditBlock();
    }

    // Changes what dwMask names and leaves the rest. The extended flag says that the caller gave
    // the longer CHARFORMAT2A, which adds weight and background. Charset and size are settled
    // before the face, because the family is looked up with both.
    static void ApplyFormat(QTextCharFormat& format, const CHARFORMAT2A& cf, bool extended)
    {
        const DWORD mask = cf.dwMask;
        const DWORD effects = cf.dwEffects;
        if (mask & CFM_BOLD)
            format.setFontWeight((effects & CFE_BOLD) ? QFont::Bold : QFont::Normal);
        // Comes after the bold bit so that an explicit weight wins when both are given; a zero
        // weight counts as not given.
        if (extended && (mask & CFM_WEIGHT) && cf.wWeight)
            format.setFontWeight(std::clamp<int>(cf.wWeight, 100, 900));
        if (mask & CFM_ITALIC)
            format.setFontItalic(effects & CFE_ITALIC);
        if (mask & CFM_UNDERLINE)
            format.setFontUnderline(effects & CFE_UNDERLINE);
        if (mask & CFM_STRIKEOUT)
            format.setFontStrikeOut(effects & CFE_STRIKEOUT);
        if (mask & CFM_PROTECTED)
            format.setProperty(kProtectedProperty, (effects & CFE_PROTECTED) != 0);
        if (mask & CFM_LINK)
            format.setProperty(kLinkProperty, (effects & CFE_LINK) != 0);
        if (mask & CFM_COLOR) {
            // The automatic colour is stored as the absence of a brush, which Describe turns back
            // into CFE_AUTOCOLOR.
            if (effects & CFE_AUTOCOLOR)
                format.clearForeground();
            else
                format.setForeground(QColor(GetRValue(cf.crTextColor), GetGValue(cf.crTextColor), GetBValue(cf.crTextColor)));
        }
        if (extended && (mask & CFM_BACKCOLOR)) {
            if (effects & CFE_AUTOBACKCOLOR)
                format.clearBackground();
            else
                format.setBackground(QColor(GetRValue(cf.crBackColor), GetGValue(cf.crBackColor), GetBValue(cf.crBackColor)));
        }
        // The height is in twips: 12 points are 240 twips and give 16 pixels. Without CFM_SIZE the
        // present size is still needed, for the font lookup under CFM_FACE.
        const int pixels = (mask & CFM_SIZE) ? std::max(1, static_cast<int>(cf.yHeight / kTwipsPerPixel))
                                             : (format.hasProperty(QTextFormat::FontPixelSize)
                                                    ? format.intProperty(QTextFormat::FontPixelSize)
                                                    : 12);
        if (mask & CFM_SIZE)
            format.setProperty(QTextFormat::FontPixelSize, pixels);
        if (mask & CFM_CHARSET)
            format.setProperty(kCharsetProperty, static_cast<int>(cf.bCharSet));
        if ((mask & CFM_FACE) && cf.szFaceName[0]) {
            const BYTE charset = static_cast<BYTE>(format.hasProperty(kCharsetProperty) ? format.intProperty(kCharsetProperty) : 134);
            // The name field may be full with no terminator, so its length is bounded.
            const std::string face(cf.szFaceName, strnlen(cf.szFaceName, sizeof cf.szFaceName));
            format.setFontFamilies(QStringList{FamilyFor(face.c_str(), pixels, charset)});
            // Keeps the name as asked for, since the family found may be another; Describe reports
            // this one.
            format.setProperty(QTextFormat::UserProperty + 4, QString::fromStdString(face));
        }
        // Just the sign of the offset survives; Describe gives back 40 or -40 for raised or
        // lowered text.
        if (mask & CFM_OFFSET)
            format.setVerticalAlignment(cf.yOffset > 0 ? QTextCharFormat::AlignSuperScript
                                        : cf.yOffset < 0 ? QTextCharFormat::AlignSubScript
                                                         : QTextCharFormat::AlignNormal);
    }

    // The reverse of ApplyFormat, with values given even for what the format does not set: a
    // missing size or face comes from the document's default font, a missing text colour from the
    // system. cbSize is left at zero for the caller to fill.
    CHARFORMAT2A Describe(const QTextCharFormat& format) const
    {
        CHARFORMAT2A cf{};
        cf.dwMask = CFM_ALL | CFM_BACKCOLOR | CFM_WEIGHT;
        if (format.fontWeight() >= QFont::Bold)
            cf.dwEffects |= CFE_BOLD;
        if (format.fontItalic())
            cf.dwEffects |= CFE_ITALIC;
        if (format.fontUnderline())
            cf.dwEffects |= CFE_UNDERLINE;
        if (format.fontStrikeOut())
            cf.dwEffects |= CFE_STRIKEOUT;
        if (format.property(kProtectedProperty).toBool())
            cf.dwEffects |= CFE_PROTECTED;
        if (format.property(kLinkProperty).toBool())
            cf.dwEffects |= CFE_LINK;
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QColor c = format.foreground().color();
            cf.crTextColor = RGB(c.red(), c.green(), c.blue());
        } else {
            cf.dwEffects |= CFE_AUTOCOLOR;
            cf.crTextColor = ::GetSysColor(COLOR_WINDOWTEXT);
        }
        if (format.hasProperty(QTextFormat::BackgroundBrush)) {
            const QColor c = format.background().color();
            cf.crBackColor = RGB(c.red(), c.green(), c.blue());
        } else {
            cf.dwEffects |= CFE_AUTOBACKCOLOR;
        }
        // A QFont set in points reports a pixel size of -1, which the lower bound of 1 below
        // catches.
        const int pixels = format.hasProperty(QTextFormat::FontPixelSize) ? format.intProperty(QTextFormat::FontPixelSize)
                                                                          : m_doc.defaultFont().pixelSize();
        cf.yHeight = std::max(1, pixels) * kTwipsPerPixel;
        cf.bCharSet = static_cast<BYTE>(format.hasProperty(kCharsetProperty) ? format.intProperty(kCharsetProperty) : 134);
        const QString face = format.hasProperty(QTextFormat::UserProperty + 4) ? format.stringProperty(QTextFormat::UserProperty + 4)
                                                                              : m_doc.defaultFont().family();
        std::snprintf(cf.szFaceName, sizeof cf.szFaceName, "%s", face.toStdString().c_str());
        cf.wWeight = static_cast<WORD>(format.fontWeight() > 0 ? format.fontWeight() : QFont::Normal);
        cf.yOffset = format.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 40
                     : format.verticalAlignment() == QTextCharFormat::AlignSubScript ? -40
                                                                                    : 0;
        return cf;
    }

    // The format of a range: the mask says which parts are the same throughout.
    CHARFORMAT2A DescribeRange(int a, int b)
    {
        if (a >= b)
            return Describe(InsertionFormat(a));
        CHARFORMAT2A result{};
        bool first = true;
        for (QTextBlock block = m_doc.findBlock(a); block.isValid() && block.position() < b; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() + fragment.length() <= a || fragment.position() >= b)
                    continue;
                const CHARFORMAT2A cf = Describe(fragment.charFormat());
                // The first piece supplies the values; later ones can only take bits out of its
                // mask. For bold followed by plain text CFE_BOLD stays in dwEffects while CFM_BOLD
                // goes from dwMask, which tells the reader that the value is mixed.
                if (first) {
                    result = cf;
                    first = false;
                    continue;
                }
                DWORD& mask = result.dwMask;
                // These CFM_ and CFE_ pairs share their bit values, so one constant serves both
                // masks.
                for (DWORD bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK})
                    if ((result.dwEffects & bit) != (cf.dwEffects & bit))
                        mask &= ~bit;
                if (result.crTextColor != cf.crTextColor || (result.dwEffects & CFE_AUTOCOLOR) != (cf.dwEffects & CFE_AUTOCOLOR))
                    mask &= ~CFM_COLOR;
                if (result.crBackColor != cf.crBackColor)
                    mask &= ~CFM_BACKCOLOR;
                if (result.yHeight != cf.yHeight)
                    mask &= ~CFM_SIZE;
                if (result.bCharSet != cf.bCharSet)
                    mask &= ~CFM_CHARSET;
                if (std::strcmp(result.szFaceName, cf.szFaceName) != 0)
                    mask &= ~CFM_FACE;
                if (result.wWeight != cf.wWeight)
                    mask &= ~CFM_WEIGHT;
            }
        }
        // A range without any fragment, such as a lone paragraph break, is described by its
        // insertion format.
        return first ? Describe(InsertionFormat(a)) : result;
    }

    LRESULT SetCharFormat(UINT scope, const CHARFORMATA* given)
    {
        if (!given)
            return FALSE;
        // cbSize tells the two structures apart. The shorter one is the start of the longer, so
        // copying its bytes leaves the added fields zero, and the mask bits for weight and
        // background are then removed.
        const bool extended = given->cbSize >= sizeof(CHARFORMAT2A);
        CHARFORMAT2A cf{};
        std::memcpy(&cf, given, extended ? sizeof(CHARFORMAT2A) : sizeof(CHARFORMATA));
        if (!extended)
            cf.dwMask &= ~(CFM_BACKCOLOR | CFM_WEIGHT);
        // SCF_DEFAULT is zero and has no bit to test, so it is compared before the flags.
        if (scope == SCF_DEFAULT) {
            ApplyFormat(m_typingFormat, cf, extended);
            m_typingFormatSet = true;
            // An empty text has no characters to measure, so the default font is what gives the
            // caret and the line their height.
            if ((cf.dwMask & (CFM_FACE | CFM_SIZE)) && Length() == 0) {
                QFont font = m_doc.defaultFont();
                if (m_typingFormat.hasProperty(QTextFormat::FontPixelSize))
                    font.setPixelSize(m_typingFormat.intProperty(QTextFormat::FontPixelSize));
                if (!m_typingFormat.fontFamilies().toStringList().isEmpty())
                    font.setFamilies(m_typingFormat.fontFamilies().toStringList());
                m_doc.setDefaultFont(font);
            }
            Redraw();
            return TRUE;
        }
        int a = SelMin();
        int b = SelMax();
        if (scope & SCF_ALL) {
            a = 0;
            b = Length();
        } else if (scope & SCF_WORD && a == b) {
            // If no word is selected here, a and b stay equal and the call sets the typing format
            // below instead.
            QTextCursor cursor(&m_doc);
            cursor.setPosition(a);
            cursor.select(QTextCursor::WordUnderCursor);
            a = cursor.selectionStart();
            b = cursor.selectionEnd();
        }
        // Changing only the protection itself is always allowed.
        const bool onlyProtection = (cf.dwMask & ~CFM_PROTECTED) == 0;
        if (!onlyProtection && a != b &&
            !AllowChange(a, b, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(given)))
            return FALSE;
        if (a == b) {
            // An empty selection sets the format typing will use.
            m_typingFormat = InsertionFormat(a);
            // InsertionFormat returned the pending format if there was one, so calls add up: bold
            // and then italic gives both. No text changes, hence no notification.
            ApplyFormat(m_typingFormat, cf, extended);
            m_typingFormatSet = true;
            return TRUE;
        }
        ModifyRange(a, b, [&](QTextCharFormat& format) { ApplyFormat(format, cf, extended); });
        Redraw();
        NotifyChange();
        return TRUE;
    }

    LRESULT SetParaFormat(const PARAFORMAT* pf)
    {
        if (!pf)
            return FALSE;
        // Even an empty selection has a paragraph, so the one holding the caret changes. The new
        // format holds just the masked properties, and merging leaves the others of each paragraph
        // as they were.
        QTextCursor cursor = CursorOver(SelMin(), SelMax());
        QTextBlockFormat format;
        if (pf->dwMask & PFM_ALIGNMENT)
            format.setAlignment(pf->wAlignment == PFA_RIGHT ? Qt::AlignRight
                                : pf->wAlignment == PFA_CENTER ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
        // Twips become document pixels at 15 to 1: an indent of 720, half an inch, is 48 pixels.
        if (pf->dwMask & PFM_STARTINDENT)
            format.setLeftMargin(pf->dxStartIndent / static_cast<qreal>(kTwipsPerPixel));
        if (pf->dwMask & PFM_RIGHTINDENT)
            format.setRightMargin(pf->dxRightIndent / static_cast<qreal>(kTwipsPerPixel));
        if (pf->dwMask & PFM_OFFSET)
            format.setTextIndent(-pf->dxOffset / static_cast<qreal>(kTwipsPerPixel));
        if (pf->dwMask & PFM_TABSTOPS) {
            QList<QTextOption::Tab> tabs;
            // The count comes from the caller and is signed; the clamp keeps the loop inside the
            // array.
            const int count = std::clamp<int>(pf->cTabCount, 0, MAX_TAB_STOPS);
            for (int i = 0; i < count; ++i)
                tabs.append(QTextOption::Tab((pf->rgxTabs[i] & 0x00FFFFFF) / static_cast<qreal>(kTwipsPerPixel), QTextOption::LeftTab));
            format.setTabPositions(tabs);
        }
        cursor.mergeBlockFormat(format);
        Redraw();
        return TRUE;
    }

    LRESULT GetParaFormat(PARAFORMAT* pf)
    {
        if (!pf)
            return 0;
        // Describes the first paragraph of the selection; differences in later ones are not
        // reported in the mask.
        const QTextBlockFormat format = m_doc.findBlock(SelMin()).blockFormat();
        pf->dwMask = PFM_ALIGNMENT | PFM_TABSTOPS | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET;
        const Qt::Alignment align = format.alignment();
        pf->wAlignment = static_cast<WORD>((align & Qt::AlignRight) ? PFA_RIGHT : (align & Qt::AlignHCenter) ? PFA_CENTER : PFA_LEFT);
        pf->dxStartIndent = static_cast<LONG>(format.leftMargin() * kTwipsPerPixel);
        pf->dxRightIndent = static_cast<LONG>(format.rightMargin() * kTwipsPerPixel);
        pf->dxOffset = static_cast<LONG>(-format.textIndent() * kTwipsPerPixel);
        const QList<QTextOption::Tab> tabs = format.tabPositions();
        pf->cTabCount = static_cast<SHORT>(std::min<qsizetype>(tabs.size(), MAX_TAB_STOPS));
        // The half rounds: a stop of 500 twips is kept as 33.33 pixels and could otherwise come
        // back as 499.
        for (int i = 0; i < pf->cTabCount; ++i)
            pf->rgxTabs[i] = static_cast<LONG>(tabs[i].position * kTwipsPerPixel + 0.5);
        return pf->dwMask;
    }

    // --- Editing

    // Replaces [a, b) with text (LF line breaks) in the insertion format.
    void Replace(int a, int b, const QString& text, bool undoable, bool typing)
    {
        const int oldMin = SelMin();
        const int oldMax = SelMax();
        // Read before anything is removed, since it depends on the text around a, the caret and
        // the pending typing format, all of which can change below.
        const QTextCharFormat format = InsertionFormat(a);
        // Turning undo off also clears the history Qt holds, so after a replacement that cannot be
        // undone the earlier ones cannot be undone either.
        if (!undoable)
            m_doc.setUndoRedoEnabled(false);
        QTextCursor cursor = CursorOver(a, b);
        // Typing that goes on where the last typed character ended joins its undo step. Typed at
        // 0, "abc" moves m_typingRunEnd through 1, 2 and 3, and one undo removes all three
        // letters.
        if (typing && undoable && a == b && a == m_typingRunEnd)
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertText(text, format);
        cursor.endEditBlock();
        if (!undoable)
            m_doc.setUndoRedoEnabled(true);
        m_pos = m_anchor = cursor.position();
        m_typingRunEnd = typing ? m_pos : -1;
        m_typingFormatSet = false;
        ScrollToCaret();
        Redraw();
        // The notifications come last, when caret and scroll position already fit the new text,
        // because the owner may send messages back from inside them.
        NotifyChange();
        NotifySelection(oldMin, oldMax);
    }

    // Cuts text to what the limit leaves room for.
    QString Fit(const QString& text, int removed)
    {
        // Characters about to be replaced count as free. With a limit of 10, a length of 8 and 3
        // selected, 5 fit, and a longer text is cut to that.
        const int room = std::max(0, m_limit - (Length() - removed));
        return text.size() > room ? text.left(room) : text;
    }

    void TypeText(const QString& text, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (ReadOnly()) {
            ::MessageBeep(0);
            return;
        }
        const int a = SelMin();
        const int b = SelMax();
        if (!AllowChange(a, b, msg, wParam, lParam))
            return;
        const QString fitted = Fit(text, b - a);
        // The owner hears of the cut, but the part that fits still goes in.
        if (fitted.size() < text.size())
            NotifyCommand(EN_MAXTEXT);
        // With a selection an empty result still goes on and deletes it.
        if (fitted.isEmpty() && a == b)
            return;
        // WM_CHAR alone counts as typing; a paste is its own undo step.
        Replace(a, b, fitted, true, msg == WM_CHAR);
    }

    void DeleteRange(int a, int b, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (ReadOnly() || a >= b)
            return;
        if (!AllowChange(a, b, msg, wParam, lParam))
            return;
        Replace(a, b, QString(), true, false);
    }

    void SetSelection(int anchor, int pos)
    {
        const int oldMin = SelMin();
        const int oldMax = SelMax();
        // The anchor may end up after the caret. Clamping lets callers pass positions that an edit
        // has made stale.
        m_anchor = std::clamp(anchor, 0, Length());
        m_pos = std::clamp(pos, 0, Length());
        m_typingFormatSet = false;
        // Typing after a caret move is thus an undo step of its own.
        m_typingRunEnd = -1;
        ScrollToCaret();
        Redraw();
        NotifySelection(oldMin, oldMax);
    }

    bool Undo(bool redo)
    {
        if (ReadOnly() || !(redo ? m_doc.isRedoAvailable() : m_doc.isUndoAvailable()))
            return false;
        // Qt moves the cursor to where the change was undone or redone, and the caret follows it.
        QTextCursor cursor(&m_doc);
        if (redo)
            m_doc.redo(&cursor);
        else
            m_doc.undo(&cursor);
        m_anchor = m_pos = std::clamp(cursor.position(), 0, Length());
        m_typingRunEnd = -1;
        Redraw();
        NotifyChange();
        return true;
    }

    void Paste(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        QString text = Normalised(window::GetClipboardText());
        if (!MultiLine()) {
            const qsizetype stop = text.indexOf(QLatin1Char('\n'));
            if (stop >= 0)
                text.truncate(stop);
        }
        TypeText(text, msg, wParam, lParam);
    }

    void Copy()
    {
        if (SelMin() < SelMax())
            window::SetClipboardText(TextRange(SelMin(), SelMax()));
    }

    void Cut(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (ReadOnly() || SelMin() == SelMax())
            return;
        // The owner is asked before the copy, so a refused cut leaves the clipboard alone. Calling
        // DeleteRange afterwards would ask a second time, hence the direct Replace.
        if (!AllowChange(SelMin(), SelMax(), msg, wParam, lParam))
            return;
        Copy();
        Replace(SelMin(), SelMax(), QString(), true, false);
    }

    // --- Layout and geometry

    void Layout()
    {
        // The document lays itself out again as its text changes; each of
        // these setters lays out the whole text, so they are called only on a
        // real change (a caret move in a long text would cost a full layout).
        if (m_doc.documentMargin() != 1)
            m_doc.setDocumentMargin(1);
        const RECT client = Client();
        // Wrapping needs a multi-line control without a horizontal scroll style, and
        // EM_SETTARGETDEVICE can switch it off.
        const bool wrap = m_wordWrap && !(Style() & (ES_AUTOHSCROLL | WS_HSCROLL)) && MultiLine();
        // The callback measures the text for the area it is given. The sizes hang together: a
        // vertical bar narrows the area, which can wrap the text into more lines and so change its
        // height.
        m_view = m_bars.Layout(hwnd, m_vAxis, m_hAxis, MultiLine(), !wrap && MultiLine(),
                               [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                   const int width = std::max<int>(1, area.right - area.left);
                                   const auto mode = wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
                                   if (m_doc.defaultTextOption().wrapMode() != mode) {
                                       QTextOption option = m_doc.defaultTextOption();
                                       option.setWrapMode(mode);
                                       m_doc.setDefaultTextOption(option);
                                   }
                                   const qreal textWidth = wrap ? width : -1;
                                   if (m_doc.textWidth() != textWidth)
                                       m_doc.setTextWidth(textWidth);
                                   const QSizeF size = m_doc.documentLayout()->documentSize();
                                   v.total = static_cast<int>(size.height()) + 2;
                                   v.page = std::max(1, static_cast<int>(area.bottom - area.top));
                                   h.total = static_cast<int>(size.width()) + 4;
                                   h.page = width;
                               });
        (void)client;
    }

    // EM_FORMATRANGE: lays the characters from fr.chrg.cpMin out at the
    // width of fr.rc (twips) on the device and, when asked, draws the lines
    // that fit its height there; the first character left for the next
    // page. The document's pixels are screen pixels (96 to the inch), drawn
    // scaled to the device's resolution.
    LRESULT FormatRange(const FORMATRANGE& fr, bool render)
    {
        HDC device = fr.hdc ? fr.hdc : fr.hdcTarget;
        if (!device)
            return 0;
        const int dpiX = std::max(1, ::GetDeviceCaps(device, LOGPIXELSX));
        const int dpiY = std::max(1, ::GetDeviceCaps(device, LOGPIXELSY));
        const double scaleX = dpiX / 96.0;
        const double scaleY = dpiY / 96.0;
        // The page in device pixels: at 600 to the inch, 8 inches or 11520 twips are 4800 wide.
        // Divided by the scale of 6.25 the text below is laid out 768 document pixels wide.
        const QRect area(::MulDiv(fr.rc.left, dpiX, 1440), ::MulDiv(fr.rc.top, dpiY, 1440),
                         ::MulDiv(fr.rc.right - fr.rc.left, dpiX, 1440), ::MulDiv(fr.rc.bottom - fr.rc.top, dpiY, 1440));
        const int length = Length();
        const int first = std::clamp(static_cast<int>(fr.chrg.cpMin), 0, length);
        const int last = fr.chrg.cpMax < 0 ? length : std::clamp(static_cast<int>(fr.chrg.cpMax), first, length);
        // With nothing to lay out the end is returned, so a caller that loops until it reaches the
        // end stops.
        if (first >= last || area.width() <= 0 || area.height() <= 0)
            return last;
        // The layout is made on a copy, since the page width would otherwise re-wrap the text on
        // screen.
        std::unique_ptr<QTextDocument> page(m_doc.clone());
        page->setDocumentMargin(0);
        QTextOption option = page->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        page->setDefaultTextOption(option);
        page->setTextWidth(area.width() / scaleX);
        // Asking for the size makes Qt finish the layout before the lines are read.
        page->documentLayout()->documentSize();
        // The lines from the one holding `first` that fit the height.
        const double room = area.height() / scaleY;
        double top = -1;
        double bottom = 0;
        int next = last;
        bool done = false;
        for (QTextBlock block = page->begin(); block.isValid() && !done; block = block.next()) {
            const QRectF box = page->documentLayout()->blockBoundingRect(block);
            QTextLayout* layout = block.layout();
            const int lines = layout ? layout->lineCount() : 0;
            for (int i = 0; i < std::max(lines, 1); ++i) {
                const int start = block.position() + (lines ? layout->lineAt(i).textStart() : 0);
                const int end = lines ? block.position() + layout->lineAt(i).textStart() + layout->lineAt(i).textLength()
                                      : block.position();
                const double lineTop = box.top() + (lines ? layout->lineAt(i).y() : 0);
                const double lineHeight = lines ? layout->lineAt(i).height() : box.height();
                // Where the line's characters end, the paragraph mark included on its last line.
                const int reach = i + 1 == std::max(lines, 1) ? block.position() + block.length() : end;
                // The paragraph mark counts here: the line of "abc" at 0 reaches 4, so it is still
                // part of a range that starts at 3.
                if (reach <= first)
                    continue;  // before the range
                if (start >= last) {
                    done = true;
                    break;
                }
                if (top < 0)
                    top = lineTop;
                // bottom exceeds top only after a line was taken, so the first line is accepted
                // even if it is too tall. Otherwise a page could come out empty and the caller
                // would make no progress.
                if (lineTop + lineHeight - top > room && bottom > top) {
                    next = std::max(start, first + 1);  // this line starts the next page
                    done = true;
                    break;
                }
                bottom = lineTop + lineHeight;
            }
        }
        // Without render only the measuring above is done; both ways return the same position, so
        // a caller can measure first and draw later.
        if (render && fr.hdc && top >= 0) {
            auto dc = gdi::detail::LookupDC(fr.hdc);
            QPainter* painter = dc ? dc->Painter() : nullptr;
            if (painter) {
                painter->save();
                const QPoint origin = dc->ToSurface(area.left(), area.top());
                painter->setClipRect(QRect(origin, QSize(area.width(), static_cast<int>((bottom - top) * scaleY) + 1)),
                                     Qt::IntersectClip);
                // Read from the last step back: the document is shifted up by top, in its own
                // pixels, then scaled to the device, then moved to the page's corner. Put before
                // the scale, the shift would count in device pixels.
                painter->translate(origin);
                painter->scale(scaleX, scaleY);
                painter->translate(0, -top);
                QAbstractTextDocumentLayout::PaintContext context;
                context.palette.setColor(QPalette::Text, QColor(0, 0, 0));
                context.clip = QRectF(0, top, area.width() / scaleX, bottom - top);
                page->documentLayout()->draw(painter, context);
                painter->restore();
                dc->Touched();
            }
        }
        return next;
    }

    void Relayout()
    {
        // The offsets go in through the axes and whatever Layout leaves there is taken back, so
        // the scroll bars and the drawing agree.
        m_vAxis.pos = m_scrollY;
        m_hAxis.pos = m_scrollX;
        Layout();
        m_scrollY = m_vAxis.pos;
        m_scrollX = m_hAxis.pos;
        Redraw();
    }

    // Rebuilds the list over the whole text at every call; nothing is cached, so an index is good
    // until the next change of text or width. There is at least one line, as a Qt document has at
    // least one block.
    std::vector<Line> Lines()
    {
        m_doc.documentLayout()->documentSize();  // lays the document out
        std::vector<Line> lines;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            const QRectF box = m_doc.documentLayout()->blockBoundingRect(block);
            QTextLayout* layout = block.layout();
            if (!layout || layout->lineCount() == 0) {
                // A block with no laid out lines stands as one line; its length includes the
                // paragraph mark, hence the -1.
                lines.push_back({block.position(), block.length() - 1, box.top(), box.height()});
                continue;
            }
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                lines.push_back({block.position() + line.textStart(), line.textLength(), box.top() + line.y(), line.height()});
            }
        }
        return lines;
    }

    // A position past the end of the text belongs to the last line, a negative one to the first.
    int LineOfChar(int position)
    {
        const auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (position < lines[i].start + std::max(1, lines[i].length + 1) || i + 1 == lines.size())
                return static_cast<int>(i);
        return 0;
    }

    QRectF CaretRect(int position)
    {
        m_doc.documentLayout()->documentSize();
        const QTextBlock block = m_doc.findBlock(position);
        const QRectF box = m_doc.documentLayout()->blockBoundingRect(block);
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return QRectF(box.left() + 1, box.top(), 1, QFontMetricsF(m_doc.defaultFont()).height());
        const int column = position - block.position();
        QTextLine line = layout->lineForTextPosition(column);
        // No line may claim the column, and the last one of the paragraph then stands in.
        if (!line.isValid())
            line = layout->lineAt(layout->lineCount() - 1);
        const qreal x = line.cursorToX(column);
        return QRectF(box.left() + x, box.top() + line.y(), 1, line.height());
    }

    POINT PointOf(int position)
    {
        const QRectF caret = CaretRect(std::clamp(position, 0, Length()));
        return POINT{static_cast<LONG>(caret.left()) + m_view.left - m_scrollX,
                     static_cast<LONG>(caret.top()) + m_view.top - m_scrollY};
    }

    // The inverse of PointOf, so the scroll offsets are added here. The fuzzy test finds a near
    // character for a point beside or below the text, which lets a drag leave the text; a miss
    // counts as the end.
    int CharAt(POINT pt)
    {
        m_doc.documentLayout()->documentSize();
        const QPointF at(pt.x - m_view.left + m_scrollX, pt.y - m_view.top + m_scrollY);
        const int hit = m_doc.documentLayout()->hitTest(at, Qt::FuzzyHit);
        return std::clamp(hit < 0 ? Length() : hit, 0, Length());
    }

    void ScrollToCaret()
    {
        // Comes first because m_view and the line positions below must fit the present text.
        Layout();
        const QRectF caret = CaretRect(m_pos);
        const int height = m_view.bottom - m_view.top;
        const int width = m_view.right - m_view.left;
        if (caret.top() < m_scrollY)
            m_scrollY = static_cast<int>(caret.top());
        else if (caret.bottom() > m_scrollY + height)
            m_scrollY = static_cast<int>(caret.bottom()) - height;
        // Sideways the view jumps so that the caret lands about a quarter of the width from the
        // edge, which saves scrolling at each character. With a width of 200 and no offset, a
        // caret at 199 gives an offset of 49 and is shown at 150.
        if (caret.left() < m_scrollX)
            m_scrollX = std::max(0, static_cast<int>(caret.left()) - width / 4);
        else if (caret.left() > m_scrollX + width - 2)
            m_scrollX = static_cast<int>(caret.left()) - width + width / 4;
        m_scrollY = std::max(0, m_scrollY);
        m_vAxis.pos = m_scrollY;
        m_hAxis.pos = m_scrollX;
        m_bars.Sync(m_vAxis, m_hAxis);
    }

    // --- Find

    LONG Find(UINT flags, FINDTEXTEXA* find)
    {
        if (!find || !find->lpstrText)
            return -1;
        const QString pattern = Normalised(find->lpstrText);
        if (pattern.isEmpty())
            return -1;
        QTextDocument::FindFlags options;
        if (flags & FR_MATCHCASE)
            options |= QTextDocument::FindCaseSensitively;
        if (flags & FR_WHOLEWORD)
            options |= QTextDocument::FindWholeWords;
        const bool down = flags & FR_DOWN;
        LONG from = find->chrg.cpMin;
        // Searching up, cpMin is where the search starts and cpMax the lower end; a negative cpMax
        // stands for the end of the text going down and its start going up.
        LONG to = find->chrg.cpMax;
        if (to < 0)
            to = down ? Length() : 0;
        if (!down)
            options |= QTextDocument::FindBackward;
        QTextCursor start(&m_doc);
        start.setPosition(std::clamp<int>(from, 0, Length()));
        const QTextCursor found = m_doc.find(pattern, start, options);
        if (found.isNull())
            return -1;
        const LONG a = found.selectionStart();
        const LONG b = found.selectionEnd();
        // Qt's search does not stop at the range, so the range is checked afterwards, and the
        // match must lie in it whole: found at 4 to 7 in a range of 0 to 5 is a miss.
        if (down ? b > std::max(from, to) : a < std::min(from, to))
            return -1;  // beyond the range asked for
        // Tells an EM_FINDTEXTEX caller where the match ends; EM_FINDTEXT passes a temporary
        // structure and uses the result alone.
        find->chrgText = CHARRANGE{a, b};
        return a;
    }

    // --- Streams

    LRESULT StreamIn(UINT format, EDITSTREAM* stream)
    {
        if (!stream || !stream->pfnCallback)
            return 0;
        std::string data;
        BYTE buffer[4096];
        for (;;) {
            LONG got = 0;
            // The callback reports in got how much it wrote; zero ends the stream. What came
            // before an error is still used, and the error stays in dwError for the caller.
            stream->dwError = stream->pfnCallback(stream->dwCookie, buffer, sizeof buffer, &got);
            if (stream->dwError || got <= 0)
                break;
            data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::min<LONG>(got, sizeof buffer)));
        }
        // The low four bits of the format choose the kind of data; flags such as SFF_SELECTION lie
        // above them.
        if ((format & 0x0Fu) != SF_TEXT)
            data = RtfToText(data);
        const QString text = Normalised(data);
        if (format & SFF_SELECTION) {
            // Replacing the selection is an ordinary edit that can be undone, whereas loading the
            // whole text starts with an empty history and the caret at 0.
            Replace(SelMin(), SelMax(), text, true, false);
        } else {
            m_doc.clear();
            m_doc.setUndoRedoEnabled(false);
            QTextCursor cursor(&m_doc);
            cursor.insertText(text, m_typingFormat);
            m_doc.setUndoRedoEnabled(true);
            m_anchor = m_pos = 0;
            Relayout();
            NotifyChange();
        }
        return static_cast<LRESULT>(text.size());
    }

    LRESULT StreamOut(UINT format, EDITSTREAM* stream)
    {
        if (!stream || !stream->pfnCallback)
            return 0;
        std::string text = (format & SFF_SELECTION) ? TextRange(SelMin(), SelMax()) : TextRange(0, Length());
        std::string out;
        for (char c : text) {
            if (c == '\r')
                out += "\r\n";
            else
                out += c;
        }
        if ((format & 0x0Fu) != SF_TEXT)
            out = TextToRtf(out);
        size_t done = 0;
        while (done < out.size()) {
            const LONG chunk = static_cast<LONG>(std::min<size_t>(out.size() - done, 4096));
            LONG written = 0;
            // The callback may take less than offered; the next round starts after what it took.
            // The result is the number of bytes taken, which is short of the whole when the
            // callback stops early.
            stream->dwError = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(out.data() + done), chunk, &written);
            if (stream->dwError || written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
        return static_cast<LRESULT>(done);
    }

    // Rich text is read for its text only (groups of destinations dropped);
    // \'hh bytes are GBK, \uN a UTF-16 unit followed by one fallback character.
    static std::string RtfToText(const std::string& rtf)
    {
        if (rtf.rfind("{\\rtf", 0) != 0)
            return rtf;
        std::string out;
        std::string gbk;  // \'hh bytes waiting to be decoded
        // A two-byte character comes as two escapes, \'d6\'d0 for U+4E2D, so the bytes are
        // gathered and decoded together. Whatever else adds text must flush first, or the order
        // would change.
        const auto flush = [&] {
            if (!gbk.empty()) {
                out += GbkToUtf8(gbk);
                gbk.clear();
            }
        };
        int depth = 0;
        // The depth of the group being dropped, or -1. Nested groups have a greater depth, so the
        // matching '}' alone ends the skipping.
        int skipDepth = -1;
        for (size_t i = 0; i < rtf.size(); ++i) {
            const char c = rtf[i];
            if (c == '{') {
                ++depth;
                if (i + 2 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '*' && skipDepth < 0)
                    skipDepth = depth;
                continue;
            }
            if (c == '}') {
                if (skipDepth == depth)
                    skipDepth = -1;
                --depth;
                continue;
            }
            if (c == '\\') {
                size_t j = i + 1;
                if (j < rtf.size() && (rtf[j] == '\\' || rtf[j] == '{' || rtf[j] == '}')) {
                    flush();
                    if (skipDepth < 0)
                        out += rtf[j];
                    i = j;
                    continue;
                }
                if (j + 2 < rtf.size() && rtf[j] == '\'' && HexDigitValue(rtf[j + 1]) >= 0 &&
                    HexDigitValue(rtf[j + 2]) >= 0) {
                    if (skipDepth < 0)
                        gbk += static_cast<char>(HexDigitValue(rtf[j + 1]) * 16 + HexDigitValue(rtf[j + 2]));
                    i = j + 2;
                    continue;
                }
                flush();
                std::string word;
                while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                    word += rtf[j++];
                std::string number;
                while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-'))
                    number += rtf[j++];
                // One space after a control word only ends it and is not text.
                if (j < rtf.size() && rtf[j] == ' ')
                    ++j;
                if (skipDepth < 0 && (word == "par" || word == "line"))
                    out += '\n';
                if (skipDepth < 0 && word == "tab")
                    out += '\t';
                if (skipDepth < 0 && word == "u" && !number.empty()) {
                    // The number is a signed 16-bit value, so upper code units come negative:
                    // -3913 becomes 61623.
                    int unit = std::atoi(number.c_str());
                    if (unit < 0)
                        unit += 65536;
                    const QChar ch(static_cast<char16_t>(unit));
                    out += QString(ch).toStdString();
                    if (j < rtf.size() && rtf[j] != '\\' && rtf[j] != '{' && rtf[j] != '}')
                        ++j;  // the fallback character
                }
                // These tables hold names and numbers that would otherwise show up as text; the
                // rest of their group is skipped.
                if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info")
                    skipDepth = depth;
                // Left one short because the loop adds one.
                i = j - 1;
                continue;
            }
            // Raw line breaks just fold the RTF source; paragraphs come from \par.
            if (c == '\r' || c == '\n')
                continue;
            flush();
            if (skipDepth < 0)
                out += c;
        }
        flush();
        return out;
    }

    static std::string TextToRtf(const std::string& text)
    {
        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0 ";
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r') {
                // The LF after the control word ends it in place of a space, and RtfToText skips
                // it on the way back.
                out += "\\par\n";
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += c;
            } else {
                out += c;
            }
        }
        return out + "}";
    }

    // --- Keys and mouse

    void MoveCaret(QTextCursor::MoveOperation op, bool extend, int count = 1)
    {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(m_anchor);
        cursor.setPosition(m_pos, QTextCursor::KeepAnchor);
        // A plain arrow with a selection only collapses it: from 3 to 7, Left goes to 3 and Right
        // to 7.
        if (!extend && m_anchor != m_pos && (op == QTextCursor::Left || op == QTextCursor::Right)) {
            const int to = op == QTextCursor::Left ? SelMin() : SelMax();
            SetSelection(to, to);
            return;
        }
        cursor.movePosition(op, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor, count);
        SetSelection(extend ? m_anchor : cursor.position(), cursor.position());
    }

    void OnKeyDown(UINT key, LPARAM lParam)
    {
        const bool shift = ::GetKeyState(VK_SHIFT) < 0;
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        switch (key) {
        case VK_LEFT: MoveCaret(control ? QTextCursor::PreviousWord : QTextCursor::Left, shift); return;
        case VK_RIGHT: MoveCaret(control ? QTextCursor::NextWord : QTextCursor::Right, shift); return;
        case VK_UP: MoveCaret(QTextCursor::Up, shift); return;
        case VK_DOWN: MoveCaret(QTextCursor::Down, shift); return;
        case VK_HOME: MoveCaret(control ? QTextCursor::Start : QTextCursor::StartOfLine, shift); return;
        case VK_END: MoveCaret(control ? QTextCursor::End : QTextCursor::EndOfLine, shift); return;
        case VK_PRIOR:
        case VK_NEXT: {
            // A page is the number of whole lines of the default font in the view: 200 pixels at a
            // height of 16 give 12. The bounds avoid a division by less than 1 and a move by zero
            // lines.
            const int lines = std::max(1, static_cast<int>((m_view.bottom - m_view.top) / std::max(1.0, QFontMetricsF(m_doc.defaultFont()).height())));
            MoveCaret(key == VK_PRIOR ? QTextCursor::Up : QTextCursor::Down, shift, lines);
            return;
        }
        case VK_DELETE: {
            if (shift) {
                Cut(WM_KEYDOWN, key, lParam);
                return;
            }
            int a = SelMin();
            int b = SelMax();
            // At the end of the text this leaves an empty range, which DeleteRange ignores. A
            // paragraph break counts as one character, so deleting it joins two paragraphs.
            if (a == b)
                b = std::min(Length(), a + 1);
            DeleteRange(a, b, WM_KEYDOWN, key, lParam);
            return;
        }
        case VK_BACK: {
            int a = SelMin();
            const int b = SelMax();
            if (a == b) {
                if (a == 0)
                    return;
                // Backspace is handled here and not as a character, which is why OnChar drops the
                // '\b'.
                a = control ? std::max(0, PreviousWordStart(a)) : a - 1;
            }
            DeleteRange(a, b, WM_KEYDOWN, key, lParam);
            return;
        }
        case VK_INSERT:
            if (control)
                Copy();
            else if (shift)
                Paste(WM_KEYDOWN, key, lParam);
            return;
        default:
            break;
        }
        if (!control)
            return;
        switch (key) {
        case 'A': SetSelection(0, Length()); return;
        case 'C': Copy(); return;
        case 'X': Cut(WM_KEYDOWN, key, lParam); return;
        case 'V': Paste(WM_KEYDOWN, key, lParam); return;
        case 'Z': Undo(false); return;
        case 'Y': Undo(true); return;
        default: return;
        }
    }

    int PreviousWordStart(int position)
    {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(position);
        cursor.movePosition(QTextCursor::PreviousWord);
        return cursor.position();
    }

    void OnChar(UINT ch, LPARAM lParam)
    {
        if (::GetKeyState(VK_CONTROL) < 0 && ch < 0x20)
            return;  // the control keys act in WM_KEYDOWN
        if (ch == '\b' || ch == 0x1B || ch == 0x7F)
            return;
        if (ch == '\r' || ch == '\n') {
            if (!MultiLine()) {
                ::MessageBeep(0);
                return;
            }
            // Enter arrives as CR, but the document takes LF as its paragraph break.
            TypeText(QStringLiteral("\n"), WM_CHAR, ch, lParam);
            return;
        }
        if (ch == '\t') {
            if (MultiLine())
                TypeText(QStringLiteral("\t"), WM_CHAR, ch, lParam);
            return;
        }
        if (ch < 0x20)
            return;
        // ch is taken as a whole code point, so a character beyond U+FFFF fits in one message.
        TypeText(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1), WM_CHAR, ch, lParam);
    }
};

LRESULT RichEditWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The owner gets the first look, and a message it takes has no effect here.
    if (FilterMessage(message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // With undo off the initial text cannot be undone away.
        m_doc.setUndoRedoEnabled(false);
        // A value below 65536 in lpszName is a number, not an address to read text from.
        if (cs && cs->lpszName && (reinterpret_cast<uintptr_t>(cs->lpszName) >> 16)) {
            QTextCursor cursor(&m_doc);
            cursor.insertText(Normalised(cs->lpszName));
        }
        m_doc.setUndoRedoEnabled(true);
        return Default(message, wParam, lParam);
    }
    case WM_CREATE: {
        bool v = false;
        bool h = false;
        EmbeddedScrollBars::TakeOverStyleBars(hwnd, v, h);
        // The window font becomes the document's default, which applies to text whose own format
        // names no size or family.
        if (auto font = gdi::detail::LookupFont(Font()))
            m_doc.setDefaultFont(font->font);
        Relayout();
        return 0;
    }
    case WM_SETFONT:
        // Must run first, since Font() is read right after it.
        Default(message, wParam, lParam);
        if (auto font = gdi::detail::LookupFont(Font()))
            m_doc.setDefaultFont(font->font);
        Relayout();
        return 0;
    case WM_SIZE:
        Relayout();
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        m_doc.clear();
        m_doc.setUndoRedoEnabled(false);
        QTextCursor cursor(&m_doc);
        // The text takes m_typingFormat, where SCF_DEFAULT puts its format, and not the format of
        // what stood there before.
        cursor.insertText(Normalised(text ? text : ""), m_typingFormat);
        m_doc.setUndoRedoEnabled(true);
        m_anchor = m_pos = 0;
        m_scrollX = m_scrollY = 0;
        m_modified = false;
        Relayout();
        NotifyChange();
        return TRUE;
    }
    case WM_GETTEXT: {
        std::string text = TextRange(0, Length());
        std::string crlf;
        for (char c : text)
            crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        size_t count = std::min(crlf.size(), static_cast<size_t>(wParam) - 1);
        // A cut must not split a UTF-8 character, so it moves back to a lead byte. "a" and U+4E2D
        // are 4 bytes; a buffer of 4 leaves room for 3 and the terminator, which would end inside
        // the second character, so 1 byte is copied.
        while (count > 0 && count < crlf.size() && (static_cast<unsigned char>(crlf[count]) & 0xC0) == 0x80)
            --count;
        std::memcpy(buffer, crlf.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        const std::string text = TextRange(0, Length());
        // Counts the CR LF form in bytes, so the result plus one is the buffer size WM_GETTEXT
        // needs.
        return static_cast<LRESULT>(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\r')));
    }
    case EM_GETTEXTLENGTHEX: {
        const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
        const DWORD flags = how ? how->flags : GTL_DEFAULT;
        const std::string text = TextRange(0, Length());
        const size_t breaks = (flags & GTL_USECRLF) ? static_cast<size_t>(std::count(text.begin(), text.end(), '\r')) : 0;
        // Bytes and characters differ outside ASCII: U+4E2D counts 3 here and 1 below.
        if (flags & GTL_NUMBYTES)
            return static_cast<LRESULT>(text.size() + breaks);
        return static_cast<LRESULT>(Length()) + static_cast<LRESULT>(breaks);
    }
    case EM_GETSEL: {
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelMin());
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelMax());
        // The packed result has 16 bits for each end and stops at 65535; the pointers receive the
        // full values.
        return MAKELRESULT(std::min(SelMin(), 0xFFFF), std::min(SelMax(), 0xFFFF));
    }
    case EM_EXGETSEL:
        if (auto* range = reinterpret_cast<CHARRANGE*>(lParam))
            *range = CHARRANGE{SelMin(), SelMax()};
        return 0;
    case EM_SETSEL:
    case EM_EXSETSEL: {
        LONG a = 0;
        LONG b = 0;
        if (message == EM_SETSEL) {
            a = static_cast<LONG>(static_cast<int>(wParam));
            b = static_cast<LONG>(static_cast<int>(lParam));
        } else if (const auto* range = reinterpret_cast<const CHARRANGE*>(lParam)) {
            a = range->cpMin;
            b = range->cpMax;
        }
        if (a == -1 && b == -1) {
            SetSelection(Length(), Length());  // the usual way to append
        } else if (a == -1) {
            SetSelection(m_pos, m_pos);
        } else if (a == 0 && b == -1) {
            SetSelection(0, Length());
        } else {
            if (b < 0 || b > Length())
                b = Length();
            // A reversed pair is kept as it is, with the caret before the anchor.
            SetSelection(a, b);
        }
        return SelMax();
    }
    case EM_REPLACESEL: {
        // Read-only stops the user, not the program: logs shown read-only
        // are filled this way.
        const char* text = reinterpret_cast<const char*>(lParam);
        const int a = SelMin();
        const int b = SelMax();
        if (!AllowChange(a, b, EM_REPLACESEL, wParam, lParam))
            return 0;
        // Protection and the limit still apply; what does not fit is dropped without EN_MAXTEXT.
        // wParam chooses whether the change can be undone.
        Replace(a, b, Fit(Normalised(text ? text : ""), b - a), wParam != 0, false);
        return 0;
    }
    case EM_GETSELTEXT: {
        const std::string text = TextRange(SelMin(), SelMax());
        if (auto* buffer = reinterpret_cast<char*>(lParam)) {
            // No size is passed, so the buffer must have room for the selection's UTF-8 bytes and
            // the terminator.
            std::memcpy(buffer, text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(CharCount(text));
        }
        return 0;
    }
    case EM_GETTEXTRANGE: {
        auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
        if (!range || !range->lpstrText)
            return 0;
        const std::string text = TextRange(range->chrg.cpMin, range->chrg.cpMax);
        std::memcpy(range->lpstrText, text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(CharCount(text));
    }
    case EM_SELECTIONTYPE:
        return SelMin() == SelMax() ? SEL_EMPTY : (SelMax() - SelMin() > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT);
    case EM_SETCHARFORMAT:
        return SetCharFormat(static_cast<UINT>(wParam), reinterpret_cast<const CHARFORMATA*>(lParam));
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMATA*>(lParam);
        if (!cf)
            return 0;
        const CHARFORMAT2A described = wParam == SCF_DEFAULT ? Describe(m_typingFormat) : DescribeRange(SelMin(), SelMax());
        // Just as many bytes are written as the caller's structure holds, and the mask loses the
        // bits of fields it lacks.
        const UINT size = cf->cbSize >= sizeof(CHARFORMAT2A) ? sizeof(CHARFORMAT2A) : sizeof(CHARFORMATA);
        // The copy overwrites cbSize with zero, so the caller's value is put back.
        const UINT keep = cf->cbSize;
        std::memcpy(cf, &described, size);
        cf->cbSize = keep;
        if (size == sizeof(CHARFORMATA))
            cf->dwMask &= ~(CFM_BACKCOLOR | CFM_WEIGHT);
        return cf->dwMask;
    }
    case EM_SETPARAFORMAT:
        return SetParaFormat(reinterpret_cast<const PARAFORMAT*>(lParam));
    case EM_GETPARAFORMAT:
        return GetParaFormat(reinterpret_cast<PARAFORMAT*>(lParam));
    case EM_SETEVENTMASK: {
        const DWORD old = m_eventMask;
        m_eventMask = static_cast<DWORD>(lParam);
        return old;
    }
    case EM_GETEVENTMASK:
        return m_eventMask;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = m_sysBack ? ::GetSysColor(COLOR_WINDOW) : m_back;
        m_sysBack = wParam != 0;
        m_back = static_cast<COLORREF>(lParam);
        Redraw();
        return static_cast<LRESULT>(old);
    }
    case EM_HIDESELECTION:
        m_hideSelection = wParam != 0;
        Redraw();
        return 0;
    case EM_SETOPTIONS: {
        switch (wParam) {
        case ECOOP_SET: m_options = static_cast<DWORD>(lParam); break;
        case ECOOP_OR: m_options |= static_cast<DWORD>(lParam); break;
        case ECOOP_AND: m_options &= static_cast<DWORD>(lParam); break;
        case ECOOP_XOR: m_options ^= static_cast<DWORD>(lParam); break;
        default: break;
        }
        Redraw();
        return m_options;
    }
    case EM_GETOPTIONS:
        return m_options;
    case EM_SETREADONLY: {
        const DWORD style = Style();
        ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        m_options = wParam ? (m_options | ECO_READONLY) : (m_options & ~ECO_READONLY);
        Redraw();
        return TRUE;
    }
    case EM_EXLIMITTEXT:
        m_limit = lParam ? static_cast<int>(lParam) : kDefaultLimit;
        return 0;
    case EM_LIMITTEXT:
        m_limit = wParam ? static_cast<int>(wParam) : kDefaultLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return m_limit;
    case EM_GETMODIFY:
        return m_modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    case EM_CANUNDO:
        return m_doc.isUndoAvailable() ? TRUE : FALSE;
    case EM_CANREDO:
        return m_doc.isRedoAvailable() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        return Undo(false) ? TRUE : FALSE;
    case EM_REDO:
        return Undo(true) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        m_doc.clearUndoRedoStacks();
        return 0;
    case EM_SETUNDOLIMIT:
        m_doc.setUndoRedoEnabled(wParam != 0);
        return static_cast<LRESULT>(wParam);
    case EM_STOPGROUPTYPING:
        // The next typed character finds no run to join and starts a new undo step.
        m_typingRunEnd = -1;
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(Lines().size());
    case EM_LINEINDEX: {
        const auto lines = Lines();
        // The casts take the value as a 32-bit int, so that a -1 sent as 0xFFFFFFFF is seen as -1
        // in a 64-bit WPARAM; it asks for the caret's line.
        const long line = static_cast<long>(static_cast<int>(wParam)) == -1 ? LineOfChar(m_pos) : static_cast<long>(static_cast<int>(wParam));
        if (line < 0 || static_cast<size_t>(line) >= lines.size())
            return -1;
        return lines[static_cast<size_t>(line)].start;
    }
    case EM_LINELENGTH: {
        const auto lines = Lines();
        // A negative position means the start of the selection. LineOfChar gives a valid index, as
        // there is at least one line.
        const int position = static_cast<int>(wParam) < 0 ? SelMin() : static_cast<int>(wParam);
        return lines[static_cast<size_t>(LineOfChar(position))].length;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        const int position = message == EM_EXLINEFROMCHAR ? static_cast<int>(lParam) : static_cast<int>(wParam);
        return LineOfChar(position < 0 ? SelMin() : position);
    }
    case EM_GETLINE: {
        const auto lines = Lines();
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam >= lines.size())
            return 0;
        WORD size = 0;
        // The caller puts the buffer's size in its first two bytes. It is copied out now, before
        // the text overwrites it.
        std::memcpy(&size, buffer, sizeof size);
        const Line& line = lines[static_cast<size_t>(wParam)];
        // The paragraph break belongs to the result, a wrap does not. For "abc" at 0 with more
        // text after it, the block is 4 long, 0 + 4 - 1 equals 0 + 3, and "abc\r" is returned.
        const bool lastOfBlock = line.start + line.length < Length() &&
                                 m_doc.findBlock(line.start).position() + m_doc.findBlock(line.start).length() - 1 == line.start + line.length;
        const std::string text = TextRange(line.start, line.start + line.length + (lastOfBlock ? 1 : 0));
        const size_t count = std::min<size_t>(text.size(), size);
        std::memcpy(buffer, text.data(), count);
        // A line that fills the buffer goes without a terminator, so callers must go by the count.
        if (count < size)
            buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case EM_GETFIRSTVISIBLELINE: {
        const auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].top + lines[i].height > m_scrollY)
                return static_cast<LRESULT>(i);
        return 0;
    }
    case EM_LINESCROLL: {
        const qreal lineHeight = QFontMetricsF(m_doc.defaultFont()).height();
        m_scrollY = std::max(0, m_scrollY + static_cast<int>(static_cast<long>(lParam) * lineHeight));
        m_scrollX = std::max(0, m_scrollX + static_cast<int>(static_cast<long>(wParam) * QFontMetricsF(m_doc.defaultFont()).averageCharWidth()));
        Relayout();
        return TRUE;
    }
    case EM_SCROLL: {
        const qreal lineHeight = QFontMetricsF(m_doc.defaultFont()).height();
        const int page = m_view.bottom - m_view.top;
        const int before = m_scrollY;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: m_scrollY -= static_cast<int>(lineHeight); break;
        case SB_LINEDOWN: m_scrollY += static_cast<int>(lineHeight); break;
        case SB_PAGEUP: m_scrollY -= page; break;
        case SB_PAGEDOWN: m_scrollY += page; break;
        default: return FALSE;
        }
        m_scrollY = std::max(0, m_scrollY);
        Relayout();
        // Measured after Relayout, which may have changed the offset again, so the result is the
        // number of lines really moved.
        return MAKELRESULT(static_cast<int>((m_scrollY - before) / std::max<qreal>(1, lineHeight)), TRUE);
    }
    case EM_SCROLLCARET:
        ScrollToCaret();
        Redraw();
        return 0;
    case EM_POSFROMCHAR: {
        // The rich edit form: wParam the point, lParam the character.
        auto* point = reinterpret_cast<POINTL*>(wParam);
        const POINT pt = PointOf(static_cast<int>(lParam));
        if (point && reinterpret_cast<uintptr_t>(point) > 0xFFFF) {
            point->x = pt.x;
            point->y = pt.y;
            return 0;
        }
        return MAKELRESULT(pt.x, pt.y);
    }
    case EM_CHARFROMPOS: {
        const auto* point = reinterpret_cast<const POINTL*>(lParam);
        if (!point)
            return 0;
        return CharAt(POINT{point->x, point->y});
    }
    case EM_FINDTEXT: {
        auto* find = reinterpret_cast<FINDTEXTA*>(lParam);
        if (!find)
            return -1;
        FINDTEXTEXA ex{find->chrg, find->lpstrText, {}};
        return Find(static_cast<UINT>(wParam), &ex);
    }
    case EM_FINDTEXTEX:
        return Find(static_cast<UINT>(wParam), reinterpret_cast<FINDTEXTEXA*>(lParam));
    case EM_FINDWORDBREAK: {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(std::clamp(static_cast<int>(lParam), 0, Length()));
        cursor.movePosition(wParam == 1 || wParam == 6 ? QTextCursor::PreviousWord : QTextCursor::NextWord);
        return cursor.position();
    }
    case EM_STREAMIN:
        return StreamIn(static_cast<UINT>(wParam), reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return StreamOut(static_cast<UINT>(wParam), reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETWORDWRAPMODE:
        return 0;
    case EM_FORMATRANGE:
        // A null record only frees what a run of calls kept: nothing is kept.
        return lParam ? FormatRange(*reinterpret_cast<const FORMATRANGE*>(lParam), wParam != 0) : 0;
    case EM_SETTARGETDEVICE:
        // Zero wraps to the window; any other line width turns wrapping off.
        m_wordWrap = lParam == 0;
        Relayout();
        return TRUE;
    case EM_SETZOOM:
        m_zoomNum = static_cast<int>(wParam);
        m_zoomDen = static_cast<int>(lParam);
        return TRUE;
    case EM_GETZOOM:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = m_zoomNum;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = m_zoomDen;
        return TRUE;
    case EM_CANPASTE:
        return ReadOnly() ? FALSE : TRUE;
    case EM_PASTESPECIAL:
        Paste(EM_PASTESPECIAL, wParam, lParam);
        return 0;
    case EM_SETTEXTMODE:
        return 0;
    case EM_GETTEXTMODE:
        return 1;  // plain and rich text
    case EM_AUTOURLDETECT:
        return 0;
    case EM_REQUESTRESIZE:
        if (Wants(ENM_REQUESTRESIZE)) {
            REQRESIZE nm{};
            const QSizeF size = m_doc.documentLayout()->documentSize();
            nm.rc = RECT{0, 0, static_cast<LONG>(size.width()), static_cast<LONG>(size.height())};
            Notify(nm.nmhdr, EN_REQUESTRESIZE);
        }
        return 0;
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = m_view;
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        return 0;
    case WM_CUT:
        Cut(WM_CUT, wParam, lParam);
        return 0;
    case WM_COPY:
        Copy();
        return 0;
    case WM_PASTE:
        Paste(WM_PASTE, wParam, lParam);
        return 0;
    case WM_CLEAR:
        DeleteRange(SelMin(), SelMax(), WM_CLEAR, wParam, lParam);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_GETDLGCODE:
        return EditDialogCode(MultiLine(), Style(), lParam);
    case WM_LBUTTONDOWN: {
        ::SetFocus(hwnd);
        const int at = CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Shift extends from the old anchor; otherwise both ends start at the click and the drag
        // moves the caret.
        SetSelection((wParam & MK_SHIFT) ? m_anchor : at, at);
        ::SetCapture(hwnd);
        m_dragging = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        // The anchor stays, and CharAt also answers for points outside the window, which arrive
        // while the mouse is captured.
        if (m_dragging)
            SetSelection(m_anchor, CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging) {
            // Cleared first, since ReleaseCapture brings WM_CAPTURECHANGED.
            m_dragging = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture can be taken away in mid-drag with no button release.
        m_dragging = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        cursor.select(QTextCursor::WordUnderCursor);
        SetSelection(cursor.selectionStart(), cursor.selectionEnd());
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const qreal lineHeight = QFontMetricsF(m_doc.defaultFont()).height();
        // Three lines for a whole notch: a delta of 120 at a line height of 16 moves the view up
        // by 48 pixels.
        m_scrollY = std::max(0, m_scrollY - static_cast<int>(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3 * lineHeight));
        Relayout();
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const int line = static_cast<int>(QFontMetricsF(m_doc.defaultFont()).height());
        if (m_bars.ScrollFrom(wParam, lParam, m_vAxis, m_hAxis, line, 16, m_scrollY, m_scrollX))
            Relayout();
        return 0;
    }
    case WM_SETFOCUS:
        // The caret and, unless a style or option says otherwise, the selection are drawn with the
        // focus only, so gaining or losing it needs a repaint.
        Redraw();
        NotifyCommand(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Redraw();
        NotifyCommand(EN_KILLFOCUS);
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}

// Fills the whole client area first, then lets the document draw itself, moved by the scroll
// offsets and clipped to m_view. Without a painter the ground is all that is drawn.
void RichEditWindow::Paint(HDC hdc)
{
    const RECT client = Client();
    const COLORREF back = m_sysBack ? ::GetSysColor(ReadOnly() && false ? COLOR_BTNFACE : COLOR_WINDOW) : m_back;
    HBRUSH brush = ::CreateSolidBrush(back);
    ::FillRect(hdc, &client, brush);
    ::DeleteObject(brush);
    auto dc = gdi::detail::LookupDC(hdc);
    QPainter* painter = dc ? dc->Painter() : nullptr;
    if (!painter)
        return;
    Layout();
    painter->save();
    const QPoint origin = dc->ToSurface(m_view.left - m_scrollX, m_view.top - m_scrollY);
    // Set before the translation, because the rectangle is in surface coordinates.
    painter->setClipRect(QRect(dc->ToSurface(m_view.left, m_view.top),
                               QSize(m_view.right - m_view.left, m_view.bottom - m_view.top)),
                         Qt::IntersectClip);
    painter->translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, QColor(0, 0, 0));
    // The visible part in document coordinates, which lets Qt pass over blocks outside it.
    context.clip = QRectF(m_scrollX, m_scrollY, m_view.right - m_view.left, m_view.bottom - m_view.top);
    // Without the focus a selection shows only when the style or the option asks for it, and
    // EM_HIDESELECTION overrides both.
    const bool showSelection = SelMin() != SelMax() && !m_hideSelection && (Focused() || (Style() & ES_NOHIDESEL) ||
                                                                            (m_options & ECO_NOHIDESEL));
    if (showSelection) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = CursorOver(SelMin(), SelMax());
        const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        selection.format.setBackground(QColor(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)));
        selection.format.setForeground(QColor(GetRValue(highlightText), GetGValue(highlightText), GetBValue(highlightText)));
        context.selections.append(selection);
    }
    // The layout draws the caret itself when given a position; with none set no caret appears.
    if (Focused() && Enabled())
        context.cursorPosition = m_pos;
    m_doc.documentLayout()->draw(painter, context);
    painter->restore();
    dc->Touched();
}

}  // namespace

// The class names share one window procedure, so they behave alike. CS_DBLCLKS is needed for
// WM_LBUTTONDBLCLK to arrive.
void RegisterRichEditClass()
{
    for (const char* name : {RICHEDIT_CLASSA, "RichEdit20W", RICHEDIT_CLASS10A, MSFTEDIT_CLASS})
        RegisterControlClass(name, &ControlProc<RichEditWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
