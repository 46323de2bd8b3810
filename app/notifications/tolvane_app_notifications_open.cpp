// Opening a tapped banner: the dispatch from a notification to its screen.
#include "tolvane_app_notifications.h"

#include "native_call_chat.h"

#include "app/root/screen_routes.h"
#include "core/links/tolvane_app_link.h"
#include "core/models/json_readers.h"
#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/vesks/app_state_vesks.h"
#include "features/support/support_routes.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

namespace {

QString dataText(const InAppNotificationItem& notification, QStringView key)
{
    return models::str(notification.data()[key]).trimmed();
}

bool isKind(const InAppNotificationItem& notification, QLatin1String kind)
{
    return notification.kind() == kind;
}

QCoro::Task<void> showFlow(UiHost& navigator, RouteRequest request)
{
    co_await showRoute(navigator, std::move(request));
}

} // namespace

bool TolvaneAppNotifications::canContinueOpening(const AppAccountBoundary& boundary) const
{
    const AppState& state = m_host.state();
    return !m_disposed && m_host.isMounted() && m_host.mainNavigator() != nullptr && sessionTokenPresent(state)
        && state.isCurrentAccountBoundary(boundary) && !state.appLocked();
}

void TolvaneAppNotifications::pushNotificationCentre()
{
    m_host.mainNavigator()->push(screenRoute(QStringLiteral("VeskNotificationsScreen"), QStringLiteral("Уведомления")));
}

void TolvaneAppNotifications::pushChatOrInbox(const std::optional<ChatThread>& chat)
{
    UiHost* navigator = m_host.mainNavigator();
    if (chat) {
        navigator->push(screenRoute(QStringLiteral("ChatRoomScreen"), chat->title(),
                                    {{QStringLiteral("threadId"), chat->id()}}));
    } else {
        navigator->push(screenRoute(QStringLiteral("ChatsScreen"), QStringLiteral("Чаты"),
                                    {{QStringLiteral("activeInbox"), true}}));
    }
}

QCoro::Task<void> TolvaneAppNotifications::openNotificationFromBanner(InAppNotificationItem notification)
{
    const QPointer<TolvaneAppNotifications> self(this);
    AppState& state = m_host.state();
    const AppAccountBoundary boundary = state.captureAccountBoundary();
    if (!canContinueOpening(boundary)) {
        co_return;
    }
    hideNotificationOverlay();
    co_await state.chat().markNotificationRead(notification.id());
    if (!self || !canContinueOpening(boundary)) {
        co_return;
    }
    UiHost& navigator = *m_host.mainNavigator();
    const QString token = dataText(notification, u"token");

    if (isKind(notification, QLatin1String("quorva_confirmation_request"))) {
        RouteRequest flow = screenRoute(QStringLiteral("showQuorvaApprovalRequests"), QStringLiteral("Запросы на вход"));
        co_await showFlow(navigator, std::move(flow));
        co_return;
    }
    if (isKind(notification, QLatin1String("group_invite")) && !token.isEmpty()) {
        RouteRequest flow = screenRoute(QStringLiteral("showGroupInviteFlow"), QStringLiteral("Приглашение в группу"),
                                        {{QStringLiteral("token"), token}});
        co_await showFlow(navigator, std::move(flow));
        co_return;
    }
    if (isKind(notification, QLatin1String("vesk_role_invite")) && !token.isEmpty()) {
        RouteRequest flow = screenRoute(QStringLiteral("showVeskRoleInviteFlow"), QStringLiteral("Приглашение в команду"),
                                        {{QStringLiteral("token"), token}});
        co_await showFlow(navigator, std::move(flow));
        co_return;
    }
    if (isKind(notification, QLatin1String("group_member_added")) || isKind(notification, QLatin1String("group_joined"))) {
        co_await state.chat().refreshChatInbox();
        if (!self || !canContinueOpening(boundary)) {
            co_return;
        }
        pushChatOrInbox(chatForNotification(notification));
        co_return;
    }
    if (isKind(notification, QLatin1String("vesk_role_assigned")) || isKind(notification, QLatin1String("vesk_role_accepted"))) {
        co_await state.vesks().refreshVesks();
        if (!self || !canContinueOpening(boundary)) {
            co_return;
        }
        QString veskId = dataText(notification, u"vesk_id");
        if (veskId.isEmpty()) {
            veskId = notification.objectId().trimmed();
        }
        const QList<VeskItem> vesks = state.vesks().knownVesks();
        for (const VeskItem& vesk : vesks) {
            if (!veskId.isEmpty() && vesk.id() == veskId) {
                m_host.mainNavigator()->push(screenRoute(QStringLiteral("VeskChannelScreen"), vesk.title(),
                                                         {{QStringLiteral("veskId"), vesk.id()}}));
                co_return;
            }
        }
        pushNotificationCentre();
        co_return;
    }
    if (isKind(notification, QLatin1String("support_reply")) || notification.objectType() == QLatin1String("support_ticket")) {
        QString ticketId = dataText(notification, u"ticket_id");
        if (ticketId.isEmpty()) {
            ticketId = notification.objectId().trimmed();
        }
        if (!ticketId.isEmpty()) {
            navigator.push(supportTicketRoute(ticketId));
            co_return;
        }
    }
    if (isKind(notification, QLatin1String("rights_claim_reply")) || notification.objectType() == QLatin1String("rights_claim")) {
        QString claimId = dataText(notification, u"claim_id");
        if (claimId.isEmpty()) {
            claimId = notification.objectId().trimmed();
        }
        const QString organizationId = dataText(notification, u"organization_id");
        if (!claimId.isEmpty() && !organizationId.isEmpty()) {
            QString organizationName = dataText(notification, u"organization_name");
            if (organizationName.isEmpty()) {
                organizationName = QStringLiteral("Веск");
            }
            navigator.push(screenRoute(QStringLiteral("BusinessMusicRightsScreen"), QStringLiteral("Музыкальные права"),
                                       {{QStringLiteral("organizationId"), organizationId},
                                        {QStringLiteral("organizationName"), organizationName},
                                        {QStringLiteral("allowNewClaims"), true},
                                        {QStringLiteral("initialClaimId"), claimId}}));
            co_return;
        }
    }
    if (notification.isChatCall()) {
        // True: the call step ended the opening (overlay asked for, or abandoned).
        const bool ended = co_await openCallFromNotification(notification, boundary);
        if (ended || !self || !canContinueOpening(boundary)) {
            co_return;
        }
    }
    if (!notification.isChatMessage()) {
        co_await openOtherNotification(notification, boundary);
        co_return;
    }
    co_await openChatFromNotification(notification, boundary);
}

