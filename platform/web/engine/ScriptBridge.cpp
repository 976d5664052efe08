/*
 * Runs JavaScript in a web engine page as a blocking call and converts values between Qt, JSON and
 * COM's VARIANT and BSTR. RunFacadeScript wraps a function body with the prelude, a document token
 * and JSON arguments, and RunScript sends the text to the page and spins a nested event loop until
 * the answer, a timeout or the page's end. The reply object is then unpacked into an HRESULT plus
 * a value and token, or an error text. The page must be used from a thread whose event loop can
 * deliver the callback, since the wait depends on it.
 */
#include "platform/web/detail/ScriptBridge.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

#include "platform/web/HtmlDocument.h"
#include "platform/window/NestedLoops.h"

namespace tidemark::web::detail {
namespace {

// The page table lives in the facade's world of each document; its token
// tells documents apart, so a handle never names an element of a later page.
const char* const kPrelude = R"(
var tm = window.__tidemarkFacade;
if (!tm) {
  tm = window.__tidemarkFacade = {
    token: Math.random().toString(36).slice(2) + Date.now().toString(36),
    els: [null],
    put: function (e) {
      if (!e) return 0;
      var i = this.els.indexOf(e);
      if (i > 0) return i;
      this.els.push(e);
      return this.els.length - 1;
    },
    el: function (h) {
      var e = this.els[h];
      if (!e) throw new Error('no element ' + h);
      return e;
    },
    // In a page whose own scripts are off (an editor's), markup that comes
    // in loses its event handlers and script addresses before it is live.
    strip: function (root) {
      var all = root.querySelectorAll('*');
      for (var i = 0; i < all.length; ++i) {
        var e = all[i];
        for (var k = e.attributes.length - 1; k >= 0; --k) {
          var n = e.attributes[k].name;
          // An address is read without tabs and line breaks anywhere and
          // without controls and blanks in front, as a link is followed.
          var v = e.attributes[k].value.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, '');
          if (/^on/i.test(n) || (/^(href|xlink:href|src|data|action|formaction|background|dynsrc|lowsrc)$/i.test(n) && /^(javascript|vbscript):/i.test(v)))
            e.removeAttribute(n);
        }
      }
    },
    clean: function (html) {
      if (!window.__tidemarkInert) return html;
      var t = document.createElement('template');
      t.innerHTML = html;
      this.strip(t.content);
      return t.innerHTML;
    }
  };
}
)";

}  // namespace

