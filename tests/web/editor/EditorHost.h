#pragma once
// What the editor's tests on the engine share: a window standing in for the
// publishing dialog, with the placeholder the editor takes, which records
// the editor's notifications; and ways to put the caret or the selection.

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Static.h"
#include "platform/frame/FrameWnd.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HtmlText.h"

namespace editor_test {

class CNotifyFrame : public CFrameWnd {
public:
    std::vector<WPARAM> codes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class EditorHost {
public:
    explicit EditorHost(BOOL bodyOnly = FALSE);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    CNotifyFrame* frame = nullptr;
    CStatic placeholder;
    CHtmlEditor* editor = nullptr;
    bool created = false;

    CHtmlDocument& Doc() { return *editor->GetDocument(); }
    bool WaitFor(const std::function<bool()>& done);
    size_t Count(WPARAM code) const;
    // Loads the HTML and waits until its clean-up is done.
    bool Load(const std::string& html);
    std::string Body();
    // The selection: the content of the element with the id, or the caret at its start.
    bool Select(const char* id, bool caret = false);
    // The element with the id.
    CHtmlElement ById(const char* id);
};

}  // namespace editor_test
