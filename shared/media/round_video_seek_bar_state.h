#pragma once

#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

// The ring seek bar's scrub: the progress shown (the drag fraction while
// scrubbing, else position ÷ duration) and the caller's actions around it.
class RoundVideoSeekBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 positionMicros READ positionMicros WRITE setPositionMicros NOTIFY changed)
    Q_PROPERTY(qint64 durationMicros READ durationMicros WRITE setDurationMicros NOTIFY changed)
    // The bar's width; fractions are measured around its centre.
    Q_PROPERTY(double side READ side WRITE setSide NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY changed)

public:
    explicit RoundVideoSeekBarState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] qint64 positionMicros() const { return m_position; }
    void setPositionMicros(qint64 micros);
    [[nodiscard]] qint64 durationMicros() const { return m_duration; }
    void setDurationMicros(qint64 micros);
    [[nodiscard]] double side() const { return m_side; }
    void setSide(double side);
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool scrubbing() const { return m_drag.has_value(); }
    [[nodiscard]] std::optional<double> dragFraction() const { return m_drag; }

    Q_INVOKABLE void start(QPointF point);
    Q_INVOKABLE void seek(QPointF point);
    Q_INVOKABLE void end();

Q_SIGNALS:
    void changed();
    void seekStarted();
    void seekTo(double fraction);
    void seekEnded();

private:
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_side = 0;
    std::optional<double> m_drag;
};

// Paints the ring's thumb for a progress and owns the ring's hit test:
// points off the ring fall through to the play button and the HUD toggle.
class SeekRingPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    explicit SeekRingPainter(QQuickItem* parent = nullptr);

    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);

    void paint(QPainter* painter) override;
    [[nodiscard]] bool contains(const QPointF& point) const override;

Q_SIGNALS:
    void progressChanged();

private:
    double m_progress = 0;
};

} // namespace vesk