// S_OK here means that the callback came with some value; whether the script itself did its work
// is for the caller to read from that value.
ScriptAnswer RunScript(QWebEnginePage* page, const QString& script)
{
    ScriptAnswer answer;
    if (!page) {
        answer.hr = RPC_E_DISCONNECTED;
        return answer;
    }
    // Shared between this call and the callback, because the callback may run after a timeout,
    // when this stack frame is gone. The shared_ptr captured by the lambda keeps the fields alive
    // until then.
    struct State {
        bool done = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    // The page can be destroyed while the loop runs; this pointer then turns null and tells a lost
    // page from a slow one.
    QPointer<QWebEnginePage> guard(page);
    QEventLoop loop;
    state->loop = &loop;
    page->runJavaScript(script, kFacadeWorld, [state](const QVariant& value) {
        state->done = true;
        state->value = value;
        if (state->loop)
            state->loop->quit();
    });
    // If the callback has already run, its quit() came before exec() and would have no effect, so
    // entering the loop now would wait for the full timeout.
    if (!state->done) {
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
        bound.start(ScriptTimeout());
        // User input waits, as during a call into another apartment: the
        // engine's and the program's queued keys and clicks alike.
        tidemark::window::DeferInputScope defer;
        // Messages still arrive meanwhile: one that ends the program waits
        // until this call has returned into its caller, whose window it
        // would otherwise free (and at the program's end the wait is cut short).
        tidemark::window::NestedLoopScope nested([&loop] { loop.quit(); });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A late callback must find no loop to quit, as this one is on the stack.
    state->loop = nullptr;
    // The wait ended without an answer: the page died, the timer fired or the nested loop was cut
    // short. The last two both report RPC_E_TIMEOUT.
    if (!state->done) {
        answer.hr = guard ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
        return answer;
    }
    answer.hr = S_OK;
    answer.value = state->value;
    return answer;
}

// The body runs as the inside of a function that sees the argument array as `a` and the page table
// as `tm`, so it must use `return` to give a value. An empty token skips the document check;
// otherwise a token from another document yields RPC_E_DISCONNECTED before the body runs.
ScriptAnswer RunFacadeScript(QWebEnginePage* page, const QString& token, const QString& body, const QJsonArray& args)
{
    const QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    // QJsonDocument holds an array or object at its top, so the token is quoted inside a
    // one-element array and taken out again in the script: ["k3"][0] gives "k3".
    const QString tokenJson = QString::fromUtf8(QJsonDocument(QJsonArray{token}).toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral("(function(){") + QString::fromLatin1(kPrelude) +
                           QStringLiteral("var expected = ") + tokenJson + QStringLiteral("[0];") +
                           QStringLiteral("if (expected && tm.token !== expected) return {gone: true};") +
                           QStringLiteral("try { var a = ") + argsJson + QStringLiteral(";") +
                           QStringLiteral("var v = (function (a, tm) {") + body + QStringLiteral("})(a, tm);") +
                           QStringLiteral("return {ok: true, token: tm.token, v: (v === undefined ? null : v)};") +
                           QStringLiteral("} catch (e) { return {ok: false, e: String(e)}; } })()");
    ScriptAnswer answer = RunScript(page, script);
    if (answer.hr != S_OK)
        return answer;
    const QVariantMap reply = answer.value.toMap();
    answer.value = QVariant();
    // An answer that is no object becomes an empty map and counts as a lost document, just like an
    // explicit `gone`.
    if (reply.value(QStringLiteral("gone")).toBool() || reply.isEmpty()) {
        answer.hr = RPC_E_DISCONNECTED;
    } else if (!reply.value(QStringLiteral("ok")).toBool()) {
        answer.hr = DISP_E_EXCEPTION;
        answer.error = reply.value(QStringLiteral("e")).toString();
    } else {
        answer.value = reply.value(QStringLiteral("v"));
        answer.token = reply.value(QStringLiteral("token")).toString();
    }
    return answer;
}

// A null BSTR is a valid empty string. The length comes from SysStringLen, so embedded NULs
// survive.
QString ToQString(BSTR text)
{
    if (!text)
        return {};
    return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

// The caller owns the result and frees it with SysFreeString, or with VariantClear once it sits in
// a VARIANT.
BSTR ToBstr(const QString& text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

// Whatever `out` held is overwritten without being released, so the caller passes a fresh or
// cleared VARIANT and clears it afterwards.
void ToVariant(const QVariant& value, VARIANT* out)
{
    if (!out)
        return;
    VariantInit(out);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out->vt = VT_BOOL;
        out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        // Script numbers may arrive as doubles, so whole ones are turned back into integers: 3.0
        // becomes VT_I4 3, while 2.5 stays VT_R8.
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<LONG>(number))) {
            out->vt = VT_I4;
            out->lVal = static_cast<LONG>(number);
        } else {
            out->vt = VT_R8;
            out->dblVal = number;
        }
        break;
    }
    case QMetaType::QString:
        out->vt = VT_BSTR;
        out->bstrVal = ToBstr(value.toString());
        break;
    // Null, lists, maps and other types have no counterpart here and become VT_NULL.
    default:
        out->vt = VT_NULL;
        break;
    }
}

// Undefined marks a value that could not be converted, as distinct from Null, which stands for
// VT_EMPTY and VT_NULL.
QJsonValue FromVariant(const VARIANT& value)
{
    VARIANT plain;
    VariantInit(&plain);
    // Follows a VT_BYREF value to what it points at and makes a copy, which VariantClear releases
    // below.
    if (FAILED(VariantCopyInd(&plain, &value)))
        return QJsonValue(QJsonValue::Undefined);
    QJsonValue result(QJsonValue::Undefined);
    switch (plain.vt) {
    case VT_BSTR:
        result = ToQString(plain.bstrVal);
        break;
    case VT_BOOL:
        result = plain.boolVal != 0;
        break;
    case VT_EMPTY:
    case VT_NULL:
        result = QJsonValue(QJsonValue::Null);
        break;
    // Other types go through a double: a VT_I2 of 7 becomes 7.0. If the conversion fails, the
    // result stays Undefined.
    default: {
        VARIANT number;
        VariantInit(&number);
        if (SUCCEEDED(VariantChangeType(&number, &plain, 0, VT_R8)))
            result = number.dblVal;
        break;
    }
    }
    VariantClear(&plain);
    return result;
}

}  // namespace tidemark::web::detail
