#pragma once
// For the web library only: runs a script in a page's own script world and
// waits, bounded, for its answer (see HtmlDocument.h for what callers see).

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/base/Com.h"

class QWebEnginePage;

namespace tidemark::web::detail {

// The script world of the facade: page scripts cannot reach it.
constexpr quint32 kFacadeWorld = 1;  // QWebEngineScript::ApplicationWorld

struct ScriptAnswer {
    HRESULT hr = E_FAIL;  // S_OK, RPC_E_TIMEOUT, RPC_E_DISCONNECTED, DISP_E_EXCEPTION
    QVariant value;
    QString token;  // the document's token (which document answered)
    QString error;
};

// Runs `body`, the text of a function of (a, tm) whose return value is the
// answer, with the arguments `a` and the facade's page table `tm`
// (tm.put(element) -> handle, tm.el(handle) -> element). With a token, a
// page that holds another document answers RPC_E_DISCONNECTED.
ScriptAnswer RunFacadeScript(QWebEnginePage* page, const QString& token, const QString& body, const QJsonArray& args);

// Runs any script in the facade's world and waits (bounded); the plain value.
ScriptAnswer RunScript(QWebEnginePage* page, const QString& script);

// The document object of the page (one reference).
IDispatch* MakeDocument(QWebEnginePage* page);

// Text at the COM edge.
QString ToQString(BSTR text);
BSTR ToBstr(const QString& text);
// A variant from a script value (string, number, Boolean, null).
void ToVariant(const QVariant& value, VARIANT* out);
// A script value from a variant (text or number); nullopt-like invalid for others.
QJsonValue FromVariant(const VARIANT& value);

}  // namespace tidemark::web::detail
