#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// Draws one of the brand's vector assets, fitted inside the item without
// cropping; with a tint, the tint replaces the artwork's colour and keeps
// its alpha (a fully transparent tint is none). Done on the CPU, so the
// software renderer draws it too.
class BrandMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY sourceChanged)

public:
    explicit BrandMarkItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    // Width over height of the artwork; 0 when it cannot be read.
    [[nodiscard]] double aspectRatio() const;

Q_SIGNALS:
    void sourceChanged();
    void tintChanged();

private:
    [[nodiscard]] QString filePath() const;

    QUrl m_source;
    QColor m_tint;
};

} // namespace vesk
