#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vesk {

// The icon set as QML sees it: the font glyph of an icon name, our own
// icons, and the accessibility label derived from a name. An unknown name
// draws nothing and is reported once per engine.
class TolvaneIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString shareIcon READ shareIcon CONSTANT)

public:
    explicit TolvaneIcons(QObject* parent = nullptr);
    ~TolvaneIcons() override;

    [[nodiscard]] QString fontFamily() const { return m_fontFamily; }
    [[nodiscard]] static QString shareIcon();

    // The glyph's text in the icon font; empty for our own icons, for an
    // empty name and for an unknown one (warned about once).
    Q_INVOKABLE [[nodiscard]] QString glyph(const QString& name);
    Q_INVOKABLE [[nodiscard]] QString semanticLabel(const QString& name) const;

private:
    QString m_fontFamily;
    QSet<QString> m_reported;
};

} // namespace vesk