QCoro::Task<bool> TolvaneAppNotifications::openCallFromNotification(InAppNotificationItem notification,
                                                                     AppAccountBoundary boundary)
{
    const QPointer<TolvaneAppNotifications> self(this);
    std::optional<ChatThread> chat = chatForNotification(notification);
    const QString username = notification.chatUsername();
    if (!chat && !username.isEmpty()) {
        chat = co_await m_host.state().chat().openChatByUsername(username);
        if (!self || !canContinueOpening(boundary)) {
            co_return true;
        }
    }
    if (!chat && !dataText(notification, u"thread_id").isEmpty()) {
        chat = fallbackChatForNativeCall(notification.chatThreadId(), username);
    }
    const QString callId = notification.callId().trimmed();
    if (!chat || callId.isEmpty()) {
        co_return false;
    }
    if (UiHost* navigator = m_host.isMounted() ? m_host.mainNavigator() : nullptr) {
        ChatCallOverlayRequest request;
        request.chat = *chat;
        request.callId = callId;
        request.incoming = true;
        m_callOverlays.openChatCallOverlay(*navigator, request);
    }
    // Stops here whether or not the overlay opened.
    co_return true;
}

QCoro::Task<void> TolvaneAppNotifications::openOtherNotification(InAppNotificationItem notification,
                                                                 AppAccountBoundary boundary)
{
    const QPointer<TolvaneAppNotifications> self(this);
    const auto link = TolvaneAppLink::parse(notification.deepLink().trimmed());
    if (link && (link->kind == TolvaneAppLinkKind::post || link->kind == TolvaneAppLinkKind::short_
                 || link->kind == TolvaneAppLinkKind::story)) {
        const QString url = link->canonicalUrl();
        const bool opened = co_await m_links.openTolvaneAppLink(*m_host.mainNavigator(), url, m_host.state(), false);
        if (!self || !canContinueOpening(boundary) || opened) {
            co_return;
        }
    }
    pushNotificationCentre();
}

QCoro::Task<void> TolvaneAppNotifications::openChatFromNotification(InAppNotificationItem notification,
                                                                    AppAccountBoundary boundary)
{
    const QPointer<TolvaneAppNotifications> self(this);
    std::optional<ChatThread> chat = chatForNotification(notification);
    const QString username = notification.chatUsername();
    if (!chat && !username.isEmpty()) {
        chat = co_await m_host.state().chat().openChatByUsername(username);
        if (!self || !canContinueOpening(boundary)) {
            co_return;
        }
    }
    pushChatOrInbox(chat);
}

} // namespace vesk
