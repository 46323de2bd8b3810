#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The widget keys of the update screens: "app-update-<part>".
namespace update_keys {
[[nodiscard]] QString key(const QString& part);
} // namespace update_keys

class UpdateKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "mandatory-overlay", "mandatory-button", "dialog-later", "card-close", …
    Q_INVOKABLE [[nodiscard]] QString key(const QString& part) const { return update_keys::key(part); }
};

} // namespace vesk
