#pragma once
// What the browser tests share: a top-level frame with an HTML view in it
// that records the control's events, and bounded waits for them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame/FrameWnd.h"
#include "platform/web/HtmlView.h"

namespace web_test {

// Owns one reference of an interface for the length of a test.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* q) : p(q) {}
    ~Ref()
    {
        if (p)
            p->Release();
    }
    Ref(Ref&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            if (p)
                p->Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

template <typename T>
Ref<T> As(IUnknown* from, REFIID iid)
{
    Ref<T> to;
    if (from)
        from->QueryInterface(iid, reinterpret_cast<void**>(&to.p));
    return to;
}


void EnsureGui();

// An HTML view that writes down what it hears. `cancel` decides
// BeforeNavigate2 (the posted bytes as text).
class CRecordingView : public CHtmlView {
public:
    struct Navigation {
        std::string url;
        std::string post;
        std::string headers;
        std::string frame;
    };
    std::vector<Navigation> before;
    std::vector<std::string> documents;
    std::vector<std::string> completes;
    std::vector<std::pair<std::string, DWORD>> errors;
    std::vector<std::string> titles;
    int newWindows = 0;
    std::function<bool(const Navigation&)> cancel;
    bool cancelNewWindow = false;

    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;
    void OnNavigateComplete2(LPCSTR strURL) override { completes.emplace_back(strURL); }
    void OnDocumentComplete(LPCSTR lpszURL) override { documents.emplace_back(lpszURL); }
    void OnNavigateError(LPCSTR lpszURL, LPCSTR, DWORD dwError, BOOL*) override { errors.emplace_back(lpszURL, dwError); }
    void OnTitleChange(LPCSTR lpszText) override { titles.emplace_back(lpszText); }
    void OnNewWindow2(LPDISPATCH*, BOOL* Cancel) override
    {
        ++newWindows;
        *Cancel = cancelNewWindow ? TRUE : FALSE;
    }
};

// A frame window with the view filling its client area. The view goes with
// the frame's window.
class BrowserFrame {
public:
    BrowserFrame(int cx = 640, int cy = 480);
    ~BrowserFrame();
    CFrameWnd* frame = nullptr;
    CRecordingView* view = nullptr;

    // Runs the loop until `count` documents completed in all; false when the bound passed.
    bool WaitDocuments(size_t count);
    bool WaitFor(const std::function<bool()>& done) { return WaitForCondition(done); }
    static bool WaitForCondition(const std::function<bool()>& done);
};

}  // namespace web_test
