#pragma once

#include "notification_presentation_ledger.h"
#include "notification_selection.h"

#include "app/root/root_parts.h"
#include "core/models/chat_thread.h"
#include "core/models/in_app_notification_item.h"
#include "core/state/app_account_boundary.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class BinaryMessenger;
class Clock;

// The root's in-app notification banner: picks what to present on each
// state update, remembers per account what was shown, shows the banner for
// one second or opens a ringing call, and opens a tapped notification.
// The root's QML shows `banner` and reports taps and closes back.
class TolvaneAppNotifications final : public QObject, public RootNotifications {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root widget owns its notification banner.")
    // The shown banner's fields ("id", "kindLabel", "title", "preview",
    // "stickerImage", "stickerEmoji", "accessibleLabel", "avatarUrl",
    // "avatarIcon", "avatarColor", "objectName"); empty when none is shown.
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)

public:
    // The root outlives this part; messenger may be null (no native calls
    // channel at all).
    TolvaneAppNotifications(RootHost& host, RootCallOverlays& callOverlays, RootLinkOpener& links, TimerSource& timers,
                            const Clock& clock, BinaryMessenger* messenger, QObject* parent = nullptr);
    ~TolvaneAppNotifications() override;

    // RootNotifications
    void presentNewNotifications() override;
    void forgetConsideredNotifications() override;
    void hideNotificationOverlay() override;
    void dispose() override;

    // Starts showNotificationOverlayOnce without waiting.
    void showNotificationOverlay(const InAppNotificationItem& notification);
    // Claims (calls excepted) and shows the banner for one second.
    [[nodiscard]] QCoro::Task<void> showNotificationOverlayOnce(InAppNotificationItem notification);
    // Opens the call overlay for a fresh call, else shows the banner.
    void showIncomingCall(const InAppNotificationItem& notification);
    // Best effort: the desktop answers "not implemented".
    [[nodiscard]] QCoro::Task<void> showNativeIncomingCallNotification(InAppNotificationItem notification);
    // Completes once the chosen destination is open (or its flow finished).
    [[nodiscard]] QCoro::Task<void> openNotificationFromBanner(InAppNotificationItem notification);
    [[nodiscard]] std::optional<ChatThread> chatForNotification(const InAppNotificationItem& notification) const;

    // The banner's tap and close (upward swipe included); a tap on a banner
    // that was replaced meanwhile does nothing.
    Q_INVOKABLE void openBanner(const QString& notificationId);
    Q_INVOKABLE void closeBanner();

    [[nodiscard]] QVariantMap banner() const;
    [[nodiscard]] const std::optional<InAppNotificationItem>& bannerNotification() const { return m_banner; }
    [[nodiscard]] bool notificationOverlayTimerPending() const { return m_notificationOverlayTimer.isPending(); }
    [[nodiscard]] NotificationPresentationLedger& notificationLedger() { return m_notificationLedger; }
    [[nodiscard]] const ConsideredNotificationIds& consideredNotificationIds() const { return m_consideredNotificationIds; }
    [[nodiscard]] bool consideredIdsSeeded() const { return m_consideredIdsSeeded; }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] static bool sessionTokenPresent(const AppState& state);
    // Signed in, root and navigator in place, same account, not locked.
    [[nodiscard]] bool canContinueOpening(const AppAccountBoundary& boundary) const;
    [[nodiscard]] QCoro::Task<void> openChatFromNotification(InAppNotificationItem notification,
                                                              AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<bool> openCallFromNotification(InAppNotificationItem notification,
                                                              AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> openOtherNotification(InAppNotificationItem notification,
                                                          AppAccountBoundary boundary);
    void pushNotificationCentre();
    void pushChatOrInbox(const std::optional<ChatThread>& chat);
    void setBanner(std::optional<InAppNotificationItem> notification);

    RootHost& m_host;
    RootCallOverlays& m_callOverlays;
    RootLinkOpener& m_links;
    TimerSource& m_timers;
    const Clock& m_clock;
    BinaryMessenger* m_messenger;

    NotificationPresentationLedger m_notificationLedger;
    std::optional<InAppNotificationItem> m_banner;
    TimerHandle m_notificationOverlayTimer;
    ConsideredNotificationIds m_consideredNotificationIds;
    bool m_consideredIdsSeeded = false;
    bool m_disposed = false;
};

} // namespace vesk
