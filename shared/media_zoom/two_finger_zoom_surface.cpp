#include "shared/media_zoom/two_finger_zoom_surface.h"

#include "shared/media_zoom/two_finger_zoom_recognizer.h"

#include <QTouchEvent>

namespace vesk {

TwoFingerZoomSurface::TwoFingerZoomSurface(QQuickItem* parent)
    : QQuickItem(parent)
{
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void TwoFingerZoomSurface::setRecognizer(TwoFingerZoomRecognizer* recognizer)
{
    if (m_recognizer == recognizer) {
        return;
    }
    m_recognizer = recognizer;
    Q_EMIT recognizerChanged();
}

void TwoFingerZoomSurface::touchEvent(QTouchEvent* event)
{
    // The point handlers on this item have seen the event already, so the
    // recogniser's state is that of this very event.
    if (!m_recognizer || !m_recognizer->active() || event->type() == QEvent::TouchCancel) {
        if (m_holding) {
            ungrabTouchPoints();
            setHolding(false);
        }
        event->ignore();
        return;
    }
    // The grab goes to every tracked finger in the delivered event, also to a
    // first finger the list beneath took when it went down alone.
    grabTouchPoints(m_recognizer->trackedIds());
    setHolding(true);
    event->accept();
}

void TwoFingerZoomSurface::touchUngrabEvent()
{
    setHolding(false);
}

void TwoFingerZoomSurface::setHolding(bool holding)
{
    if (m_holding == holding) {
        return;
    }
    m_holding = holding;
    // A filtering ancestor (Flickable) leaves an item that keeps its touch grab alone.
    setKeepTouchGrab(holding);
}

} // namespace vesk
