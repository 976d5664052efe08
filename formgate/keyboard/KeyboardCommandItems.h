#pragma once
// The keyboard wizard's command items: screen numbers and hot keys, read from
// "KeyShortCut.ini" for the current page style or built in, plus the items
// the host adds and removes.

#include <memory>
#include <vector>

#include "formula/engine/SharedRecords.h"
#include "platform/base/CString.h"

struct KeyboardCommandItem {
    CString code;                        // what the user types ("61", "8005")
    CString name;                        // what the line shows after the code
    std::unique_ptr<ViewLinkInfo> link;  // the page it opens; items of the short-cut file only
};

class KeyboardCommandItems {
public:
    // The items of the style named in "windowstyle.ini" ("页面风格", "当前风格")
    // in "KeyShortCut.ini" of the settings folder; the built-in items when
    // that gives none.
    void Load();
    void LoadFrom(const CString& shortcutFile, const CString& styleFile);
    // The 108 built-in items, in their fixed order.
    void AddBuiltins();

    // Trims and upper-cases both texts; removes the first item equal to them
    // (without regard to case) when remove is set, else appends one unless
    // such an item exists.
    void AddOrRemove(const CString& code, const CString& name, bool remove);
    // The first item whose code and name equal the texts without regard to case.
    int Find(const CString& code, const CString& name) const;

    const std::vector<std::shared_ptr<const KeyboardCommandItem>>& Items() const { return m_items; }

private:
    // Items are shared with the matching snapshots, which may outlive a removal.
    std::vector<std::shared_ptr<const KeyboardCommandItem>> m_items;
};
