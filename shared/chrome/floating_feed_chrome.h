#pragma once

#include "shared/chrome/scroll_run.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The state of the feed's page frame: its floating toolbar hides while the
// feed scrolls down and shows again on a short scroll up or at the start;
// the centre toggle opens the feed-source menu.
class FloatingFeedChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool chromeVisible READ chromeVisible NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(bool atTop READ atTop NOTIFY changed)
    Q_PROPERTY(double scrollRun READ scrollRun NOTIFY changed)
    Q_PROPERTY(QString toggleLabel READ toggleLabel CONSTANT)

public:
    static constexpr double kHideAfter = 8;  // px down in one run
    static constexpr double kShowAfter = -4; // px up in one run

    using QObject::QObject;

    // Notifications of the body's own vertical scrollable only (the caller
    // filters depth and axis).
    Q_INVOKABLE void scrollStarted();
    Q_INVOKABLE void scrollUpdated(double delta, double position, double minExtent);
    Q_INVOKABLE void toggleMenu();
    // A tap outside the toolbar and the menu.
    Q_INVOKABLE void tapOutside();

    [[nodiscard]] bool chromeVisible() const { return m_chromeVisible; }
    [[nodiscard]] bool menuOpen() const { return m_menuOpen; }
    [[nodiscard]] bool atTop() const { return m_atTop; }
    [[nodiscard]] double scrollRun() const { return m_run.value(); }
    [[nodiscard]] QString toggleLabel() const { return QStringLiteral("Выбор ленты"); }

Q_SIGNALS:
    void changed();

private:
    bool m_chromeVisible = true;
    bool m_menuOpen = false;
    bool m_atTop = true;
    ScrollRun m_run;
};

} // namespace vesk
