#include "features/support/support_ticket_screen_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/user_facing_error.h"
#include "core/state/app_state.h"
#include "core/util/errors.h"
#include "core/util/white_space.h"
#include "features/support/support_attachments.h"
#include "features/support/support_ticket_rules.h"
#include "features/support/support_upload.h"
#include "shared/navigation/screen_navigator.h"

namespace vesk {

SupportTicketScreenState::SupportTicketScreenState(QObject* parent) : QObject(parent) {}

SupportTicketScreenState::~SupportTicketScreenState() = default;

AppState* SupportTicketScreenState::appState() const
{
    return m_services.appState(this);
}

void SupportTicketScreenState::setTicketId(const QString& ticketId)
{
    if (m_ticketId != ticketId) {
        m_ticketId = ticketId;
        Q_EMIT changed();
    }
}

QString SupportTicketScreenState::title() const
{
    return m_hasTicket ? support::ticketSubject(m_ticket) : QStringLiteral("Обращение");
}

QVariantMap SupportTicketScreenState::card() const
{
    return support::ticketCard(m_ticket);
}

bool SupportTicketScreenState::composerShown() const
{
    return m_hasTicket && support::ticketStatus(m_ticket) != u"closed";
}

void SupportTicketScreenState::setReply(const QString& reply)
{
    if (m_reply != reply) {
        m_reply = reply;
        Q_EMIT replyChanged();
    }
}

void SupportTicketScreenState::setAttachment(std::optional<PickedFile> attachment)
{
    m_attachment = std::move(attachment);
    Q_EMIT changed();
}

void SupportTicketScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    launch(false, false);
    // No poll while a reply is on its way; the return to the foreground loads anyway.
    const auto poll = [this] {
        if (!m_sending) {
            launch(true, false);
        }
    };
    m_poll.start(this, m_services.timers(this), m_services.lifecycle(this), kPollMicros, poll,
                 [this] { launch(true, false); });
}

void SupportTicketScreenState::launch(bool silent, bool afterSend)
{
    spawnScreenTask(this, nullptr, load(silent, afterSend));
}

QCoro::Task<void> SupportTicketScreenState::load(bool silent, bool afterSend)
{
    QPointer<AppState> state = appState();
    if (!state || (m_loadInFlight && !afterSend)) {
        co_return;
    }
    const quint64 generation = ++m_generation;
    m_loadInFlight = true;
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    const std::shared_ptr<AccountBoundTolvaneApi> api = state->accountApi(boundary);
    if (!silent && m_ticket.isEmpty()) {
        m_loading = true;
        m_error.clear();
    }
    Q_EMIT changed();
    QPointer<SupportTicketScreenState> self(this);
    const QString wanted = m_ticketId;
    std::optional<JsonObject> ticket;
    std::exception_ptr failure;
    try {
        QString path;
        try {
            path = support::ticketPath(wanted);
        } catch (const ArgumentError&) {
            // "", "." and ".." name no ticket.
            throw FormatError(QStringLiteral("invalid_support_ticket"));
        }
        auto getting = api->getJson(path);
        const JsonObject answer = co_await std::move(getting);
        const JsonValue& found = answer[u"ticket"];
        if (!found.isObject() || support::ticketId(found.toObject()) != wanted) {
            throw FormatError(QStringLiteral("invalid_support_ticket"));
        }
        ticket = found.toObject();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_generation != generation) {
        co_return;
    }
    m_loadInFlight = false;
    if (!state || !state->isCurrentAccountBoundary(boundary)) {
        Q_EMIT changed();
        co_return;
    }
    if (ticket) {
        m_ticket = std::move(*ticket);
        m_hasTicket = true;
        m_messages = support::messageBubbles(m_ticket);
        m_loading = false;
        m_error.clear();
    } else if (!silent) {
        m_loading = false;
        m_error = userFacingError(failure, QStringLiteral("Не удалось открыть обращение."));
    }
    Q_EMIT changed();
}

void SupportTicketScreenState::send()
{
    spawnScreenTask(this, nullptr, sendReply());
}

QCoro::Task<void> SupportTicketScreenState::sendReply()
{
    const QString sentText = m_reply;
    const QString body = trimWhiteSpace(sentText);
    if (m_sending || (body.isEmpty() && !m_attachment)) {
        co_return;
    }
    QPointer<AppState> state = appState();
    if (!state) {
        co_return;
    }
    const std::optional<PickedFile> sentAttachment = m_attachment;
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    std::shared_ptr<AccountBoundTolvaneApi> api = state->accountApi(boundary);
    m_sending = true;
    Q_EMIT changed();
    QPointer<SupportTicketScreenState> self(this);
    std::exception_ptr failure;
    try {
        const QString path = support::ticketPath(m_ticketId);
        auto posting = postSupportMultipart(std::move(api), path, {{QStringLiteral("body"), body}}, sentAttachment,
                                            m_services.pickedFileSettings());
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !state || !state->isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    if (failure) {
        m_sending = false;
        Q_EMIT changed();
        showSupportSnack(m_services.host(this), userFacingError(failure, QStringLiteral("Не удалось отправить сообщение.")));
        co_return;
    }
    if (m_reply == sentText) {
        setReply(QString());
    }
    if (m_attachment == sentAttachment) {
        m_attachment.reset();
    }
    m_sending = false;
    Q_EMIT changed();
    launch(false, true);
}

void SupportTicketScreenState::pickAttachment()
{
    if (!m_sending) {
        spawnScreenTask(this, nullptr, pick());
    }
}

QCoro::Task<void> SupportTicketScreenState::pick()
{
    QPointer<SupportTicketScreenState> self(this);
    auto picking = pickSupportAttachment(QPointer<QObject>(this), m_services.host(this), &m_services.fileDialog(this));
    std::optional<PickedFile> picked = co_await std::move(picking);
    if (self && picked) {
        self->setAttachment(std::move(picked));
    }
}

void SupportTicketScreenState::openAttachment(const QString& url)
{
    openSupportAttachment(m_services.host(this), url, m_services.urlOpener());
}

} // namespace vesk
