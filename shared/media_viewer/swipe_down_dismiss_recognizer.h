#pragma once

#include <QObject>
#include <QPointF>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

class Clock;

// Closes a full-screen viewer dragged down by one finger: the content
// follows the finger (offset) and fades (opacity); a lift after a long
// enough or quick enough downward drag dismisses, anything else springs
// back. It only watches pointers (its handlers hold passive grabs), so the
// child's pagers, taps and zoom keep theirs. A second finger, a cancelled
// pointer or a sideways start never dismiss; after a dismiss all input is
// ignored. Speeds use the injected monotonic clock.
class SwipeDownDismissRecognizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(double dismissDistance READ dismissDistance WRITE setDismissDistance NOTIFY dismissDistanceChanged)
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY offsetChanged)
    // True while the offset springs back to rest (the view animates that).
    Q_PROPERTY(bool settling READ settling NOTIFY settlingChanged)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY dismissedChanged)

public:
    static constexpr double kDefaultDismissDistance = 108;
    static constexpr double kRecognitionDistance = 7;
    static constexpr double kVerticalDominance = 1.12;
    static constexpr double kOffsetStep = 0.5;
    static constexpr double kFlingDistance = 24;
    static constexpr double kFlingSpeed = 760;
    static constexpr double kFadeDistance = 420;
    static constexpr double kMaximumFade = 0.44;

    explicit SwipeDownDismissRecognizer(QObject* parent = nullptr);

    // The clock stays the caller's; null restores the system clock.
    void setClock(const Clock* clock);

    Q_INVOKABLE void pointerDown(int id, QPointF position);
    Q_INVOKABLE void pointerMove(int id, QPointF position);
    Q_INVOKABLE void pointerUp(int id, QPointF position);
    Q_INVOKABLE void pointerCancel(int id);

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] double dismissDistance() const { return m_dismissDistance; }
    void setDismissDistance(double distance);
    [[nodiscard]] double offset() const { return m_offset; }
    [[nodiscard]] double opacity() const;
    [[nodiscard]] bool settling() const { return m_settling; }
    [[nodiscard]] bool dismissed() const { return m_dismissed; }

Q_SIGNALS:
    // Once, when a drag dismisses.
    void dismissRequested();
    void enabledChanged();
    void dismissDistanceChanged();
    void offsetChanged();
    void settlingChanged();
    void dismissedChanged();

private:
    void pointerGone(int id, bool lifted);
    void reset();
    void setOffset(double offset, bool settling);

    const Clock* m_clock;
    QSet<int> m_down;
    std::optional<QPointF> m_start;
    qint64 m_startMicros = 0;
    double m_offset = 0;
    double m_dismissDistance = kDefaultDismissDistance;
    bool m_enabled = true;
    bool m_vertical = false;
    bool m_settling = false;
    bool m_dismissed = false;
};

} // namespace vesk
