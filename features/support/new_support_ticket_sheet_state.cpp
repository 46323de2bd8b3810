#include "features/support/new_support_ticket_sheet_state.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/user_facing_error.h"
#include "core/state/app_state.h"
#include "core/util/white_space.h"
#include "features/support/support_attachments.h"
#include "features/support/support_ticket_rules.h"
#include "features/support/support_upload.h"
#include "shared/navigation/screen_navigator.h"

namespace vesk {

NewSupportTicketSheetState::NewSupportTicketSheetState(QObject* parent) : QObject(parent) {}

NewSupportTicketSheetState::~NewSupportTicketSheetState() = default;

AppState* NewSupportTicketSheetState::appState() const
{
    return m_services.appState(this);
}

void NewSupportTicketSheetState::setCategory(const QString& category)
{
    m_category = category.isEmpty() ? QStringLiteral("other") : category;
    Q_EMIT changed();
}

void NewSupportTicketSheetState::setSubject(const QString& subject)
{
    const QString capped = subject.left(support::kMaxSubjectLength);
    if (capped != m_subject) {
        m_subject = capped;
        Q_EMIT changed();
    }
}

void NewSupportTicketSheetState::setBody(const QString& body)
{
    const QString capped = body.left(support::kMaxBodyLength);
    if (capped != m_body) {
        m_body = capped;
        Q_EMIT changed();
    }
}

QString NewSupportTicketSheetState::subjectError() const
{
    return m_attempted && trimWhiteSpace(m_subject).size() < support::kMinTextLength
        ? QStringLiteral("Введите тему: не менее 4 символов")
        : QString();
}

QString NewSupportTicketSheetState::bodyError() const
{
    return m_attempted && trimWhiteSpace(m_body).size() < support::kMinTextLength
        ? QStringLiteral("Опишите вопрос: не менее 4 символов")
        : QString();
}

void NewSupportTicketSheetState::setAttachment(std::optional<PickedFile> attachment)
{
    m_attachment = std::move(attachment);
    Q_EMIT changed();
}

QString NewSupportTicketSheetState::attachTooltip() const
{
    return m_attachment ? QStringLiteral("Заменить вложение") : QStringLiteral("Добавить вложение");
}

QString NewSupportTicketSheetState::sendLabel() const
{
    return m_submitting ? QStringLiteral("Отправляем...") : QStringLiteral("Отправить обращение");
}

QVariantList NewSupportTicketSheetState::topics()
{
    return support::topics();
}

int NewSupportTicketSheetState::categoryIndex() const
{
    const QVariantList list = topics();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].toMap().value(QStringLiteral("value")).toString() == m_category) {
            return int(i);
        }
    }
    return -1;
}

int NewSupportTicketSheetState::subjectMaxLength()
{
    return support::kMaxSubjectLength;
}

int NewSupportTicketSheetState::bodyMaxLength()
{
    return support::kMaxBodyLength;
}

void NewSupportTicketSheetState::send()
{
    spawnScreenTask(this, nullptr, submit());
}

QCoro::Task<void> NewSupportTicketSheetState::submit()
{
    if (m_submitting) {
        co_return;
    }
    m_attempted = true;
    Q_EMIT changed();
    const QString subject = trimWhiteSpace(m_subject);
    const QString body = trimWhiteSpace(m_body);
    if (subject.size() < support::kMinTextLength || body.size() < support::kMinTextLength) {
        Q_EMIT focusRequested(subject.size() < support::kMinTextLength ? QStringLiteral("subject")
                                                                       : QStringLiteral("description"));
        co_return;
    }
    QPointer<AppState> state = appState();
    if (!state) {
        co_return;
    }
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    std::shared_ptr<AccountBoundTolvaneApi> api = state->accountApi(boundary);
    m_submitting = true;
    Q_EMIT changed();
    QPointer<NewSupportTicketSheetState> self(this);
    const MultipartFields fields{{QStringLiteral("subject"), subject},
                                 {QStringLiteral("body"), body},
                                 {QStringLiteral("category"), m_category}};
    std::exception_ptr failure;
    try {
        auto posting = postSupportMultipart(std::move(api), QStringLiteral("/support/tickets/"), fields, m_attachment,
                                            m_services.pickedFileSettings());
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        // Still submitting until the sheet is gone.
        if (state && state->isCurrentAccountBoundary(boundary)) {
            Q_EMIT closeRequested(true);
        }
        co_return;
    }
    m_submitting = false;
    Q_EMIT changed();
    showSupportSnack(m_services.host(this), userFacingError(failure, QStringLiteral("Не удалось создать обращение.")));
}

void NewSupportTicketSheetState::pickAttachment()
{
    if (!m_submitting) {
        spawnScreenTask(this, nullptr, pick());
    }
}

QCoro::Task<void> NewSupportTicketSheetState::pick()
{
    QPointer<NewSupportTicketSheetState> self(this);
    auto picking = pickSupportAttachment(QPointer<QObject>(this), m_services.host(this), &m_services.fileDialog(this));
    std::optional<PickedFile> picked = co_await std::move(picking);
    if (self && picked) {
        self->setAttachment(std::move(picked));
    }
}

} // namespace vesk
