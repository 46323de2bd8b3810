#include "shared/chrome/floating_feed_chrome.h"

namespace vesk {

void FloatingFeedChrome::scrollStarted()
{
    if (m_menuOpen) {
        m_menuOpen = false;
        Q_EMIT changed();
    }
}

void FloatingFeedChrome::scrollUpdated(double delta, double position, double minExtent)
{
    const double run = m_run.add(delta);
    bool visible = m_chromeVisible;
    if (position <= 0) {
        visible = true;
    } else if (run < kShowAfter) {
        visible = true;
    } else if (run > kHideAfter) {
        visible = false;
    }
    const bool atTop = position <= minExtent + 1;
    if (visible != m_chromeVisible || atTop != m_atTop || m_menuOpen) {
        m_chromeVisible = visible;
        m_atTop = atTop;
        m_menuOpen = false;
    }
    Q_EMIT changed();
}

void FloatingFeedChrome::toggleMenu()
{
    m_menuOpen = !m_menuOpen;
    Q_EMIT changed();
}

void FloatingFeedChrome::tapOutside()
{
    if (m_menuOpen) {
        m_menuOpen = false;
        Q_EMIT changed();
    }
}

} // namespace vesk
