#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TwoFingerZoomRecognizer;

// The item the two-finger recogniser's point handlers sit on. While the
// recogniser is active it holds the exclusive grab of the fingers it tracks
// and keeps it, so a scrollable ancestor can neither scroll with them nor
// filter their moves away from the handlers; otherwise it lets every touch
// through. Mouse and pen never reach it.
class TwoFingerZoomSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::TwoFingerZoomRecognizer* recognizer READ recognizer WRITE setRecognizer NOTIFY recognizerChanged)

public:
    explicit TwoFingerZoomSurface(QQuickItem* parent = nullptr);

    [[nodiscard]] TwoFingerZoomRecognizer* recognizer() const { return m_recognizer; }
    void setRecognizer(TwoFingerZoomRecognizer* recognizer);

Q_SIGNALS:
    void recognizerChanged();

protected:
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void setHolding(bool holding);

    QPointer<TwoFingerZoomRecognizer> m_recognizer;
    bool m_holding = false;
};

} // namespace vesk
