#pragma once
// For use inside the controls layer: the items, selection and drawing of a
// list box, shared by the list box control and the combo box's list.

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/WinControls.h"

namespace tidemark::controls::detail {

enum class ListKind { ListBox, ComboBox };

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;  // owner-drawn lists with variable heights
};

class ListModel {
public:
    // `control` is the list box or combo box whose styles, id and owner
    // (`notifyParent`) the list uses.
    void Configure(HWND control, ListKind kind, HWND notifyParent);
    // Owner-drawn lists with a fixed height ask their owner once.
    void MeasureFixedHeight(HFONT font);

    // Called when the user changed the selection (not for messages).
    std::function<void()> onUserSelChange;

    bool sorted() const;
    bool ownerDraw() const;
    bool ownerDrawVariable() const;
    bool hasStrings() const;
    bool multi() const;
    bool extended() const;
    HWND notifyTarget() const;

    int Add(LPARAM value);
    int Insert(int index, LPARAM value);
    int Delete(int index);
    void Reset();
    int Count() const { return static_cast<int>(items.size()); }
    int GetText(int index, char* buffer) const;
    int GetTextLength(int index) const;
    const std::string* TextOf(int index) const;
    int SetCurSel(int index);
    int SetSel(bool select, int index);
    int GetSel(int index) const;
    int SelCount() const;
    int SelItems(int max, int* out) const;
    int SelRange(bool select, int first, int last);
    // Prefix (or exact) search without regard to case, from after `start`, wrapping.
    int Find(int start, LPARAM value, bool exact) const;
    LRESULT GetData(int index) const;
    int SetData(int index, ULONG_PTR data);
    int SetTop(int index);
    int SetCount(int count);
    int HeightOf(int index) const;
    int SetHeight(int index, int height);

    RECT ItemRect(int index, const RECT& client) const;
    int ItemAt(POINT pt, const RECT& client) const;
    void EnsureVisible(int index, const RECT& client);
    int VisibleCount(const RECT& client) const;

    // The user's acts: a click (with MK_ keys), a navigation key, a typed character.
    void Click(int index, UINT keys, bool byUser);
    void Key(UINT key, const RECT& client);
    void TypeChar(UINT ch);

    void Paint(HDC hdc, const RECT& client, bool focused, bool enabled, COLORREF textColor);
    // Draws one item (also the combo box's selection field, with ODS_COMBOBOXEDIT).
    void PaintItem(HDC hdc, int index, RECT rect, UINT state, COLORREF textColor);

    std::vector<ListItem> items;
    int cur = -1;     // single selection
    int caret = 0;    // focus item
    int anchor = -1;  // extended selection
    int top = 0;
    int itemHeight = 16;
    int fontHeight = 15;
    std::vector<int> tabStops;
    int horizontalExtent = 0;
    int columnWidth = 0;

private:
    HWND m_control = nullptr;
    HWND m_notifyParent = nullptr;
    ListKind m_kind = ListKind::ListBox;

    DWORD Style() const;
    int Id() const;
    int SortedPosition(const ListItem& item) const;
    int Compare(const ListItem& a, int indexA, const ListItem& b, int indexB) const;
    void SendDelete(int index);
    void MeasureVariable(int index);
    void SelChanged();
    bool TextItems() const { return !ownerDraw() || hasStrings(); }
    UINT OwnerDrawType() const { return m_kind == ListKind::ComboBox ? ODT_COMBOBOX : ODT_LISTBOX; }
};

}  // namespace tidemark::controls::detail
