#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The transformation of a zoomable view: a translation and a uniform scale
// as one matrix. A viewport drives its own, or one handed to it from
// outside (which it never releases).
class MediaZoomController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QMatrix4x4 matrix READ matrix WRITE setMatrix NOTIFY matrixChanged)
    Q_PROPERTY(double scale READ scale NOTIFY matrixChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QMatrix4x4 matrix() const { return m_matrix; }
    void setMatrix(const QMatrix4x4& matrix);
    [[nodiscard]] double scale() const;
    Q_INVOKABLE void reset() { setMatrix(QMatrix4x4()); }

Q_SIGNALS:
    void matrixChanged();

private:
    QMatrix4x4 m_matrix;
};

} // namespace vesk
