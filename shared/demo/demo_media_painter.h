#pragma once

#include "shared/demo/demo_scene.h"

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// Draws the scene of a demo reference where the sprite sheet cannot be
// shown; repaints only when the reference (its theme) or the size changes.
class DemoMediaPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY referenceChanged)
    Q_PROPERTY(int panel READ panel NOTIFY referenceChanged)

public:
    explicit DemoMediaPainter(QQuickItem* parent = nullptr);

    [[nodiscard]] const QString& reference() const { return m_reference; }
    void setReference(const QString& reference);
    [[nodiscard]] int panel() const { return demoSpritePanel(m_theme); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void referenceChanged();

private:
    QString m_reference;
    DemoTheme m_theme = DemoTheme::Studio;
};

// The theme rules for QML.
class DemoMediaRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl spriteUrl READ spriteUrl CONSTANT)
    Q_PROPERTY(int panelCount READ panelCount CONSTANT)

public:
    explicit DemoMediaRules(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QUrl spriteUrl() const { return demoSpriteUrl(); }
    [[nodiscard]] int panelCount() const { return kDemoPanelCount; }
    Q_INVOKABLE [[nodiscard]] int panelOf(const QString& reference) const
    {
        return demoSpritePanel(demoThemeOf(reference));
    }
    Q_INVOKABLE [[nodiscard]] bool isDemo(const QString& reference) const;
    // True for a box the sprite can fill: both edges finite and above 0.
    Q_INVOKABLE [[nodiscard]] bool spriteFits(double width, double height) const;
};

} // namespace vesk
