#pragma once

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// Shrinks a control slightly while any pointer presses it.
class ActionFeedbackState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pressed READ pressed NOTIFY changed)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled WRITE setAnimationsEnabled NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    // 80 ms into the press, 130 ms out of it; 0 without animations.
    Q_PROPERTY(int duration READ duration NOTIFY changed)

public:
    static constexpr double kPressedScale = 0.93;

    using QObject::QObject;

    Q_INVOKABLE void pointerDown(int id);
    Q_INVOKABLE void pointerUp(int id);
    Q_INVOKABLE void pointerCancel(int id);

    [[nodiscard]] bool pressed() const { return !m_pressed.isEmpty(); }
    [[nodiscard]] bool animationsEnabled() const { return m_animations; }
    void setAnimationsEnabled(bool enabled);
    [[nodiscard]] double scale() const { return pressed() && m_animations ? kPressedScale : 1.0; }
    [[nodiscard]] int duration() const;

Q_SIGNALS:
    void changed();

private:
    QSet<int> m_pressed;
    bool m_animations = true;
};

} // namespace vesk
