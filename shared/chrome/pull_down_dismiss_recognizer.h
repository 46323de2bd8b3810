#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

// Closes a sheet when its content, scrolled to the top, is pulled down by
// more than 80 px and mostly straight down. A second pointer spoils the pull.
class PullDownDismissRecognizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool atTop READ atTop NOTIFY atTopChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static constexpr double kMinimumPull = 80;
    static constexpr double kMaximumSlant = 0.6;

    using QObject::QObject;

    // From the scrollable directly inside, on every metrics change.
    Q_INVOKABLE void updateScroll(double position, double minExtent, double maxExtent, bool reversed);

    Q_INVOKABLE void pointerDown(int id, QPointF position);
    Q_INVOKABLE void pointerMove(int id, QPointF position);
    Q_INVOKABLE void pointerUp(int id, QPointF position);
    Q_INVOKABLE void pointerCancel(int id);

    [[nodiscard]] bool atTop() const { return m_atTop; }
    // Off when there is no dismiss callback.
    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void dismissRequested();
    void atTopChanged();
    void enabledChanged();

private:
    bool m_atTop = true;
    bool m_enabled = true;
    std::optional<int> m_tracked;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_last;
};

} // namespace vesk
