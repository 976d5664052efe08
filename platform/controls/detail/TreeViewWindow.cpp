// The tree view control: items in a tree with lines and expand buttons,
// images and state images (check boxes), bold and drop-highlighted items,
// sorted insertion and sorting, label editing, drag notices and drag
// images, custom drawing, info tips (TVS_INFOTIP), and the TVN_ and NM_
// notifications. The horizontal scroll bar follows the widest label shown.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlClasses.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/controls/detail/CustomDraw.h"
#include "platform/controls/detail/DerivedFont.h"
#include "platform/controls/detail/InPlaceLabelEditor.h"
#include "platform/controls/detail/ScrollBars.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

namespace {

// Keeps a tree of items, shows its expanded part as a flat list of rows, and reports what the user
// does to the parent. m_nodes owns the items, which link to each other by plain pointers below
// m_root, while callers hold ids cast to handles. VisibleRows flattens the tree and PartsOf gives
// the rectangles of one row; painting, hit testing, label editing and tips all build on these two.
// Changes to items, fonts or size go through Relayout, which refreshes the scroll bars and
// redraws. Many steps ask the owner first, and its answer can refuse them.
constexpr int kButtonSize = 9;
constexpr int kCheckSize = 13;

// One item of the tree. parent and children do not own anything; the map in TreeViewWindow does. A
// top-level item has m_root as its parent, not null, so upward walks stop at &m_root.
struct Node {
    // Handed out from 1 up. 0 belongs to m_root and, as a handle, means no item.
    uint32_t id = 0;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::string text;
    // While set, text is empty and TextOf asks the owner each time.
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0;  // cChildren: 0, 1 or I_CHILDRENCALLBACK; children present count too
    // TVIS_ bits, with the state image index in bits 12 to 15. The selected and drop-highlight
    // bits go together with m_caret and m_dropHilite, so change them through Select.
    UINT state = 0;
    LPARAM lParam = 0;
    int integral = 1;
    // Held without the 4 pixels of margin that LabelWidth adds. Changes of text, boldness or font
    // must set it back to -1.
    int textWidth = -1;  // the label's width in the control's font; -1 until measured
    size_t place = 0;    // where it stood among its siblings when last looked up; a hint only
};

class TreeViewWindow final : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC hdc) override;

