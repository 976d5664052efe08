// The static control: text, icon, bitmap, rectangles and frames, etched
// lines, owner-drawn statics.

#include <cstdlib>

#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// WM_NCHITTEST answer that makes the system look for another window of the same thread beneath
// this one.
constexpr LRESULT kHitTransparent = -1;

// The style's type field decides what a static shows: Paint picks the drawing from it, and
// LoadImageFromText uses it to decide whether the window text names a picture. Pictures also
// arrive by message through SetImage, which is the one place that replaces the handle and settles
// who frees the old one.
class StaticWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // The text given at creation may already name a picture, so icon and bitmap statics try to
        // load it here.
        case WM_CREATE:
            LoadImageFromText();
            return 0;
        case WM_SETTEXT: {
            // Default goes first so that the new text is in place when LoadImageFromText reads it
            // back through Text().
            const LRESULT result = Default(message, wParam, lParam);
            if (Type() == SS_ICON || Type() == SS_BITMAP)
                LoadImageFromText();
            return result;
        }
        case STM_SETICON:
            return SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
        case STM_GETICON:
            // Answers for icons alone; a cursor set through STM_SETIMAGE is not reported here.
            return m_imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(m_image) : 0;
        case STM_SETIMAGE:
            return SetImage(static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
        case STM_GETIMAGE:
            // The type asked for has to match the one stored: asking for IMAGE_ICON while a bitmap
            // is held gives 0.
            return wParam == m_imageType ? reinterpret_cast<LRESULT>(m_image) : 0;
        case WM_NCHITTEST:
            // Without SS_NOTIFY the control lets the mouse through, so a label does not block what
            // lies under it.
            return (Style() & SS_NOTIFY) ? HTCLIENT_VALUE : kHitTransparent;
        case WM_LBUTTONDOWN:
            if (Style() & SS_NOTIFY)
                NotifyCommand(STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style() & SS_NOTIFY)
                NotifyCommand(STN_DBLCLK);
            return 0;
        case WM_ENABLE:
            if (Style() & SS_NOTIFY)
                NotifyCommand(wParam ? STN_ENABLE : STN_DISABLE);
            return Default(message, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_NCDESTROY:
            // Frees only a bitmap the control loaded itself; a picture handed in by message stays
            // with its sender.
            if (m_ownsImage && m_image)
                ::DeleteObject(m_image);
            return Default(message, wParam, lParam);
        default:
            return Default(message, wParam, lParam);
        }
    }

    void Paint(HDC hdc) override
    {
        RECT client = Client();
        const DWORD type = Type();
        // The parent draws the whole item, and the return also skips the sunken edge below. With
        // no parent to ask, nothing is drawn.
        if (type == SS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = Enabled() ? 0 : ODS_DISABLED;
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = client;
            HWND parent = NotifyTarget();
            if (parent)
                ::SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        // BF_ADJUST shrinks client to the inside of the edge, so the fills below do not paint over
        // it.
        if (Style() & SS_SUNKEN)
            ::DrawEdge(hdc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        switch (type) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
            ::FillRect(hdc, &client, ::GetSysColorBrush(RectColor(type)));
            return;
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            ::FillRect(hdc, &client, ParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            ::FrameRect(hdc, &client, ::GetSysColorBrush(RectColor(type)));
            return;
        case SS_ETCHEDHORZ:
        case SS_ETCHEDVERT:
        case SS_ETCHEDFRAME: {
            ::FillRect(hdc, &client, ParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            // A horizontal line is just the top side of an etched rectangle and a vertical one its
            // left side, so the line sits at the edge of the control, not in its middle.
            const UINT sides = type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
            ::DrawEdge(hdc, &client, EDGE_ETCHED, sides);
            return;
        }
        case SS_ICON:
        case SS_BITMAP:
            ::FillRect(hdc, &client, ParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
            PaintImage(hdc, client);
            return;
        // Besides the text types, any type without a case above ends up here and is drawn as
        // left-aligned, wrapped text.
        default:
            PaintText(hdc, client);
            return;
        }
    }

private:
    // HTCLIENT; the display side's hit-test codes are not included here.
    static constexpr LRESULT HTCLIENT_VALUE = 1;

    HANDLE m_image = nullptr;
    UINT m_imageType = IMAGE_BITMAP;
    // True only for a bitmap loaded by LoadImageFromText; it decides whether SetImage and
    // WM_NCDESTROY delete m_image.
    bool m_ownsImage = false;

    // The types are numbers, not flags, so they must be masked out and compared whole. SS_CENTER |
    // SS_NOTIFY is 0x101, and the mask leaves 0x1.
    DWORD Type() const { return Style() & SS_TYPEMASK; }

    static int RectColor(DWORD type)
    {
        switch (type) {
        case SS_BLACKRECT:
        case SS_BLACKFRAME: return COLOR_3DDKSHADOW;
        case SS_GRAYRECT:
        case SS_GRAYFRAME: return COLOR_3DSHADOW;
        default: return COLOR_3DHIGHLIGHT;
        }
    }

    // Returns the previous handle so that the caller can free it. A previous bitmap the control
    // owned is deleted here and 0 is returned, so nobody receives a dead handle. Setting the same
    // handle again does not delete it, but ownership passes back to the caller.
    LRESULT SetImage(UINT type, HANDLE image)
    {
        HANDLE old = m_image;
        if (m_ownsImage && old && old != image) {
            ::DeleteObject(old);
            old = nullptr;
        }
        m_ownsImage = false;
        m_image = image;
        m_imageType = type;
        Redraw();
        return reinterpret_cast<LRESULT>(old);
    }

    // "#123" names the picture by resource id.
    void LoadImageFromText()
    {
        const DWORD type = Type();
        if (type != SS_ICON && type != SS_BITMAP)
            return;
        const std::string text = Text();
        if (text.empty())
            return;
        // name may point into text, so text has to live until the load call is done.
        LPCSTR name = text.c_str();
        // "#123" becomes resource id 123; atoi gives 0 when no digits follow the sign.
        if (text[0] == '#')
            name = MAKEINTRESOURCEA(std::atoi(text.c_str() + 1));
        HANDLE image = type == SS_ICON ? static_cast<HANDLE>(::LoadIconA(nullptr, name))
                                       : static_cast<HANDLE>(::LoadBitmapA(nullptr, name));
        // A failed load keeps the picture shown so far.
        if (!image)
            return;
        SetImage(type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, image);
        // Must follow SetImage, which clears the flag. Icons from LoadIcon are shared and must not
        // be destroyed, so only bitmaps are marked as owned.
        m_ownsImage = type == SS_BITMAP;
    }

    void PaintImage(HDC hdc, const RECT& client)
    {
        // Paint has already filled the background, so without a picture the control is simply
        // blank.
        if (!m_image)
            return;
        DrawControlImage(hdc, m_image, m_imageType == IMAGE_ICON || m_imageType == IMAGE_CURSOR,
                         SIZE{::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)}, client,
                         (Style() & SS_CENTERIMAGE) != 0);
    }

    void PaintText(HDC hdc, const RECT& client)
    {
        HBRUSH brush = ParentBrush(hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        ::FillRect(hdc, &client, brush);
        const DWORD style = Style();
        const DWORD type = Type();
        UINT format = DT_EXPANDTABS;
        switch (type) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
        // Neither wrapping nor DT_SINGLELINE: line breaks in the text still start new lines, but
        // long lines are cut at the edge.
        case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
        default: format |= DT_LEFT | DT_WORDBREAK; break;
        }
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // DT_VCENTER works only together with DT_SINGLELINE, so wrapping has to go. SS_CENTER with
        // SS_CENTERIMAGE ends as one line centred both ways.
        if (style & SS_CENTERIMAGE)
            format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        // The ellipsis style is a two-bit field. SS_WORDELLIPSIS (0xC000) has the bits of both
        // SS_ENDELLIPSIS (0x4000) and SS_PATHELLIPSIS (0x8000), so testing single bits would
        // confuse the three.
        switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
        case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
        case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
        default: break;
        }
        const std::string text = Text();
        ::SetBkMode(hdc, TRANSPARENT);
        RECT rect = client;
        // Set after ParentBrush was asked for the colours, so grey is the colour in force when a
        // disabled text is drawn.
        if (!Enabled())
            ::SetTextColor(hdc, ::GetSysColor(COLOR_GRAYTEXT));
        ::DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    }
};

}  // namespace

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which STN_DBLCLK depends.
void RegisterStaticClass() { RegisterControlClass(WC_STATIC, &ControlProc<StaticWindow>, CS_DBLCLKS | CS_PARENTDC); }

}  // namespace tidemark::controls::detail
