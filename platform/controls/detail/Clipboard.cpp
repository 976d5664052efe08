#include "platform/controls/detail/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tidemark::controls::detail {

namespace {
// Without an application object (a program that made no GUI) the text is
// kept here, so cut and paste still work within the process.
std::string& LocalClipboard()
{
    static std::string text;
    return text;
}
}  // namespace

void SetClipboardText(const std::string& text)
{
    LocalClipboard() = text;
    if (auto* app = dynamic_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QClipboard* clipboard = app->clipboard())
            clipboard->setText(QString::fromStdString(text));
}

std::string GetClipboardText()
{
    if (auto* app = dynamic_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QClipboard* clipboard = app->clipboard()) {
            const QString text = clipboard->text();
            if (!text.isNull())
                return text.toStdString();
        }
    return LocalClipboard();
}

}  // namespace tidemark::controls::detail