private:
    // Owns the items. Each sits behind a unique_ptr, so its address holds while the map grows, and
    // the plain pointers between nodes stay good until the item is erased.
    std::map<uint32_t, std::unique_ptr<Node>> m_nodes;
    // Not in m_nodes, so it is not counted by TVM_GETCOUNT and NodeOf does not find it. Callers
    // that accept TVI_ROOT must turn it into &m_root themselves.
    Node m_root;  // children are the top-level items
    // Counts up without reusing the ids of deleted items, so an old handle does not lead to a
    // newer item.
    uint32_t m_nextId = 1;
    Node* m_caret = nullptr;
    Node* m_dropHilite = nullptr;
    Node* m_insertMark = nullptr;
    bool m_insertAfter = false;
    HIMAGELIST m_images = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    // The control draws check boxes itself. This goes before m_stateImages, and setting a state
    // image list turns it off.
    bool m_checkImages = false;
    int m_indent = 19;
    // 0 means the height is worked out from the font and the images.
    int m_itemHeight = 0;
    // This and m_fontHeight are a cache filled by ItemHeight, mutable because that method is
    // const.
    mutable HFONT m_measuredFont = nullptr;
    mutable int m_fontHeight = -1;
    COLORREF m_bkColor = CLR_DEFAULT;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_lineColor = CLR_DEFAULT;
    COLORREF m_insertMarkColor = RGB(0, 0, 0);
    int m_top = 0;  // first visible row
    // In pixels, whereas m_top counts rows.
    int m_scrollX = 0;
    // The client area left for rows, as Relayout last got it from m_bars. Row geometry depends on
    // it, so it must be current before PartsOf is called.
    RECT m_content{};
    EmbeddedScrollBars m_bars;
    EmbeddedScrollBars::Axis m_vAxis;
    EmbeddedScrollBars::Axis m_hAxis;
    InPlaceLabelEditor m_labelEdit{hwnd, "TidemarkTreeViewEndEdit", [this](bool accept) { EndEdit(accept); }};
    // Set once the owner has allowed the edit. An edit that ends while this is null is closed
    // without a notice.
    Node* m_editNode = nullptr;
    DerivedFont m_boldFont;
    // Mouse.
    bool m_buttonDown = false;
    bool m_rightDown = false;
    POINT m_downPoint{};
    Node* m_downNode = nullptr;
    UINT m_downFlags = 0;
    bool m_dragStarted = false;
    // Whether the pressed item was already selected before the press. The first click on a label
    // thus selects it and a later one opens the edit.
    bool m_wasCaret = false;
    // Info tips.
    HWND m_tips = nullptr;
    // True for a tip window created by Tips, which WM_DESTROY then destroys; one given by
    // TVM_SETTOOLTIPS is left to its owner.
    bool m_ownTips = false;
    // The item whose tip is showing, null when none is.
    Node* m_tipNode = nullptr;
    // A TrackMouseEvent request is pending. Hover and leave both use the request up, so both clear
    // this.
    bool m_trackingMouse = false;


    // A handle carries the id and not the address, so NodeOf can look a handle up without
    // following it as a pointer.
    static HTREEITEM HandleOf(const Node* node)
    {
        return node ? reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(node->id)) : nullptr;
    }

    // Null for a null handle, for TVI_ROOT and for the id of a deleted item; callers test for it.
    Node* NodeOf(HTREEITEM item)
    {
        if (!item)
            return nullptr;
        auto it = m_nodes.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item)));
        return it == m_nodes.end() ? nullptr : it->second.get();
    }

    // Both a null handle and TVI_ROOT name the top level.
    bool IsCallbackParent(HTREEITEM item) const { return item == TVI_ROOT || item == nullptr; }

    // --- Visible rows

    std::vector<Node*> VisibleRows() const
    {
        // Visible means that all ancestors are expanded, not that the row is scrolled into view. A
        // stack replaces recursion, and children are pushed in reverse so that the first comes off
        // first: with A expanded over a1 and a2, and B after it, the rows are A, a1, a2, B. Each
        // call walks the tree anew, so fetch the list once per operation rather than inside a
        // loop.
        std::vector<Node*> rows;
        std::vector<const Node*> stack;
        auto push = [&](const Node* parent) {
            for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
                stack.push_back(*it);
        };
        push(&m_root);
        while (!stack.empty()) {
            const Node* node = stack.back();
            stack.pop_back();
            rows.push_back(const_cast<Node*>(node));
            // Below a collapsed item nothing is listed, even if items further down are expanded
            // themselves.
            if (node->state & TVIS_EXPANDED)
                push(node);
        }
        return rows;
    }

    // -1 when the item lies in a collapsed branch, and for null.
    int RowOf(const Node* node) const
    {
        const auto rows = VisibleRows();
        auto it = std::find(rows.begin(), rows.end(), node);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }

    int Level(const Node* node) const
    {
        // A top-level item has level 0, its children level 1.
        int level = 0;
        for (const Node* up = node->parent; up && up != &m_root; up = up->parent)
            ++level;
        return level;
    }

    bool HasChildren(Node* node)
    {
        if (!node->children.empty())
            return true;
        // Tested before the comparison with 0, because the callback marker is negative and would
        // read as no children. An owner that leaves the zeroed answer alone says no as well.
        if (node->childrenFlag == I_CHILDRENCALLBACK) {
            NMTVDISPINFOA info{};
            info.item.mask = TVIF_CHILDREN;
            info.item.hItem = HandleOf(node);
            info.item.lParam = node->lParam;
            Notify(info.hdr, TVN_GETDISPINFOA);
            return info.item.cChildren > 0;
        }
        return node->childrenFlag > 0;
    }

    int ItemHeight() const
    {
        // Every insertion lays the rows out again: the font's height is
        // measured once per font, not once per item.
        const HFONT font = Font();
        // The cache holds for one font handle; another handle makes it measure again.
        if (font != m_measuredFont || m_fontHeight < 0) {
            m_measuredFont = font;
            m_fontHeight = FontHeight(font);
        }
        // A font 12 high gives max(15, 16) = 16; with images 16 high the row grows to 17. A height
        // set by message overrides both.
        int height = std::max(m_fontHeight + 3, 16);
        int cx = 0;
        int cy = 0;
        if (m_images && ::ImageList_GetIconSize(m_images, &cx, &cy))
            height = std::max(height, cy + 1);
        return m_itemHeight > 0 ? m_itemHeight : height;
    }

    // Whole rows, cut down: 100 pixels at 16 each make 6. At least 1, so paging and scrolling work
    // in a window lower than one row.
    int RowsPerPage() const { return std::max(1, static_cast<int>((m_content.bottom - m_content.top) / ItemHeight())); }

    std::string TextOf(Node* node)
    {
        if (!node->textCallback)
            return node->text;
        // The owner may fill this buffer or point pszText at a text of its own. Either is copied
        // out before the buffer goes, reading at most 1024 bytes in case there is no terminator; a
        // null pointer gives an empty text.
        char buffer[1024] = {};
        NMTVDISPINFOA info{};
        info.item.mask = TVIF_TEXT;
        info.item.hItem = HandleOf(node);
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        info.item.lParam = node->lParam;
        Notify(info.hdr, TVN_GETDISPINFOA);
        return info.item.pszText ? std::string(info.item.pszText, strnlen(info.item.pszText, sizeof buffer)) : std::string();
    }

    int ImageOf(Node* node, bool selected)
    {
        int image = selected ? node->selectedImage : node->image;
        // The owner is asked anew on each call, as its answer is not stored. Paint draws nothing
        // for a negative index.
        if (image == I_IMAGECALLBACK) {
            NMTVDISPINFOA info{};
            info.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
            info.item.hItem = HandleOf(node);
            info.item.lParam = node->lParam;
            Notify(info.hdr, TVN_GETDISPINFOA);
            image = selected ? info.item.iSelectedImage : info.item.iImage;
        }
        return image;
    }

    HFONT BoldFont()
    {
        return m_boldFont.Of(Font(), [](LOGFONTA& lf) { lf.lfWeight = FW_BOLD; });
    }

    // --- Geometry of one row

    struct RowParts {
        RECT row{};
        RECT button{};
        // Stays empty when there are neither check boxes nor state images.
        RECT state{};
        RECT icon{};
        RECT label{};
    };

    // The rectangles of a row in client pixels, laid out from left to right: button, state image,
    // icon, label. A row above m_top gets coordinates above the content, and the row number is not
    // checked here.
    RowParts PartsOf(Node* node, int row)
    {
        RowParts parts;
        const int height = ItemHeight();
        const int y = m_content.top + (row - m_top) * height;
        parts.row = RECT{m_content.left, y, m_content.right, y + height};
        const bool rootLines = (Style() & TVS_LINESATROOT) != 0;
        // TVS_LINESATROOT shifts everything one indent to the right, which makes room for lines
        // and buttons beside the top-level items.
        const int level = Level(node) + (rootLines ? 1 : 0);
        int x = m_content.left - m_scrollX + level * m_indent;
        // The button is centred in the indent before the item: at level 1, indent 19, unscrolled
        // and without root lines, x is 19 and the button spans 5 to 14. Without root lines a
        // top-level button falls left of the content, and Paint and HitTest leave it out.
        const int buttonLeft = x - m_indent + (m_indent - kButtonSize) / 2;
        parts.button = RECT{buttonLeft, y + (height - kButtonSize) / 2, buttonLeft + kButtonSize,
                            y + (height - kButtonSize) / 2 + kButtonSize};
        x += 2;
        if (m_checkImages || m_stateImages) {
            int cx = kCheckSize;
            int cy = kCheckSize;
            // Check boxes have a fixed size; the owner's images bring their own.
            if (m_stateImages && !m_checkImages)
                ::ImageList_GetIconSize(m_stateImages, &cx, &cy);
            parts.state = RECT{x, y + (height - cy) / 2, x + cx, y + (height - cy) / 2 + cy};
            x += cx + 2;
        }
        if (m_images) {
            int cx = 0;
            int cy = 0;
            ::ImageList_GetIconSize(m_images, &cx, &cy);
            parts.icon = RECT{x, y + (height - cy) / 2, x + cx, y + (height - cy) / 2 + cy};
            x += cx + 2;
        } else {
            // Without images the icon has no width, and the label starts where it would have been.
            parts.icon = RECT{x, y, x, y + height};
        }
        parts.label = RECT{x, y, x + LabelWidth(node), y + height};
        return parts;
    }

    // The label's width with its margins; a text the owner gives on demand
    // is measured each time, a stored one once.
    int LabelWidth(Node* node)
    {
        // The 4 is a margin of 2 on each side, and Paint indents the text by the same 2.
        if (node->textWidth >= 0 && !node->textCallback)
            return node->textWidth + 4;
        HDC hdc = ::CreateCompatibleDC(nullptr);
        // Measured in the font Paint will use, since a bold label is wider than the same text in
        // the plain font.
        HGDIOBJ old = ::SelectObject(hdc, (node->state & TVIS_BOLD) ? BoldFont() : Font());
        const int width = MeasureText(hdc, TextOf(node)).cx;
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        node->textWidth = width;
        return width + 4;
    }

    // For a change of font, which makes the stored widths wrong. The next Relayout measures the
    // visible rows again.
    void ForgetTextWidths()
    {
        for (auto& [id, node] : m_nodes)
            node->textWidth = -1;
    }

    // How far the rows reach to the right, from the content's left edge
    // when not scrolled: the right edge of the widest label shown.
    int ContentWidth(const std::vector<Node*>& rows)
    {
        int widest = 0;
        // PartsOf works from these two members, so they are set to zero for the loop and then put
        // back; label.right is thereby the width itself. Passing m_top as the row is harmless
        // because the vertical part of the result is not used.
        const int saved = m_scrollX;
        const RECT content = m_content;
        m_scrollX = 0;
        m_content.left = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            widest = std::max<int>(widest, PartsOf(rows[i], m_top).label.right);
        m_scrollX = saved;
        m_content = content;
        return widest;
    }

    // --- Layout

    void Relayout()
    {
        // Call after each change to the visible rows, their widths, the row height or the window
        // size. It renews m_content, both scroll positions and the bars, then redraws.
        const auto rows = VisibleRows();
        const int height = ItemHeight();
        // With TVS_NOHSCROLL the labels need not be measured, which spares a walk over the rows.
        const int widest = (Style() & TVS_NOHSCROLL) ? 0 : ContentWidth(rows);
        // The positions go in through the axes and are read back after Layout, so a correction
        // made there becomes the control's own state. Callers may therefore set m_top or m_scrollX
        // first and then lay out.
        m_vAxis.pos = m_top;
        m_hAxis.pos = m_scrollX;
        const int count = static_cast<int>(rows.size());
        m_content = m_bars.Layout(hwnd, m_vAxis, m_hAxis, !(Style() & TVS_NOSCROLL), !(Style() & (TVS_NOSCROLL | TVS_NOHSCROLL)),
                                  [&](const RECT& area, EmbeddedScrollBars::Axis& v, EmbeddedScrollBars::Axis& h) {
                                      v.total = count;
                                      // The page is counted from the area handed in, not from
                                      // m_content, which still holds the previous layout at this
                                      // point.
                                      v.page = std::max(1, static_cast<int>((area.bottom - area.top) / height));
                                      h.total = widest;
                                      h.page = std::max(1, static_cast<int>(area.right - area.left));
                                  });
        m_top = m_vAxis.pos;
        m_scrollX = m_hAxis.pos;
        Redraw();
    }

    // --- Notifications

    LRESULT NotifyTree(UINT code, UINT action, Node* oldNode, Node* newNode, POINT pt = {})
    {
        // Tells the owner about a change from oldNode to newNode. A null node leaves its half of
        // the structure zeroed. The owner's answer is returned; for the notices sent before a
        // change, nonzero refuses it.
        NMTREEVIEWA nm{};
        nm.action = action;
        auto fill = [&](TVITEMA& item, Node* node) {
            if (!node)
                return;
            item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
            item.hItem = HandleOf(node);
            item.state = node->state;
            item.stateMask = 0xFFFF;
            item.lParam = node->lParam;
            item.iImage = node->image;
            item.iSelectedImage = node->selectedImage;
            // The owner is not asked here: the callback marker, like any nonzero flag, is reported
            // as 1.
            item.cChildren = node->children.empty() ? (node->childrenFlag ? 1 : 0) : 1;
        };
        fill(nm.itemOld, oldNode);
        fill(nm.itemNew, newNode);
        nm.ptDrag = pt;
        return Notify(nm.hdr, code);
    }

    // --- Items

    Node* Insert(const TVINSERTSTRUCTA* insert)
    {
        if (!insert)
            return nullptr;
        // An unknown parent handle refuses the insertion, and the caller gets a null handle.
        Node* parent = IsCallbackParent(insert->hParent) ? &m_root : NodeOf(insert->hParent);
        if (!parent)
            return nullptr;
        auto node = std::make_unique<Node>();
        node->id = m_nextId++;
        node->parent = parent;
        const TVITEMA& item = insert->item;
        if (item.mask & TVIF_TEXT) {
            // The callback marker is a special pointer value and not a string, so it has to be
            // recognised before the text is copied.
            node->textCallback = item.pszText == LPSTR_TEXTCALLBACKA;
            node->text = (item.pszText && !node->textCallback) ? item.pszText : "";
        }
        if (item.mask & TVIF_IMAGE)
            node->image = item.iImage;
        if (item.mask & TVIF_SELECTEDIMAGE)
            node->selectedImage = item.iSelectedImage;
        if (item.mask & TVIF_PARAM)
            node->lParam = item.lParam;
        if (item.mask & TVIF_CHILDREN)
            node->childrenFlag = item.cChildren;
        // The selected bit is dropped since selection is held in m_caret and has to go through
        // Select.
        if (item.mask & TVIF_STATE)
            node->state = item.state & item.stateMask & ~(TVIS_SELECTED);
        if (item.mask & TVIF_INTEGRAL)
            node->integral = std::max(1, insert->itemex.iIntegral);
        // State image 1 is the empty box; an item that brings a state image of its own keeps it.
        if (m_checkImages && !(node->state & TVIS_STATEIMAGEMASK))
            node->state |= INDEXTOSTATEIMAGEMASK(1);
        Node* raw = node.get();
        auto& siblings = parent->children;
        // The end is the default: TVI_LAST, a null hInsertAfter and a handle that is no sibling
        // all append. With TVI_SORT the item goes before the first sibling that sorts after it, so
        // equal texts keep the order of their insertion. That search relies on the siblings being
        // in order already.
        auto at = siblings.end();
        if (insert->hInsertAfter == TVI_FIRST) {
            at = siblings.begin();
        } else if (insert->hInsertAfter == TVI_SORT) {
            // Items usually come in order (a sorted table, a saved tree): one
            // that sorts after the last goes to the end without a search.
            if (!siblings.empty() && CompareNoCase(TextOf(siblings.back()), raw->text) > 0)
                at = std::find_if(siblings.begin(), siblings.end(),
                                  [&](Node* other) { return CompareNoCase(TextOf(other), raw->text) > 0; });
        } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter) {
            Node* after = NodeOf(insert->hInsertAfter);
            auto it = std::find(siblings.begin(), siblings.end(), after);
            at = it == siblings.end() ? siblings.end() : it + 1;
        }
        // The raw pointer goes into the sibling list and ownership into the map. Moving the
        // unique_ptr does not move the node, so raw stays good.
        siblings.insert(at, raw);
        m_nodes[raw->id] = std::move(node);
        Relayout();
        return raw;
    }

    void ForgetSubtree(Node* node, std::vector<Node*>& gone)
    {
        // Children are collected before their parent, and the owner gets its delete notices in
        // that order. Nothing is freed here.
        for (Node* child : node->children)
            ForgetSubtree(child, gone);
        gone.push_back(node);
    }

    BOOL Delete(HTREEITEM item)
    {
        // The edited item may be among those deleted, so an open edit is cancelled first.
        EndEdit(false);
        std::vector<Node*> gone;
        if (item == TVI_ROOT || item == nullptr) {
            // The root itself is not collected, as it is a member and not an item in the map.
            for (Node* child : m_root.children)
                ForgetSubtree(child, gone);
        } else {
            Node* node = NodeOf(item);
            if (!node)
                return FALSE;
            ForgetSubtree(node, gone);
        }
        // The owner is told while the items are still linked and stored, so it can use the lParam
        // of each to free its own data.
        for (Node* node : gone)
            NotifyTree(TVN_DELETEITEMA, 0, node, nullptr);
        // Unlink the tops of the removed subtrees, then free every node.
        for (Node* node : gone) {
            // Only an item whose parent stays has to be taken out of a child list; the lists of
            // removed parents go with them. This reads parent pointers, so it must finish before
            // the first item is erased.
            if (std::find(gone.begin(), gone.end(), node->parent) == gone.end() && node->parent)
                std::erase(node->parent->children, node);
        }
        const bool caretGone = m_caret && std::find(gone.begin(), gone.end(), m_caret) != gone.end();
        for (Node* node : gone) {
            // The drop highlight, the insertion mark and the tip point at items directly, so they
            // are dropped before the item they refer to is freed.
            if (m_dropHilite == node)
                m_dropHilite = nullptr;
            if (m_insertMark == node)
                m_insertMark = nullptr;
            if (m_tipNode == node)
                HideTip();
            m_nodes.erase(node->id);
        }
        if (caretGone) {
            // Cleared before Select runs, which would otherwise treat the freed item as the old
            // selection.
            m_caret = nullptr;
            // The selection moves to a neighbour, as the system's tree does.
            const auto rows = VisibleRows();
            // The first row of the tree is taken, whichever row was deleted. When the tree is
            // empty there is no selection left and no notice of a change.
            if (!rows.empty())
                Select(rows.front(), TVGN_CARET, TVC_UNKNOWN);
        }
        Relayout();
        return TRUE;
    }

    // Expands or collapses one branch and returns FALSE if nothing changed or the owner refused.
    // byMessage marks calls made for a program or from within the control, which tell the owner
    // about the first expansion only.
    BOOL Expand(Node* node, UINT code, UINT action, bool byMessage)
    {
        if (!node)
            return FALSE;
        const bool expanded = node->state & TVIS_EXPANDED;
        // The low two bits hold the action; flags such as TVE_COLLAPSERESET lie above them.
        const UINT what = code & 3;
        bool expand = what == TVE_EXPAND || (what == TVE_TOGGLE && !expanded);
        if (what == TVE_COLLAPSE || (what == TVE_TOGGLE && expanded))
            expand = false;
        // A branch already in the wanted state ends here, but a collapse with TVE_COLLAPSERESET
        // goes on, since it also has to delete the children.
        if (expand == expanded && !(code & TVE_COLLAPSERESET))
            return FALSE;
        // An item may say it has children before any exist. The owner can then insert them when
        // TVN_ITEMEXPANDING reaches it.
        if (expand && !HasChildren(node))
            return FALSE;
        // Expanding by message a second time tells nobody (TVIS_EXPANDEDONCE).
        const bool quiet = byMessage && expand && (node->state & TVIS_EXPANDEDONCE);
        if (!quiet && NotifyTree(TVN_ITEMEXPANDINGA, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node))
            return FALSE;
        if (!NodeOf(HandleOf(node)))
            return FALSE;
        if (expand)
            node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        else
            node->state &= ~TVIS_EXPANDED;
        if (!expand && (code & TVE_COLLAPSERESET)) {
            // Copied because Delete removes each child from node->children while the loop runs.
            std::vector<Node*> children = node->children;
            for (Node* child : children)
                Delete(HandleOf(child));
            // With the mark gone, the next expansion by message is announced again and the owner
            // can refill the branch.
            node->state &= ~TVIS_EXPANDEDONCE;
        }
        // A collapsed branch hands the selection to its parent.
        if (!expand && m_caret && m_caret != node) {
            // Looks for the collapsed item among the caret's ancestors. If it is there, the caret
            // would be hidden, and the selection moves up to the item.
            for (Node* up = m_caret->parent; up; up = up->parent)
                if (up == node) {
                    Select(node, TVGN_CARET, action);
                    break;
                }
        }
        if (!quiet)
            NotifyTree(TVN_ITEMEXPANDEDA, expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, node);
        (void)action;
        Relayout();
        return TRUE;
    }

    BOOL Select(Node* node, UINT code, UINT action)
    {
        switch (code) {
        case TVGN_CARET: {
            // Selecting the current item again succeeds without a notice.
            if (node == m_caret)
                return TRUE;
            // Sent before any state changes, so a refusal has nothing to undo.
            if (NotifyTree(TVN_SELCHANGINGA, action, m_caret, node))
                return FALSE;
            Node* old = m_caret;
            if (old && NodeOf(HandleOf(old)))
                old->state &= ~TVIS_SELECTED;
            // A null node is allowed and leaves nothing selected.
            m_caret = node;
            if (node) {
                node->state |= TVIS_SELECTED;
                // The ancestors have to be expanded before EnsureVisible can find a row for the
                // item.
                for (Node* up = node->parent; up && up != &m_root; up = up->parent)
                    if (!(up->state & TVIS_EXPANDED))
                        Expand(up, TVE_EXPAND, action, true);
                EnsureVisible(node);
            }
            NotifyTree(TVN_SELCHANGEDA, action, old && NodeOf(HandleOf(old)) ? old : nullptr, node);
            Redraw();
            return TRUE;
        }
        case TVGN_DROPHILITE:
            // The old mark goes first, so one item at most is highlighted. Null clears the
            // highlight, and the owner gets no notice of either.
            if (m_dropHilite)
                m_dropHilite->state &= ~TVIS_DROPHILITED;
            m_dropHilite = node;
            if (node)
                node->state |= TVIS_DROPHILITED;
            Redraw();
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            const int row = RowOf(node);
            // An item inside a collapsed branch is refused here; unlike the caret case, its
            // ancestors are not expanded.
            if (row < 0)
                return FALSE;
            m_top = row;
            Relayout();
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

    void EnsureVisible(Node* node)
    {
        for (Node* up = node->parent; up && up != &m_root; up = up->parent)
            if (!(up->state & TVIS_EXPANDED))
                Expand(up, TVE_EXPAND, TVC_UNKNOWN, true);
        // Looked up after the expansions, which shift the rows below them. The owner can refuse an
        // expansion, and then there is no row to show.
        const int row = RowOf(node);
        if (row < 0)
            return;
        // Scrolls as little as needed. With 6 rows per page and row 0 on top, asking for row 8
        // sets the top to 8 - 6 + 1 = 3, so it becomes the last whole row.
        if (row < m_top)
            m_top = row;
        else if (row >= m_top + RowsPerPage())
            m_top = row - RowsPerPage() + 1;
        Relayout();
    }

    Node* Next(Node* node, UINT code)
    {
        // These codes need no starting item, so they are answered before the test for null.
        switch (code) {
        case TVGN_ROOT:
            return m_root.children.empty() ? nullptr : m_root.children.front();
        case TVGN_CARET:
            return m_caret;
        case TVGN_DROPHILITE:
            return m_dropHilite;
        case TVGN_FIRSTVISIBLE: {
            const auto rows = VisibleRows();
            return m_top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(m_top)] : nullptr;
        }
        case TVGN_LASTVISIBLE: {
            const auto rows = VisibleRows();
            // The last row of the expanded tree, which may well be scrolled out of view.
            return rows.empty() ? nullptr : rows.back();
        }
        default:
            break;
        }
        if (!node)
            return nullptr;
        switch (code) {
        case TVGN_CHILD:
            return node->children.empty() ? nullptr : node->children.front();
        case TVGN_PARENT:
            // m_root stays hidden from callers: a top-level item has no parent.
            return node->parent == &m_root ? nullptr : node->parent;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            // The stored place is believed only if this very item still stands there, so a hint
            // made stale by insertion, deletion or sorting costs a search and nothing worse.
            auto& siblings = node->parent->children;
            // A walk over the siblings asks for each one's next in turn: the
            // place found last is tried first, so the walk is not quadratic.
            auto it = node->place < siblings.size() && siblings[node->place] == node
                          ? siblings.begin() + static_cast<std::ptrdiff_t>(node->place)
                          : std::find(siblings.begin(), siblings.end(), node);
            if (it == siblings.end())
                return nullptr;
            const size_t index = static_cast<size_t>(it - siblings.begin());
            Node* found = nullptr;
            if (code == TVGN_NEXT && index + 1 < siblings.size()) {
                found = siblings[index + 1];
                // The hint is left on the item found, because a walk will ask about that one next.
                found->place = index + 1;
            } else if (code == TVGN_PREVIOUS && index > 0) {
                found = siblings[index - 1];
                found->place = index - 1;
            }
            return found;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            const auto rows = VisibleRows();
            auto it = std::find(rows.begin(), rows.end(), node);
            if (it == rows.end())
                return nullptr;
            if (code == TVGN_NEXTVISIBLE)
                return it + 1 == rows.end() ? nullptr : *(it + 1);
            return it == rows.begin() ? nullptr : *(it - 1);
        }
        default:
            return nullptr;
        }
    }

    BOOL GetItem(TVITEMA* item)
    {
        if (!item)
            return FALSE;
        Node* node = NodeOf(item->hItem);
        if (!node)
            return FALSE;
        if (item->mask & TVIF_TEXT) {
            const std::string text = TextOf(node);
            if (item->pszText && item->cchTextMax > 0) {
                // One byte is kept free for the terminator.
                size_t count = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
                // If the first byte cut off continues a UTF-8 character, the cut moves back to
                // where that character starts. With room for 2 bytes, "é" (C3 A9) starts with a
                // count of 1, meets A9 and ends at 0, so no half character is returned.
                while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
                    --count;
                std::memcpy(item->pszText, text.data(), count);
                item->pszText[count] = '\0';
            }
        }
        // Images and the child flag come back as stored, so callback markers are not resolved here
        // as they are for the text.
        if (item->mask & TVIF_IMAGE)
            item->iImage = node->image;
        if (item->mask & TVIF_SELECTEDIMAGE)
            item->iSelectedImage = node->selectedImage;
        if (item->mask & TVIF_PARAM)
            item->lParam = node->lParam;
        if (item->mask & TVIF_STATE)
            item->state = node->state & item->stateMask;
        if (item->mask & TVIF_CHILDREN)
            item->cChildren = node->children.empty() ? node->childrenFlag : 1;
        return TRUE;
    }

    BOOL SetItem(const TVITEMA* item)
    {
        if (!item)
            return FALSE;
        Node* node = NodeOf(item->hItem);
        if (!node)
            return FALSE;
        if (item->mask & TVIF_TEXT) {
            // A callback label drops the stored text, and a null pointer stores an empty one.
            node->textCallback = item->pszText == LPSTR_TEXTCALLBACKA;
            node->text = (item->pszText && !node->textCallback) ? item->pszText : "";
            node->textWidth = -1;
        }
        if (item->mask & TVIF_IMAGE)
            node->image = item->iImage;
        if (item->mask & TVIF_SELECTEDIMAGE)
            node->selectedImage = item->iSelectedImage;
        if (item->mask & TVIF_PARAM)
            node->lParam = item->lParam;
        if (item->mask & TVIF_CHILDREN)
            node->childrenFlag = item->cChildren;
        if (item->mask & TVIF_STATE) {
            // Bold text has another width, so the label is measured again.
            if (item->stateMask & TVIS_BOLD)
                node->textWidth = -1;
            const UINT mask = item->stateMask;
            UINT state = item->state;
            // The bit is changed directly: unlike Expand, this neither asks nor tells the owner.
            if ((mask & TVIS_EXPANDED) && ((state & TVIS_EXPANDED) != (node->state & TVIS_EXPANDED)))
                node->state = (node->state & ~TVIS_EXPANDED) | (state & TVIS_EXPANDED);
            // Selecting goes through Select with its notices. Clearing the bit by this route is
            // ignored, because no branch handles it.
            if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED) && m_caret != node)
                Select(node, TVGN_CARET, TVC_UNKNOWN);
            // Clearing the bit removes the highlight if this item has it. Otherwise the item now
            // highlighted is passed again, which leaves it as it is.
            if ((mask & TVIS_DROPHILITED))
                Select((state & TVIS_DROPHILITED) ? node : (m_dropHilite == node ? nullptr : m_dropHilite), TVGN_DROPHILITE, 0);
            // The three bits dealt with above are left out of the plain copy, which would
            // otherwise bring them out of step with m_caret and m_dropHilite.
            const UINT plain = mask & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_DROPHILITED);
            node->state = (node->state & ~plain) | (state & plain);
        }
        Relayout();
        return TRUE;
    }

    void SortChildren(Node* parent, bool recurse, PFNTVCOMPARE compare, LPARAM param)
    {
        if (!parent)
            return;
        // Stable, so items that compare equal keep their order. The owner's function gets the two
        // lParams; without one, the labels are compared regardless of case, and labels given on
        // demand are fetched for each comparison. The layout is not renewed here, so the caller
        // has to do it.
        std::stable_sort(parent->children.begin(), parent->children.end(), [&](Node* a, Node* b) {
            if (compare)
                return compare(a->lParam, b->lParam, param) < 0;
            return CompareNoCase(TextOf(a), TextOf(b)) < 0;
        });
        if (recurse)
            for (Node* child : parent->children)
                SortChildren(child, true, compare, param);
    }

    // --- Hit testing

    Node* HitTest(TVHITTESTINFO* info)
    {
        if (!info)
            return nullptr;
        const POINT pt = info->pt;
        info->flags = 0;
        info->hItem = nullptr;
        const RECT client = Client();
        // Outside the client area no item is found, but the directions are combined: a point above
        // and to the left sets both flags.
        if (pt.y < client.top)
            info->flags |= TVHT_ABOVE;
        if (pt.y >= client.bottom)
            info->flags |= TVHT_BELOW;
        if (pt.x < client.left)
            info->flags |= TVHT_TOLEFT;
        if (pt.x >= client.right)
            info->flags |= TVHT_TORIGHT;
        if (info->flags)
            return nullptr;
        const auto rows = VisibleRows();
        // With row 10 on top and rows 16 high, a point 40 pixels down falls in row 10 + 2 = 12.
        const int row = m_top + (pt.y - m_content.top) / ItemHeight();
        // A point above the content is tested apart from the row, since division towards zero
        // would count the first pixels above it as the top row.
        if (pt.y < m_content.top || row < 0 || row >= static_cast<int>(rows.size())) {
            info->flags = TVHT_NOWHERE;
            return nullptr;
        }
        Node* node = rows[static_cast<size_t>(row)];
        const RowParts parts = PartsOf(node, row);
        // The button takes 2 extra pixels on either side as a target and counts just where Paint
        // would draw it. The tests that follow run from left to right over the parts.
        if (pt.x >= parts.button.left - 2 && pt.x < parts.button.right + 2 && HasChildren(node) && (Style() & TVS_HASBUTTONS) &&
            (node->parent != &m_root || (Style() & TVS_LINESATROOT)))
            info->flags = TVHT_ONITEMBUTTON;
        else if ((m_checkImages || m_stateImages) && pt.x >= parts.state.left && pt.x < parts.state.right)
            info->flags = TVHT_ONITEMSTATEICON;
        else if (pt.x >= parts.icon.left && pt.x < parts.icon.right && m_images)
            info->flags = TVHT_ONITEMICON;
        else if (pt.x >= parts.label.left && pt.x < parts.label.right)
            info->flags = TVHT_ONITEMLABEL;
        else if (pt.x < parts.label.left)
            info->flags = TVHT_ONITEMINDENT;
        else
            info->flags = TVHT_ONITEMRIGHT;
        // The item is returned for a hit anywhere in its row, even beside the label, so callers
        // must look at the flags as well.
        info->hItem = HandleOf(node);
        return node;
    }

    // --- Checks

    void ToggleCheck(Node* node)
    {
        if (!node || !(m_checkImages || m_stateImages))
            return;
        const UINT current = (node->state & TVIS_STATEIMAGEMASK) >> 12;
        // 1 is unchecked and 2 checked. 1, 3 (partly checked) and 0 all become 2, and 2 becomes 1.
        const UINT next = current == 2 ? 1 : 2;
        node->state = (node->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
        Redraw();
    }

    // --- Label editing

    HWND BeginEdit(Node* node)
    {
        // An edit already open is ended first and its text offered to the owner.
        EndEdit(true);
        if (!node)
            return nullptr;
        // The edit is placed over the label, so the row has to be in view before its rectangle is
        // taken.
        EnsureVisible(node);
        NMTVDISPINFOA info{};
        info.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        info.item.hItem = HandleOf(node);
        // Held in a local because the notice points into this string.
        const std::string text = TextOf(node);
        info.item.pszText = const_cast<LPSTR>(text.c_str());
        info.item.lParam = node->lParam;
        info.item.state = node->state;
        // The edit exists while the owner is asked, so that it may put a
        // text of its own in it (TVM_GETEDITCONTROL), as the system's tree lets it.
        RECT label = PartsOf(node, RowOf(node)).label;
        // Room to type: 20 pixels more than the label and at least 60 in all, so a label of 30
        // gets 60 and one of 50 gets 70.
        label.right = label.left + std::max<int>(label.right - label.left + 20, 60);
        HWND edit = m_labelEdit.Open(text, label, Font());
        if (!edit)
            return nullptr;
        if (Notify(info.hdr, TVN_BEGINLABELEDITA) || !::IsWindow(hwnd) || !NodeOf(HandleOf(node))) {
            if (::IsWindow(hwnd))
                m_labelEdit.Close();
            return nullptr;
        }
        // Set after the owner has agreed, so an edit that ends during the question finds no item
        // and sends no end notice.
        m_editNode = node;
        return edit;
    }

    void EndEdit(bool accept)
    {
        // Without an open edit this does nothing, so other methods can call it freely.
        if (!m_labelEdit.Edit())
            return;
        // Taken out before the owner is told, so a nested call does not find the same item again.
        Node* node = std::exchange(m_editNode, nullptr);
        std::string text = *m_labelEdit.Close();
        if (!node || !NodeOf(HandleOf(node)))
            return;
        NMTVDISPINFOA info{};
        info.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
        info.item.hItem = HandleOf(node);
        // A null text tells the owner that the edit was cancelled.
        info.item.pszText = accept ? text.data() : nullptr;
        info.item.cchTextMax = static_cast<int>(text.size()) + 1;
        info.item.lParam = node->lParam;
        const LRESULT keep = Notify(info.hdr, TVN_ENDLABELEDITA);
        // The new text is kept if the edit was accepted and the owner answered nonzero. A callback
        // label then becomes a stored one.
        if (accept && keep && NodeOf(HandleOf(node))) {
            node->text = text;
            node->textCallback = false;
            node->textWidth = -1;
        }
        Relayout();
    }

    // --- Drag images

    HIMAGELIST CreateDragImage(Node* node)
    {
        if (!node)
            return nullptr;
        const std::string text = TextOf(node);
        HDC screen = ::GetDC(nullptr);
        HDC mem = ::CreateCompatibleDC(screen);
        ::SelectObject(mem, Font());
        int iconWidth = 0;
        int iconHeight = 0;
        if (m_images)
            ::ImageList_GetIconSize(m_images, &iconWidth, &iconHeight);
        const SIZE size = MeasureText(mem, text);
        // Icon, gap, text and margin: an icon of 16 and a text of 50 make 16 + 2 + 50 + 4 = 72.
        const int width = iconWidth + (iconWidth ? 2 : 0) + size.cx + 4;
        const int height = std::max<int>(ItemHeight(), iconHeight);
        // Made from the screen's context, because a fresh memory context would give a monochrome
        // bitmap.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        // The background gets the window colour, which ImageList_AddMasked later turns
        // transparent.
        RECT all{0, 0, width, height};
        ::FillRect(mem, &all, ::GetSysColorBrush(COLOR_WINDOW));
        if (m_images)
            ::ImageList_Draw(m_images, ImageOf(node, false), mem, 0, (height - iconHeight) / 2, ILD_TRANSPARENT);
        ::SetBkMode(mem, TRANSPARENT);
        RECT label{iconWidth + (iconWidth ? 2 : 0), 0, width, height};
        ::DrawTextA(mem, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
        // Built after the bitmap has been taken out of the memory context, as an image list cannot
        // add one that is still selected. The list is returned to the caller, and nothing here
        // keeps or destroys it.
        HIMAGELIST list = ::ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
        ::ImageList_AddMasked(list, bitmap, ::GetSysColor(COLOR_WINDOW));
        ::DeleteObject(bitmap);
        return list;
    }

    // --- Mouse and keys

    void OnButtonDown(UINT message, POINT pt)
    {
        ::SetFocus(hwnd);
        // Done before the hit test, since accepting a text can change labels and layout.
        EndEdit(true);
        TVHITTESTINFO info{};
        info.pt = pt;
        Node* node = HitTest(&info);
        // The press is remembered for OnMouseMove, which measures the drag distance from it, and
        // for OnButtonUp, which compares the item.
        m_downPoint = pt;
        m_downNode = node;
        m_downFlags = info.flags;
        m_dragStarted = false;
        // A right press captures the mouse but leaves the selection alone.
        if (message == WM_RBUTTONDOWN) {
            m_rightDown = true;
            ::SetCapture(hwnd);
            return;
        }
        // Expand buttons act on the press. m_buttonDown stays false, so the release is no click
        // and no drag can start.
        if (node && (info.flags & TVHT_ONITEMBUTTON)) {
            Expand(node, TVE_TOGGLE, TVC_BYMOUSE, false);
            return;
        }
        // Read before Select below makes the item the caret, or every click would look like a
        // second one.
        m_wasCaret = node && node == m_caret;
        const bool onItem = (info.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) || (Style() & TVS_FULLROWSELECT);
        // A press on the state image does not select the item; the box toggles on release.
        if (node && onItem && !(info.flags & TVHT_ONITEMSTATEICON))
            Select(node, TVGN_CARET, TVC_BYMOUSE);
        m_buttonDown = true;
        ::SetCapture(hwnd);
    }

    void OnButtonUp(UINT message, POINT pt)
    {
        const bool right = message == WM_RBUTTONUP;
        // A release without a matching press is ignored, such as one after an expand button or
        // after a drag has begun.
        if (right ? !m_rightDown : !m_buttonDown)
            return;
        // Cleared before the capture is released, because that sends WM_CAPTURECHANGED to this
        // window at once.
        m_buttonDown = false;
        m_rightDown = false;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        if (m_dragStarted)
            return;
        NMHDR header{};
        // A nonzero answer to the click stops the toggling and editing below; a right click ends
        // here in any case.
        const LRESULT handled = Notify(header, right ? NM_RCLICK : NM_CLICK);
        if (!::IsWindow(hwnd) || right || handled)
            return;
        // The point is tested again, and press and release must fall on the same item, so sliding
        // off a check box before letting go changes nothing.
        TVHITTESTINFO info{};
        info.pt = pt;
        Node* node = HitTest(&info);
        // The check box toggles after NM_CLICK, as the system's tree does.
        if (node && node == m_downNode && (info.flags & TVHT_ONITEMSTATEICON) && (m_downFlags & TVHT_ONITEMSTATEICON))
            ToggleCheck(node);
        else if ((Style() & TVS_EDITLABELS) && node && node == m_caret && m_wasCaret && (info.flags & TVHT_ONITEMLABEL))
            BeginEdit(node);
    }

    void OnMouseMove(POINT pt)
    {
        // m_dragStarted stays set until the next press, so one press starts one drag at most.
        if ((!m_buttonDown && !m_rightDown) || m_dragStarted || !m_downNode || (Style() & TVS_DISABLEDRAGDROP))
            return;
        // Small movements during a click are let through; the system's drag distances set the
        // limit.
        if (std::abs(pt.x - m_downPoint.x) >= ::GetSystemMetrics(SM_CXDRAG) ||
            std::abs(pt.y - m_downPoint.y) >= ::GetSystemMetrics(SM_CYDRAG)) {
            m_dragStarted = true;
            // Read before the next line clears both buttons.
            const bool right = m_rightDown;
            m_buttonDown = m_rightDown = false;
            // The mouse is free before the owner is told, so it can capture it for the drag.
            if (::GetCapture() == hwnd)
                ::ReleaseCapture();
            // The owner gets the point of the press, not the place the mouse has reached by now.
            NotifyTree(right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, 0, nullptr, m_downNode, m_downPoint);
        }
    }

    void OnKeyDown(UINT key)
    {
        NMTVKEYDOWN nm{};
        nm.wVKey = static_cast<WORD>(key);
        // The owner sees the key first, and a nonzero answer keeps the control from acting on it.
        if (Notify(nm.hdr, TVN_KEYDOWN) || !::IsWindow(hwnd))
            return;
        const auto rows = VisibleRows();
        if (rows.empty())
            return;
        // -1 when nothing is selected; the cases below then start from the first row.
        const int row = m_caret ? RowOf(m_caret) : -1;
        // Stays null for keys that expand, edit or toggle instead of moving the selection.
        Node* target = nullptr;
        switch (key) {
        case VK_UP: target = row > 0 ? rows[static_cast<size_t>(row - 1)] : rows.front(); break;
        case VK_DOWN: target = row + 1 < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row + 1)] : rows.back(); break;
        case VK_HOME: target = rows.front(); break;
        case VK_END: target = rows.back(); break;
        // A page keeps one row of overlap: with 6 rows per page, row 20 goes up to 15 or down to
        // 25, limited to the first and last rows.
        case VK_PRIOR: target = rows[static_cast<size_t>(std::max(0, row - RowsPerPage() + 1))]; break;
        case VK_NEXT:
            target = rows[static_cast<size_t>(std::min(static_cast<int>(rows.size()) - 1, std::max(0, row) + RowsPerPage() - 1))];
            break;
        case VK_LEFT:
            // Left first closes an open branch, and on a closed one moves to the parent.
            if (m_caret && (m_caret->state & TVIS_EXPANDED))
                Expand(m_caret, TVE_COLLAPSE, TVC_BYKEYBOARD, false);
            else if (m_caret && m_caret->parent != &m_root)
                target = m_caret->parent;
            break;
        case VK_RIGHT:
            // Right first opens the branch, and on an open one moves to the first child.
            if (m_caret && !(m_caret->state & TVIS_EXPANDED))
                Expand(m_caret, TVE_EXPAND, TVC_BYKEYBOARD, false);
            else if (m_caret && !m_caret->children.empty())
                target = m_caret->children.front();
            break;
        case VK_ADD:
            if (m_caret)
                Expand(m_caret, TVE_EXPAND, TVC_BYKEYBOARD, false);
            break;
        case VK_SUBTRACT:
            if (m_caret)
                Expand(m_caret, TVE_COLLAPSE, TVC_BYKEYBOARD, false);
            break;
        case VK_SPACE:
            // For the control's own check boxes only. With the owner's state images the key does
            // nothing here, though a click still toggles.
            if (m_caret && m_checkImages)
                ToggleCheck(m_caret);
            break;
        case VK_RETURN: {
            NMHDR header{};
            Notify(header, NM_RETURN);
            break;
        }
        case VK_F2:
            if ((Style() & TVS_EDITLABELS) && m_caret)
                BeginEdit(m_caret);
            break;
        default:
            break;
        }
        if (target && target != m_caret)
            Select(target, TVGN_CARET, TVC_BYKEYBOARD);
    }

    // --- Info tips (TVS_INFOTIP): the owner gives the text of the item
    // the mouse rests on (TVN_GETINFOTIP); a tracking tool tip shows it
    // below the label.

    void WatchMouse()
    {
        // One request covers hover and leave; until one of them arrives, mouse moves need not ask
        // again.
        if (m_trackingMouse)
            return;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = hwnd;
        track.dwHoverTime = HOVER_DEFAULT;
        m_trackingMouse = ::TrackMouseEvent(&track) != FALSE;
    }

    void HideTip()
    {
        // The tip window hears of it just when a tip is showing. The window handle with uId 1
        // names the tool, the same pair that Tips registers.
        if (m_tips && m_tipNode) {
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = hwnd;
            tool.uId = 1;
            ::SendMessageA(m_tips, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        }
        m_tipNode = nullptr;
    }

    HWND Tips()
    {
        // The window may have been destroyed meanwhile, by its owner for instance, so a stored
        // handle is checked before use. A new one is created on first need.
        if (m_tips && ::IsWindow(m_tips))
            return m_tips;
        m_tips = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                   hwnd, nullptr, nullptr, nullptr);
        m_ownTips = m_tips != nullptr;
        if (m_tips) {
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            // A tracking tool is shown, hidden and placed by messages from here, at the exact
            // point given, rather than by the tip window's own timing.
            tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
            tool.hwnd = hwnd;
            tool.uId = 1;
            tool.lpszText = const_cast<LPSTR>("");
            ::SendMessageA(m_tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
        return m_tips;
    }

    void OnHover(POINT pt)
    {
        // The hover request is used up once it has fired; clearing the mark lets the next mouse
        // move ask again.
        m_trackingMouse = false;
        if (!(Style() & TVS_INFOTIP) || m_buttonDown || m_rightDown)
            return;
        TVHITTESTINFO hit{};
        hit.pt = pt;
        Node* node = HitTest(&hit);
        // Tips belong to the label and the icon; resting anywhere else hides a tip that shows.
        if (!node || !(hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
            HideTip();
            return;
        }
        // The tip for this item is already up, so the owner is not asked a second time.
        if (node == m_tipNode)
            return;
        HideTip();
        const RowParts parts = PartsOf(node, RowOf(node));
        // A label cut off at the right edge offers its whole text; the owner may change it.
        std::string text(INFOTIPSIZE, '\0');
        if (parts.label.right > m_content.right) {
            const std::string label = TextOf(node);
            // Stops one short of the buffer's size, which leaves the zero at the end as
            // terminator.
            std::copy_n(label.data(), std::min(label.size(), text.size() - 1), text.data());
        }
        NMTVGETINFOTIPA tip{};
        // The owner may write into the buffer or set pszText to another string. The length read
        // below is limited by cchTextMax.
        tip.pszText = text.data();
        tip.cchTextMax = static_cast<int>(text.size());
        tip.hItem = HandleOf(node);
        tip.lParam = node->lParam;
        Notify(tip.hdr, TVN_GETINFOTIPA);
        if (!::IsWindow(hwnd) || !NodeOf(HandleOf(node)))
            return;
        const std::string shown(tip.pszText ? tip.pszText : "", tip.pszText ? strnlen(tip.pszText, static_cast<size_t>(std::max(0, tip.cchTextMax))) : 0);
        // No text means no tip, and the tip window is not created for it.
        if (shown.empty() || !Tips())
            return;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd;
        tool.uId = 1;
        tool.lpszText = const_cast<LPSTR>(shown.c_str());
        ::SendMessageA(m_tips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
        // The tip goes 2 pixels below the label; TTM_TRACKPOSITION takes screen coordinates, hence
        // the conversion that follows.
        POINT at{parts.label.left, parts.label.bottom + 2};
        ::ClientToScreen(hwnd, &at);
        ::SendMessageA(m_tips, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
        ::SendMessageA(m_tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        // Set last, once the tip is up, since HideTip takes it as the sign that there is one to
        // hide.
        m_tipNode = node;
    }

    // The system colour is fetched at each use, so while CLR_DEFAULT is set a change of the
    // system's colours shows at the next paint.
    COLORREF BackColor() const { return m_bkColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : m_bkColor; }
    COLORREF TextColor() const { return m_textColor == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : m_textColor; }

    void PaintLines(HDC hdc, Node* node, const RowParts& parts);
};

// Sends each message to the method that does the work. Item handles pass through NodeOf on the
// way, so an unknown handle arrives as null, and the methods return FALSE or null for it.
LRESULT TreeViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        bool v = false;
        bool h = false;
        EmbeddedScrollBars::TakeOverStyleBars(hwnd, v, h);
        if (Style() & TVS_CHECKBOXES)
            m_checkImages = true;
        Relayout();
        return 0;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
        // Check boxes switched on after creation: items without a state image get the empty box,
        // the same start that Insert gives to later ones.
        if (message == WM_STYLECHANGED && (Style() & TVS_CHECKBOXES) && !m_checkImages) {
            m_checkImages = true;
            for (auto& [id, node] : m_nodes)
                if (!(node->state & TVIS_STATEIMAGEMASK))
                    node->state |= INDEXTOSTATEIMAGEMASK(1);
        }
        Relayout();
        return Default(message, wParam, lParam);
    case WM_SETFONT:
        Default(message, wParam, lParam);
        // The order matters: Default takes the font, then the old widths are dropped, then
        // Relayout measures with the new one.
        ForgetTextWidths();
        Relayout();
        return 0;
    case TVM_INSERTITEMA:
        return reinterpret_cast<LRESULT>(HandleOf(Insert(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))));
    case TVM_DELETEITEM:
        return Delete(reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
        return Expand(NodeOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), TVC_UNKNOWN, true);
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect)
            return FALSE;
        HTREEITEM item = nullptr;
        // The caller passes the item's handle in the first bytes of the rectangle, which is then
        // overwritten with the answer. memcpy reads it without treating the RECT as another type.
        std::memcpy(&item, rect, sizeof item);
        Node* node = NodeOf(item);
        const int row = node ? RowOf(node) : -1;
        // A row that is merely scrolled out of view still gets a rectangle; only items in
        // collapsed branches and unknown ones fail.
        if (row < 0)
            return FALSE;
        const RowParts parts = PartsOf(node, row);
        *rect = wParam ? parts.label : parts.row;
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(m_nodes.size());
    case TVM_GETINDENT:
        return m_indent;
    case TVM_SETINDENT:
        // At least 13, so the expand button of 9 fits into the indent with 2 pixels on either
        // side.
        m_indent = std::max(static_cast<int>(wParam), kButtonSize + 4);
        Relayout();
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? m_stateImages : m_images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(lParam);
        HIMAGELIST old = nullptr;
        if (wParam == TVSIL_STATE) {
            old = std::exchange(m_stateImages, images);
            // A state image list from the owner takes the place of the drawn check boxes.
            m_checkImages = false;
        } else {
            old = std::exchange(m_images, images);
        }
        // The image size affects both the row height and the place of the labels.
        Relayout();
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(HandleOf(Next(NodeOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam))));
    case TVM_SELECTITEM:
        return Select(NodeOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), TVC_UNKNOWN);
    case TVM_GETITEMA:
        return GetItem(reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA:
        return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(BeginEdit(NodeOf(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_labelEdit.Edit());
    case TVM_ENDEDITLABELNOW:
        // wParam nonzero means cancel, so it is turned round for EndEdit.
        EndEdit(wParam == 0);
        return TRUE;
    case TVM_GETVISIBLECOUNT:
        return RowsPerPage();
    case TVM_HITTEST:
        return reinterpret_cast<LRESULT>(HandleOf(HitTest(reinterpret_cast<TVHITTESTINFO*>(lParam))));
    case TVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(CreateDragImage(NodeOf(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_SORTCHILDREN: {
        HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
        SortChildren(IsCallbackParent(item) ? &m_root : NodeOf(item), wParam != 0, nullptr, 0);
        Relayout();
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort)
            return FALSE;
        // One level is sorted and not the branches below it.
        SortChildren(IsCallbackParent(sort->hParent) ? &m_root : NodeOf(sort->hParent), false, sort->lpfnCompare,
                     sort->lParam);
        Relayout();
        return TRUE;
    }
    case TVM_ENSUREVISIBLE:
        if (Node* node = NodeOf(reinterpret_cast<HTREEITEM>(lParam))) {
            EnsureVisible(node);
            return TRUE;
        }
        return FALSE;
    case TVM_SETINSERTMARK:
        // A null or unknown handle removes the mark. The rows do not move, so a redraw is enough.
        m_insertMark = NodeOf(reinterpret_cast<HTREEITEM>(lParam));
        m_insertAfter = wParam != 0;
        Redraw();
        return TRUE;
    case TVM_SETINSERTMARKCOLOR:
        return static_cast<LRESULT>(std::exchange(m_insertMarkColor, static_cast<COLORREF>(lParam)));
    case TVM_GETINSERTMARKCOLOR:
        return static_cast<LRESULT>(m_insertMarkColor);
    case TVM_SETITEMHEIGHT: {
        // Taken first, so the caller gets the height in effect, whether set or derived.
        const int old = ItemHeight();
        // A negative height, such as -1, goes back to the one derived from font and images.
        m_itemHeight = static_cast<int>(static_cast<short>(wParam)) < 0 ? 0 : static_cast<int>(wParam);
        Relayout();
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return ItemHeight();
    case TVM_SETBKCOLOR:
        return static_cast<LRESULT>(std::exchange(m_bkColor, static_cast<COLORREF>(lParam)));
    case TVM_GETBKCOLOR:
        // -1 tells the caller that the system colour is in use.
        return static_cast<LRESULT>(m_bkColor == CLR_DEFAULT ? static_cast<COLORREF>(-1) : m_bkColor);
    case TVM_SETTEXTCOLOR:
        return static_cast<LRESULT>(std::exchange(m_textColor, static_cast<COLORREF>(lParam)));
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(m_textColor == CLR_DEFAULT ? static_cast<COLORREF>(-1) : m_textColor);
    case TVM_SETLINECOLOR:
        return static_cast<LRESULT>(std::exchange(m_lineColor, static_cast<COLORREF>(lParam)));
    case TVM_GETLINECOLOR:
        return static_cast<LRESULT>(m_lineColor);
    case TVM_GETITEMSTATE: {
        Node* node = NodeOf(reinterpret_cast<HTREEITEM>(wParam));
        return node ? (node->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_SETTOOLTIPS: {
        // Has to come before the exchange, while m_tips is still the window that shows the tip.
        HideTip();
        HWND old = m_tips;
        m_tips = reinterpret_cast<HWND>(wParam);
        m_ownTips = false;
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>((Style() & TVS_INFOTIP) ? Tips() : m_tips);
    case WM_GETDLGCODE:
        // WANTCHARS lets the typed letters for the search under WM_CHAR through in a dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnButtonUp(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        OnMouseMove(pt);
        if (Style() & TVS_INFOTIP) {
            TVHITTESTINFO hit{};
            hit.pt = pt;
            // A tip goes as soon as the mouse is over another item or none; the next one waits for
            // a new hover.
            if (HitTest(&hit) != m_tipNode)
                HideTip();
            WatchMouse();
        }
        return 0;
    }
    case WM_MOUSEHOVER:
        OnHover(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        m_trackingMouse = false;
        HideTip();
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture ends the press, so the release that follows is neither a click nor a
        // drag.
        m_buttonDown = m_rightDown = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        NMHDR header{};
        // A nonzero answer keeps the double click from expanding the item.
        if (Notify(header, NM_DBLCLK) || !::IsWindow(hwnd))
            return 0;
        TVHITTESTINFO info{};
        info.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (Node* node = HitTest(&info); node && (info.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)))
            Expand(node, TVE_TOGGLE, TVC_BYMOUSE, false);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Turning the wheel forward gives a positive delta and must scroll up: 120 becomes -3
        // rows.
        const int lines = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        m_top = std::max(0, m_top + lines);
        Relayout();
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // A line step is one row down the tree and 16 pixels across it.
        if (m_bars.ScrollFrom(wParam, lParam, m_vAxis, m_hAxis, 1, 16, m_top, m_scrollX)) {
            Relayout();
        } else if (!lParam) {
            // Sent by a program rather than a bar: the window's own bar of the message's direction.
            const UINT code = LOWORD(wParam);
            const int track = static_cast<short>(HIWORD(wParam));
            if (message == WM_VSCROLL)
                m_top = EmbeddedScrollBars::Scroll(code, track, m_vAxis, 1);
            else
                m_scrollX = EmbeddedScrollBars::Scroll(code, track, m_hAxis, 16);
            Relayout();
        }
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        // Printable ASCII without the space, which toggles a check box in OnKeyDown.
        if (wParam > 0x20 && wParam < 0x80) {
            const auto rows = VisibleRows();
            const int start = m_caret ? RowOf(m_caret) : -1;
            const char prefix[2] = {static_cast<char>(wParam), 0};
            for (size_t k = 1; k <= rows.size(); ++k) {
                // The search starts below the caret, wraps round and reaches the caret's own row
                // last. With 5 rows and the caret at 3 the order is 4, 0, 1, 2, 3, so repeating a
                // letter steps through the matches. Without a caret it starts at row 0.
                Node* node = rows[(static_cast<size_t>(start + 1) + k - 1) % rows.size()];
                if (StartsWithNoCase(TextOf(node), prefix)) {
                    Select(node, TVGN_CARET, TVC_BYKEYBOARD);
                    break;
                }
            }
        }
        return 0;
    case WM_SETFOCUS:
        FocusChanged(*this, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        FocusChanged(*this, NM_KILLFOCUS);
        return 0;
    case WM_DESTROY:
        EndEdit(false);
        // Deleting the items one by one gives the owner its TVN_DELETEITEM for each while the
        // window still exists.
        Delete(TVI_ROOT);
        if (m_ownTips && m_tips && ::IsWindow(m_tips))
            ::DestroyWindow(m_tips);
        m_tips = nullptr;
        return 0;
    case WM_NCDESTROY:
        m_boldFont.Reset();
        return Default(message, wParam, lParam);
    default:
        // A message not handled above may be the label editor's own end message; what it does not
        // claim goes to Default.
        if (m_labelEdit.HandleEndMessage(message, wParam, lParam))
            return 0;
        return Default(message, wParam, lParam);
    }
}

void TreeViewWindow::PaintLines(HDC hdc, Node* node, const RowParts& parts)
{
    if (!(Style() & TVS_HASLINES))
        return;
    const bool rootLines = (Style() & TVS_LINESATROOT) != 0;
    const COLORREF color = m_lineColor == CLR_DEFAULT ? ::GetSysColor(COLOR_GRAYTEXT) : m_lineColor;
    // Lines are dotted by setting every second pixel.
    auto dot = [&](int x, int y) { ::SetPixel(hdc, x, y, color); };
    const int midY = (parts.row.top + parts.row.bottom) / 2;
    const int centerX = (parts.button.left + parts.button.right) / 2;
    // Top-level items have lines only with TVS_LINESATROOT, as there is no column for them
    // otherwise.
    if (node->parent != &m_root || rootLines) {
        // The horizontal stub to this item and the vertical line of its siblings.
        for (int x = centerX; x < parts.button.right + 4; x += 2)
            dot(x, midY);
        auto& siblings = node->parent->children;
        const bool last = siblings.back() == node;
        const bool first = siblings.front() == node && node->parent == &m_root;
        // The vertical line stops at the middle of the last sibling's row and, for the very first
        // top-level item, begins at the middle, so it does not run past the ends of the tree.
        for (int y = first ? midY : parts.row.top; y < (last ? midY : parts.row.bottom); y += 2)
            dot(centerX, y);
    }
    // Lines of the ancestors that have siblings below.
    int x = centerX - m_indent;
    // Each step up the tree moves one indent to the left. An ancestor with later siblings gets a
    // line through this whole row to join them; a last child does not, and its column stays blank.
    for (Node* up = node->parent; up && up != &m_root; up = up->parent, x -= m_indent) {
        if (up->parent == &m_root && !rootLines)
            break;
        auto& siblings = up->parent->children;
        if (siblings.back() != up)
            for (int y = parts.row.top; y < parts.row.bottom; y += 2)
                dot(x, y);
    }
}

void TreeViewWindow::Paint(HDC hdc)
{
    PaintCustomDrawn<NMTVCUSTOMDRAW>(*this, hdc, BackColor(), m_content, [&](LRESULT mode) {
        const auto rows = VisibleRows();
        const bool focused = Focused();
        // Drawing begins at the first row in view and stops at the first that starts below the
        // content, so a row cut by the bottom edge is still drawn.
        for (int row = m_top; row < static_cast<int>(rows.size()); ++row) {
            Node* node = rows[static_cast<size_t>(row)];
            const RowParts parts = PartsOf(node, row);
            if (parts.row.top >= m_content.bottom)
                break;
            // While an item is highlighted as a drop target, the caret is not shown as selected,
            // which leaves one highlight in view.
            const bool selected = (node == m_caret && !m_dropHilite) || (node->state & TVIS_DROPHILITED);
            const bool highlight = selected && (focused || (Style() & TVS_SHOWSELALWAYS) || (node->state & TVIS_DROPHILITED));
            // A highlight takes the selection colours with the focus or on a drop target. A
            // selection kept visible without the focus by TVS_SHOWSELALWAYS takes the button
            // colours instead.
            COLORREF text = highlight ? ::GetSysColor(focused || (node->state & TVIS_DROPHILITED) ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                                      : TextColor();
            COLORREF textBack = highlight ? ::GetSysColor(focused || (node->state & TVIS_DROPHILITED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE)
                                          : BackColor();
            LRESULT itemMode = CDRF_DODEFAULT;
            NMTVCUSTOMDRAW cd{};
            if (mode & CDRF_NOTIFYITEMDRAW) {
                cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
                cd.nmcd.hdc = hdc;
                cd.nmcd.rc = parts.row;
                cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(HandleOf(node));
                cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focused && node == m_caret ? CDIS_FOCUS : 0);
                cd.nmcd.lItemlParam = node->lParam;
                cd.clrText = text;
                cd.clrTextBk = textBack;
                cd.iLevel = Level(node);
                // Whatever the owner does to the device context is undone after the notice. Its
                // changes reach the item through the two colours in the structure.
                const int itemSaved = ::SaveDC(hdc);
                itemMode = Notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
                ::RestoreDC(hdc, itemSaved);
                // The owner has drawn the row itself, so the rest is left out, the notice after
                // painting included.
                if (itemMode & CDRF_SKIPDEFAULT)
                    continue;
                text = cd.clrText;
                textBack = cd.clrTextBk;
            }
            PaintLines(hdc, node, parts);
            if ((Style() & TVS_HASBUTTONS) && HasChildren(node) && (node->parent != &m_root || (Style() & TVS_LINESATROOT))) {
                RECT box = parts.button;
                ::FillRect(hdc, &box, ::GetSysColorBrush(COLOR_WINDOW));
                ::FrameRect(hdc, &box, ::GetSysColorBrush(COLOR_GRAYTEXT));
                const int cx = (box.left + box.right) / 2;
                const int cy = (box.top + box.bottom) / 2;
                // Cut 2 pixels in from the button's sides: a button from 5 to 14 gets a bar from 7
                // to 12, centred on its middle pixel 9.
                RECT minus{box.left + 2, cy, box.right - 2, cy + 1};
                ::FillRect(hdc, &minus, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
                // The upright stroke turns the minus into a plus while the branch is closed.
                if (!(node->state & TVIS_EXPANDED)) {
                    RECT plus{cx, box.top + 2, cx + 1, box.bottom - 2};
                    ::FillRect(hdc, &plus, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
                }
            }
            // 0 means no state image. The owner's list is counted from 0, so state 1 draws its
            // first image.
            const UINT stateImage = (node->state & TVIS_STATEIMAGEMASK) >> 12;
            if (stateImage > 0) {
                if (m_checkImages) {
                    RECT box = parts.state;
                    // The third mark, partly checked, is a greyed check.
                    const UINT mark = stateImage == 2 ? DFCS_CHECKED : stateImage == 3 ? DFCS_CHECKED | DFCS_INACTIVE : 0;
                    ::DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | mark);
                } else if (m_stateImages) {
                    ::ImageList_Draw(m_stateImages, static_cast<int>(stateImage) - 1, hdc, parts.state.left, parts.state.top,
                                     ILD_TRANSPARENT);
                }
            }
            if (m_images) {
                // The caret item shows its selected image even when it is not highlighted.
                const int image = ImageOf(node, node == m_caret);
                if (image >= 0)
                    ::ImageList_Draw(m_images, image, hdc, parts.icon.left, parts.icon.top, ILD_TRANSPARENT);
            }
            RECT label = parts.label;
            if (Style() & TVS_FULLROWSELECT)
                label.right = m_content.right;
            // A row whose back colour equals the control's own needs no fill. With
            // TVS_FULLROWSELECT the fill runs to the right edge of the content.
            if (highlight || textBack != BackColor()) {
                HBRUSH brush = ::CreateSolidBrush(textBack);
                ::FillRect(hdc, &label, brush);
                ::DeleteObject(brush);
            }
            const std::string value = TextOf(node);
            HGDIOBJ oldFont = ::SelectObject(hdc, (node->state & TVIS_BOLD) ? BoldFont() : Font());
            ::SetBkMode(hdc, TRANSPARENT);
            ::SetTextColor(hdc, Enabled() ? text : ::GetSysColor(COLOR_GRAYTEXT));
            // The text keeps to the label's own rectangle, not the widened one, with the 2 pixel
            // indent that LabelWidth allowed for.
            RECT textRect = parts.label;
            textRect.left += 2;
            ::DrawTextA(hdc, value.c_str(), static_cast<int>(value.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            ::SelectObject(hdc, oldFont);
            if (focused && node == m_caret)
                ::DrawFocusRect(hdc, &label);
            if (node == m_insertMark) {
                // The mark is a bar 2 pixels high at the top of the row, or at its bottom when it
                // means after the item.
                const int y = m_insertAfter ? parts.row.bottom - 1 : parts.row.top;
                RECT mark{parts.label.left, y - 1, m_content.right, y + 1};
                HBRUSH brush = ::CreateSolidBrush(m_insertMarkColor);
                ::FillRect(hdc, &mark, brush);
                ::DeleteObject(brush);
            }
            if (itemMode & CDRF_NOTIFYPOSTPAINT) {
                // A copy goes out, with the colours as the owner left them in the first notice.
                NMTVCUSTOMDRAW post = cd;
                post.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
                Notify(post.nmcd.hdr, NM_CUSTOMDRAW);
            }
        }
    });
}

}  // namespace

void RegisterTreeViewClass()
{
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which expands items and sends NM_DBLCLK.
    RegisterControlClass(WC_TREEVIEW, &ControlProc<TreeViewWindow>, CS_DBLCLKS | CS_PARENTDC);
}

}  // namespace tidemark::controls::detail
