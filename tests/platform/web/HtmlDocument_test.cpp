/*
 * Tests the document and element interfaces a page hands out, from reading and editing elements to
 * design mode, error codes and interfaces added by extensions. The fixture loads HTML into a real
 * browser frame, waits for the document to complete and keeps two interfaces to it, through which
 * the tests fetch elements by id. Each load replaces those interfaces, so elements fetched earlier
 * belong to a document that is gone. The last part registers an extension at program start that
 * lets table elements answer for one more interface, with its answers computed by script in the
 * page.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "platform/web/detail/Facade.h"
#include "tests/platform/web/WebTestSupport.h"

using web_test::As;
using web_test::BrowserFrame;
using web_test::Ref;

namespace {

// Takes over the string without copying it and frees it on return, on failure too. A failed call
// becomes "failed " and its code, so a comparison that does not hold shows the HRESULT.
std::string Text(HRESULT hr, BSTR value)
{
    _bstr_t owned(value, false);
    return SUCCEEDED(hr) ? std::string(static_cast<const char*>(owned)) : "failed " + std::to_string(hr);
}

// A lambda called on the spot turns the out-parameter call into an expression that fits inside
// EXPECT_EQ.
#define GET_TEXT(object, property)        \
    [&] {                                 \
        BSTR value = nullptr;             \
        HRESULT hr = (object)->property(&value); \
        return Text(hr, value);           \
    }()

// The frame is declared first and so destroyed last: the document references are released while
// the browser still exists.
class HtmlDocumentTest : public ::testing::Test {
protected:
    BrowserFrame b;
    Ref<IHTMLDocument2> doc;
    Ref<IHTMLDocument3> doc3;

    // May be called several times in a test. The count is taken before loading, so the wait is for
    // this page and not an earlier one. A failed ASSERT leaves only this function; the test itself
    // goes on.
    void Load(const char* html)
    {
        ASSERT_NE(b.view, nullptr);
        const size_t done = b.view->documents.size();
        ASSERT_TRUE(b.view->LoadFromString(html));
        ASSERT_TRUE(b.WaitDocuments(done + 1));
        Ref<IDispatch> disp(b.view->GetHtmlDocument());
        ASSERT_TRUE(disp);
        doc = As<IHTMLDocument2>(disp.p, IID_IHTMLDocument2);
        doc3 = As<IHTMLDocument3>(disp.p, IID_IHTMLDocument3);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc3);
    }
    // An unknown id also answers S_OK and gives an empty reference, so callers test the result
    // before using it. EXPECT is used because ASSERT cannot return from a function that has a
    // value.
    Ref<IHTMLElement> ById(const char* id)
    {
        Ref<IHTMLElement> element;
        EXPECT_EQ(doc3->getElementById(_bstr_t(id).GetBSTR(), &element.p), S_OK);
        return element;
    }
};

TEST_F(HtmlDocumentTest, ReadsAndChangesAnElement)
{
    Load(R"(<html><head><meta charset="utf-8"><title>报价</title></head><body>
<p id="price" class="up" data-code="600000">10.50</p>
<table id="t"><tr><td>浦发</td><td name="last">10.50</td></tr></table></body></html>)");
    EXPECT_EQ(GET_TEXT(doc, get_title), "报价");

    Ref<IHTMLElement> price = ById("price");
    ASSERT_TRUE(price);
    EXPECT_EQ(GET_TEXT(price, get_tagName), "P");
    EXPECT_EQ(GET_TEXT(price, get_className), "up");
    EXPECT_EQ(GET_TEXT(price, get_innerText), "10.50");

    EXPECT_EQ(price->put_innerText(_bstr_t("10.62 涨").GetBSTR()), S_OK);
    EXPECT_EQ(price->put_className(_bstr_t("down").GetBSTR()), S_OK);
    // Reads both changes back from the page itself; the attribute that was not touched has to
    // survive.
    EXPECT_EQ(GET_TEXT(price, get_outerHTML), R"(<p id="price" class="down" data-code="600000">10.62 涨</p>)");

    COleVariant code;
    EXPECT_EQ(price->getAttribute(_bstr_t("data-code").GetBSTR(), 0, &code), S_OK);
    EXPECT_EQ(std::string(code.ToString()), "600000");
    COleVariant missing;
    // The call succeeds for a missing attribute as well; only the variant's type tells it from an
    // empty value.
    EXPECT_EQ(price->getAttribute(_bstr_t("data-none").GetBSTR(), 0, &missing), S_OK);
    EXPECT_EQ(missing.vt, VT_NULL) << "a missing attribute";

    Ref<IHTMLStyle> style;
    ASSERT_EQ(price->get_style(&style.p), S_OK);
    EXPECT_EQ(style->put_color(COleVariant("rgb(224, 48, 32)")), S_OK);
    EXPECT_EQ(style->put_width(COleVariant(120L)), S_OK) << "numbers are pixels";
    EXPECT_EQ(GET_TEXT(style, get_cssText), "color: rgb(224, 48, 32); width: 120px;");

    // Collections: all elements by tag, items by index and by name.
    Ref<IHTMLElementCollection> all;
    ASSERT_EQ(doc->get_all(&all.p), S_OK);
    Ref<IDispatch> cellsDisp;
    // The collection comes back as a plain IDispatch and has to be asked for its own interface.
    ASSERT_EQ(all->tags(COleVariant("td"), &cellsDisp.p), S_OK);
    Ref<IHTMLElementCollection> cells = As<IHTMLElementCollection>(cellsDisp.p, IID_IHTMLElementCollection);
    ASSERT_TRUE(cells);
    LONG count = 0;
    EXPECT_EQ(cells->get_length(&count), S_OK);
    EXPECT_EQ(count, 2);
    Ref<IDispatch> first;
    ASSERT_EQ(cells->item(COleVariant(0L), COleVariant(), &first.p), S_OK);
    Ref<IHTMLElement> firstCell = As<IHTMLElement>(first.p, IID_IHTMLElement);
    ASSERT_TRUE(firstCell);
    EXPECT_EQ(GET_TEXT(firstCell, get_innerText), "浦发");
    Ref<IDispatch> named;
    // A string variant selects by name, here the cell with name="last"; a number selects by
    // position, counted from 0.
    ASSERT_EQ(cells->item(COleVariant("last"), COleVariant(), &named.p), S_OK);
    Ref<IHTMLElement> last = As<IHTMLElement>(named.p, IID_IHTMLElement);
    ASSERT_TRUE(last);
    EXPECT_EQ(GET_TEXT(last, get_innerText), "10.50");
    Ref<IDispatch> beyond;
    // Index 5 of 2 cells is no error: the call succeeds and the pointer stays null.
    EXPECT_EQ(cells->item(COleVariant(5L), COleVariant(), &beyond.p), S_OK);
    EXPECT_FALSE(beyond) << "no element past the end";

    Ref<IHTMLElement> row;
    ASSERT_EQ(firstCell->get_parentElement(&row.p), S_OK);
    ASSERT_TRUE(row);
    EXPECT_EQ(GET_TEXT(row, get_tagName), "TR");
    EXPECT_FALSE(ById("nothing")) << "an id nobody has gives no element";
}

TEST_F(HtmlDocumentTest, DesignModeAppliesBoldAndTheHtmlReadsBack)
{
    Load(R"(<html><head><meta charset="utf-8"></head><body>今日公告</body></html>)");
    EXPECT_EQ(GET_TEXT(doc, get_designMode), "Off");
    ASSERT_EQ(doc->put_designMode(_bstr_t("On").GetBSTR()), S_OK);
    EXPECT_EQ(GET_TEXT(doc, get_designMode), "On");

    VARIANT_BOOL done = VARIANT_FALSE;
    // Bold works on the selection, so the text has to be selected first.
    ASSERT_EQ(doc->execCommand(_bstr_t("SelectAll").GetBSTR(), VARIANT_FALSE, COleVariant(), &done), S_OK);
    EXPECT_TRUE(done);
    ASSERT_EQ(doc->execCommand(_bstr_t("Bold").GetBSTR(), VARIANT_FALSE, COleVariant(), &done), S_OK);
    EXPECT_TRUE(done) << "the bold command ran";
    VARIANT_BOOL bold = VARIANT_FALSE;
    EXPECT_EQ(doc->queryCommandState(_bstr_t("Bold").GetBSTR(), &bold), S_OK);
    EXPECT_TRUE(bold);

    Ref<IHTMLElement> body;
    ASSERT_EQ(doc->get_body(&body.p), S_OK);
    ASSERT_TRUE(body);
    // The body holds nothing but the text, so one pair of tags around all of it is the whole
    // result.
    EXPECT_EQ(GET_TEXT(body, get_innerHTML), "<b>今日公告</b>");
}

// Failures come back as the HRESULTs the callers check, never as a hang.
TEST_F(HtmlDocumentTest, ScriptErrorsAndReplacedDocumentsAnswerWithErrors)
{
    // The call to an undefined name throws while the page loads, and the document has to complete
    // all the same.
    Load(R"(<html><body><p id="p">x</p><script>notDefinedAnywhere();</script></body></html>)");
    Ref<IHTMLElement> p = ById("p");
    ASSERT_TRUE(p) << "a script error in the page leaves the page usable";

    Ref<IHTMLElement> root;
    ASSERT_EQ(doc3->get_documentElement(&root.p), S_OK);
    // The root element's parent is the document itself, and the DOM refuses to replace an element
    // there by throwing.
    EXPECT_EQ(root->put_outerHTML(_bstr_t("<p>no</p>").GetBSTR()), DISP_E_EXCEPTION)
        << "the page's exception comes back as an error";

    // Replaces doc and doc3, while p still refers to the first page's element.
    Load("<html><body>another page</body></html>");
    BSTR text = nullptr;
    EXPECT_EQ(p->get_innerText(&text), RPC_E_DISCONNECTED) << "the element's document is gone";
    EXPECT_EQ(text, nullptr);
}

// An interface added to the facade from outside, as the editor's tables are.
inline constexpr IID IID_ITestTable = {0x7E1D0003, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x18}};
struct ITestTable : IDispatch {
    virtual HRESULT get_rowCount(LONG* p) = 0;
};

// Holds no table data, only the link to the page and the element's handle; each call runs a script
// that finds the element again.
class TestTable final : public tidemark::web::detail::FacadeObject<ITestTable> {
public:
    TestTable(tidemark::web::detail::Link link, int handle) : FacadeObject(std::move(link)), m_handle(handle) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Refuses the element interfaces, so there is no way back from this object to
        // IHTMLElement.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITestTable)
            return Answer(ppv, static_cast<ITestTable*>(this));
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT get_rowCount(LONG* p) override
    {
        QVariant rows;
        // The handle reaches the script as a[0], and tm.el turns it into the element. A result
        // that is no number gives a count of 0, with the HRESULT telling failure apart.
        const HRESULT hr = Run(QStringLiteral("return tm.el(a[0]).rows.length;"), {m_handle}, &rows);
        *p = rows.toInt();
        return hr;
    }

private:
    int m_handle;
};

// Decides whether an element gets the added interface. The id is compared first, so requests for
// other interfaces cost no script call.
HRESULT TableExtension(const tidemark::web::detail::Link& link, int handle, REFIID riid, void** ppv)
{
    *ppv = nullptr;
    if (!(riid == IID_ITestTable))
        return E_NOINTERFACE;
    const auto tag = link->Run(QStringLiteral("return tm.el(a[0]).tagName;"), {handle});
    // HTML documents report tag names in capitals, so a table gives "TABLE", while a paragraph
    // gives "P" and is refused. A script that fails counts as a refusal too.
    if (FAILED(tag.hr) || tag.value.toString() != QStringLiteral("TABLE"))
        return E_NOINTERFACE;
    *ppv = static_cast<ITestTable*>(new TestTable(link, handle));
    return S_OK;
}

// The comma expression registers the extension as a side effect of initialising a constant, before
// main runs any test. It therefore holds for the whole test program, not just for the test below.
const bool g_tableExtension = (tidemark::web::detail::RegisterElementExtension(&TableExtension), true);

TEST_F(HtmlDocumentTest, ElementsAnswerForInterfacesAddedByExtensions)
{
    Load("<html><body><p id=p>x</p><table id=t><tr><td>1</td></tr><tr><td>2</td></tr></table></body></html>");
    Ref<IHTMLElement> table = ById("t");
    Ref<IHTMLElement> paragraph = ById("p");
    ASSERT_TRUE(table);
    ASSERT_TRUE(paragraph);
    // The request goes through the element to TableExtension, which makes a TestTable for it.
    Ref<ITestTable> rows = As<ITestTable>(table.p, IID_ITestTable);
    ASSERT_TRUE(rows) << "a table answers for the added interface";
    LONG count = 0;
    EXPECT_EQ(rows->get_rowCount(&count), S_OK);
    // Both tr elements count, though the parser puts a tbody between them and the table.
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(As<ITestTable>(paragraph.p, IID_ITestTable)) << "a paragraph does not";
    EXPECT_FALSE(As<IHTMLElement>(rows.p, IID_IHTMLElement)) << "the added object answers for itself only";
}

}  // namespace
