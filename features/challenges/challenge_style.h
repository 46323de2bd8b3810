#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The four fixed colours of the challenge cards, the same in both palettes,
// and the icon and colour of each status class.
class ChallengeStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor done READ done CONSTANT)
    Q_PROPERTY(QColor attention READ attention CONSTANT)
    Q_PROPERTY(QColor reward READ reward CONSTANT)

public:
    explicit ChallengeStyle(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] static QColor accent() { return QColor(0x52, 0x62, 0xF5); }
    [[nodiscard]] static QColor done() { return QColor(0x00, 0x9D, 0x96); }
    [[nodiscard]] static QColor attention() { return QColor(0xFF, 0x4E, 0x3D); }
    [[nodiscard]] static QColor reward() { return QColor(0x39, 0x7B, 0xFF); }

    // "approved", "negative", else open.
    Q_INVOKABLE [[nodiscard]] static QColor classColor(const QString& statusClass);
    Q_INVOKABLE [[nodiscard]] static QString classIcon(const QString& statusClass);
    // "done" or the accent.
    Q_INVOKABLE [[nodiscard]] static QColor toneColor(const QString& tone);
    Q_INVOKABLE [[nodiscard]] static QString introCountText(int activeCount);
};

} // namespace vesk
