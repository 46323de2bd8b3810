#include "shared/clipboard/clipboard_access.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace vesk {

ClipboardAccess::~ClipboardAccess() = default;

void QtClipboardAccess::setSecretText(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    // Asks clipboard managers (Klipper and those that follow it) not to
    // keep the secret in their history.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

QString QtClipboardAccess::plainText() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtClipboardAccess::clear()
{
    QGuiApplication::clipboard()->setText(QString(), QClipboard::Clipboard);
}

} // namespace vesk
