#include "features/support/support_screen_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/user_facing_error.h"
#include "core/state/app_state.h"
#include "features/support/support_routes.h"
#include "features/support/support_ticket_rules.h"
#include "shared/navigation/screen_navigator.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

SupportScreenState::SupportScreenState(QObject* parent) : QObject(parent) {}

SupportScreenState::~SupportScreenState() = default;

AppState* SupportScreenState::appState() const
{
    return m_services.appState(this);
}

bool SupportScreenState::canCreate() const
{
    const AppState* state = appState();
    return state && state->isAuthenticated();
}

QVariantList SupportScreenState::ticketCards() const
{
    QVariantList cards;
    cards.reserve(m_tickets.size());
    for (const JsonObject& ticket : m_tickets) {
        cards.append(support::ticketCard(ticket));
    }
    return cards;
}

void SupportScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    launch(false);
    m_poll.start(this, m_services.timers(this), m_services.lifecycle(this), kPollMicros, [this] { launch(true); },
                 [this] { launch(true); });
}

void SupportScreenState::launch(bool silent)
{
    spawnScreenTask(this, nullptr, load(silent));
}

QCoro::Task<void> SupportScreenState::load(bool silent)
{
    QPointer<AppState> state = appState();
    if (m_loadInFlight || !state) {
        co_return;
    }
    m_loadInFlight = true;
    if (!state->isAuthenticated()) {
        m_loading = false;
        m_error = QStringLiteral("Войдите в аккаунт, чтобы обратиться в поддержку.");
        m_loadInFlight = false;
        Q_EMIT changed();
        co_return;
    }
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    const std::shared_ptr<AccountBoundTolvaneApi> api = state->accountApi(boundary);
    if (!silent) {
        m_loading = true;
        m_error.clear();
        Q_EMIT changed();
    }
    QPointer<SupportScreenState> self(this);
    std::optional<JsonObject> answer;
    std::exception_ptr failure;
    try {
        auto getting = api->getJson(QStringLiteral("/support/tickets/"));
        answer = co_await std::move(getting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_loadInFlight = false;
    if (!state || !state->isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    if (answer) {
        QList<JsonObject> tickets;
        const JsonValue& results = (*answer)[u"results"];
        if (results.isArray()) {
            for (const JsonValue& ticket : results.toArray()) {
                if (ticket.isObject()) {
                    tickets.append(ticket.toObject());
                }
            }
        }
        m_tickets = std::move(tickets);
        m_loading = false;
        m_error.clear();
    } else if (silent) {
        co_return;
    } else {
        m_loading = false;
        m_error = userFacingError(failure, QStringLiteral("Не удалось загрузить обращения."));
    }
    Q_EMIT changed();
}

QCoro::Task<void> SupportScreenState::showAndReload(RouteRequest request, bool onlyWhenTrue)
{
    UiHost* host = m_services.host(this);
    if (!host) {
        co_return;
    }
    QPointer<SupportScreenState> self(this);
    auto showing = showRoute(*host, std::move(request));
    const QVariant result = co_await std::move(showing);
    if (!self || (onlyWhenTrue && result != QVariant(true))) {
        co_return;
    }
    self->launch(false);
}

void SupportScreenState::openNewTicket()
{
    if (canCreate()) {
        spawnScreenTask(this, nullptr, showAndReload(newSupportTicketRoute(), true));
    }
}

void SupportScreenState::openTicket(const QString& ticketId)
{
    spawnScreenTask(this, nullptr, showAndReload(supportTicketRoute(ticketId), false));
}

} // namespace vesk
