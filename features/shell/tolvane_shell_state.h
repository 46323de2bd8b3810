#pragma once

#include "features/shell/floating_nav_geometry.h"
#include "features/shell/shell_sections.h"
#include "shared/chrome/scroll_run.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class AppState;

// What the shell shows instead of its sections while the state changes
// under it; None is the shell page.
enum class ShellGuard { None, Loading, SessionUnreadable, SignedOut };

// The shell's state: the selected section of five kept alive side by side,
// the visit history that Back walks, the compact flags that scrolling the
// feed or the catalog sets, and the floating navigation's geometry and
// colours. QML feeds it the window width and the palette's darkness; the
// application state, once given, feeds it the chat threads (the badge), the
// clips feed (the clips mode) and the guards, at every change notification.
class TolvaneShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("core/state/app_state.h")
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QString guard READ guardName NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QList<int> history READ history NOTIFY changed)
    Q_PROPERTY(bool clipsOverlayVisible READ clipsOverlayVisible WRITE setClipsOverlayVisible NOTIFY changed)
    Q_PROPERTY(double scrollRun READ scrollRun NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(bool clipsFeedEmpty READ clipsFeedEmpty WRITE setClipsFeedEmpty NOTIFY changed)
    Q_PROPERTY(bool paletteDark READ paletteDark WRITE setPaletteDark NOTIFY changed)
    Q_PROPERTY(bool feedScrollAttached READ feedScrollAttached WRITE setFeedScrollAttached NOTIFY changed)
    Q_PROPERTY(int chatBadge READ chatBadge WRITE setChatBadge NOTIFY changed)
    Q_PROPERTY(QString chatBadgeText READ chatBadgeText NOTIFY changed)
    Q_PROPERTY(bool desktopLayout READ desktopLayout NOTIFY changed)
    Q_PROPERTY(bool shortcutsEnabled READ shortcutsEnabled NOTIFY changed)
    Q_PROPERTY(bool onClips READ onClips NOTIFY changed)
    Q_PROPERTY(bool immersiveClips READ immersiveClips NOTIFY changed)
    Q_PROPERTY(bool navigationShown READ navigationShown NOTIFY changed)
    Q_PROPERTY(bool compactNavigation READ compactNavigation NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(bool navImmersiveStyle READ navImmersiveStyle NOTIFY changed)
    Q_PROPERTY(QColor navBarColor READ navBarColor NOTIFY changed)
    Q_PROPERTY(QColor navBorderColor READ navBorderColor NOTIFY changed)
    Q_PROPERTY(QColor badgeBorderColor READ badgeBorderColor NOTIFY changed)
    Q_PROPERTY(QColor navIconSelectedColor READ navIconSelectedColor NOTIFY changed)
    Q_PROPERTY(QColor navIconUnselectedColor READ navIconUnselectedColor NOTIFY changed)
    Q_PROPERTY(QStringList navButtonLabels READ navButtonLabels NOTIFY changed)
    Q_PROPERTY(double navHeight READ navHeight NOTIFY changed)
    Q_PROPERTY(double navWidth READ navWidth NOTIFY changed)
    Q_PROPERTY(double navX READ navX NOTIFY changed)
    Q_PROPERTY(double navBottomInset READ navBottomInset NOTIFY changed)
    Q_PROPERTY(double navPaddingHorizontal READ navPaddingHorizontal NOTIFY changed)
    Q_PROPERTY(double navPaddingVertical READ navPaddingVertical NOTIFY changed)
    Q_PROPERTY(double navButtonHeight READ navButtonHeight NOTIFY changed)
    Q_PROPERTY(double navIconSize READ navIconSize NOTIFY changed)
    Q_PROPERTY(double miniPlayerBottom READ miniPlayerBottom NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(int feedScrollMillis READ feedScrollMillis CONSTANT)

public:
    static constexpr int kHistoryLimit = 12;
    static constexpr double kCompactAfter = 12; // px down in one run
    static constexpr double kFullAfter = -8;    // px up in one run
    static constexpr int kFeedScrollMillis = 280;

    explicit TolvaneShellState(QObject* parent = nullptr);

    // A navigation button or a shortcut.
    Q_INVOKABLE void selectTab(int index);
    // Back and the clips screen's close.
    Q_INVOKABLE void returnToPreviousTab();
    // Ctrl+1 … Ctrl+5 (index 0 … 4); ignored below the desktop width.
    Q_INVOKABLE bool handleShortcut(int index);
    // Back on the shell page: false when the page may be popped (the feed),
    // otherwise the previous section comes back and true.
    Q_INVOKABLE bool handleBack();
    // A scroll update of a section's own vertical scrollable (depth 0 is
    // directly in the section); never handled, so it goes on upwards.
    Q_INVOKABLE bool onNavigationScroll(int section, int depth, bool vertical, double delta, double position,
                                        double minExtent);
    Q_INVOKABLE QString navButtonLabel(int index) const;
    Q_INVOKABLE QColor navIconColor(bool selected) const;
    // The compact flag a section keeps (false when unset).
    Q_INVOKABLE bool sectionCompact(int index) const { return m_compact.value(index, false); }

    void setChatThreads(const QList<ShellChatUnread>& threads);
    // The shell's guard "Повторить": reads the saved session again.
    Q_INVOKABLE void retrySecureSession();

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] ShellGuard guard() const;
    // "", "loading", "session-unreadable", "signed-out".
    [[nodiscard]] QString guardName() const;

    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] QList<int> history() const { return m_history; }
    [[nodiscard]] bool clipsOverlayVisible() const { return m_clipsOverlayVisible; }
    // The clips screen's overlay-visibility report.
    void setClipsOverlayVisible(bool visible);
    [[nodiscard]] double scrollRun() const { return m_run.value(); }
    [[nodiscard]] double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    [[nodiscard]] bool clipsFeedEmpty() const { return m_clipsFeedEmpty; }
    void setClipsFeedEmpty(bool empty);
    [[nodiscard]] bool paletteDark() const { return m_paletteDark; }
    void setPaletteDark(bool dark);
    [[nodiscard]] bool feedScrollAttached() const { return m_feedScrollAttached; }
    void setFeedScrollAttached(bool attached);
    [[nodiscard]] int chatBadge() const { return m_chatBadge; }
    void setChatBadge(int count);
    [[nodiscard]] QString chatBadgeText() const { return shellBadgeText(m_chatBadge); }

    [[nodiscard]] bool desktopLayout() const;
    [[nodiscard]] bool shortcutsEnabled() const { return desktopLayout(); }
    [[nodiscard]] bool onClips() const { return m_selected == kClipsSection; }
    [[nodiscard]] bool immersiveClips() const { return onClips() && !m_clipsFeedEmpty; }
    [[nodiscard]] bool navigationShown() const { return immersiveClips() ? m_clipsOverlayVisible : true; }
    [[nodiscard]] bool compactNavigation() const;
    [[nodiscard]] bool canPop() const { return m_selected == kFeedSection; }
    [[nodiscard]] bool navImmersiveStyle() const { return onClips() || m_paletteDark; }
    [[nodiscard]] QColor navBarColor() const;
    [[nodiscard]] QColor navBorderColor() const;
    [[nodiscard]] QColor badgeBorderColor() const;
    [[nodiscard]] QColor navIconSelectedColor() const { return navIconColor(true); }
    [[nodiscard]] QColor navIconUnselectedColor() const { return navIconColor(false); }
    // The buttons' accessible labels, in section order.
    [[nodiscard]] QStringList navButtonLabels() const;
    [[nodiscard]] FloatingNavGeometry navGeometry() const;
    [[nodiscard]] double navHeight() const { return navGeometry().height; }
    [[nodiscard]] double navWidth() const { return navGeometry().width; }
    [[nodiscard]] double navX() const { return navGeometry().x; }
    [[nodiscard]] double navBottomInset() const { return navGeometry().insetBottom; }
    [[nodiscard]] double navPaddingHorizontal() const { return navGeometry().paddingHorizontal; }
    [[nodiscard]] double navPaddingVertical() const { return navGeometry().paddingVertical; }
    [[nodiscard]] double navButtonHeight() const { return navGeometry().buttonHeight; }
    [[nodiscard]] double navIconSize() const { return navGeometry().iconSize; }
    [[nodiscard]] double miniPlayerBottom() const { return navGeometry().miniPlayerBottom; }
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] int feedScrollMillis() const { return kFeedScrollMillis; }

Q_SIGNALS:
    void changed();
    // Selecting the selected feed: its list goes back to its start.
    void scrollFeedToStart();

private:
    // The badge and the clips mode from the state.
    void syncFromState();

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    int m_selected = kFeedSection;
    QList<int> m_history{kFeedSection};
    bool m_clipsOverlayVisible = true;
    ScrollRun m_run;
    QHash<int, bool> m_compact;
    double m_windowWidth = 1320;
    bool m_clipsFeedEmpty = true;
    bool m_paletteDark = false;
    bool m_feedScrollAttached = false;
    int m_chatBadge = 0;
};

} // namespace vesk
