#pragma once

#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The box an image view takes before its image is decoded, so the view can
// ask for a decode budget that fits it: the explicit width and height where
// set, else the intrinsic size kept in aspect within the available box, else
// the smallest size allowed. Its implicit size follows that rule; a negative
// value means "not given" (or "unbounded" for the available box).
class ImageDecodeLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF intrinsicSize READ intrinsicSize WRITE setIntrinsicSize NOTIFY layoutChanged)
    Q_PROPERTY(qreal explicitWidth READ explicitWidth WRITE setExplicitWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal explicitHeight READ explicitHeight WRITE setExplicitHeight NOTIFY layoutChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY layoutChanged)

public:
    explicit ImageDecodeLayout(QQuickItem* parent = nullptr);

    [[nodiscard]] QSizeF intrinsicSize() const { return m_intrinsicSize; }
    void setIntrinsicSize(QSizeF size);
    [[nodiscard]] qreal explicitWidth() const { return m_explicitWidth; }
    void setExplicitWidth(qreal width);
    [[nodiscard]] qreal explicitHeight() const { return m_explicitHeight; }
    void setExplicitHeight(qreal height);
    [[nodiscard]] qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    [[nodiscard]] qreal availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(qreal height);

    // The tallest the view gets at `width`, and the widest at `height`.
    Q_INVOKABLE [[nodiscard]] qreal maxIntrinsicHeight(qreal width) const;
    Q_INVOKABLE [[nodiscard]] qreal maxIntrinsicWidth(qreal height) const;

Q_SIGNALS:
    void layoutChanged();

private:
    void relayout();
    void change(qreal& field, qreal value);

    QSizeF m_intrinsicSize;
    qreal m_explicitWidth = -1;
    qreal m_explicitHeight = -1;
    qreal m_availableWidth = -1;
    qreal m_availableHeight = -1;
};

} // namespace vesk
