#pragma once

#include "core/json/json_value.h"
#include "core/picked_files/picked_file.h"
#include "features/support/foreground_poll.h"
#include "features/support/support_view_services.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// One ticket's conversation: a normal load at start, a silent one every 7 s
// while resumed and nothing is being sent, and whenever the application is
// resumed again; the load after a send runs even over a poll, whose late
// answer then counts for nothing (only the newest load applies). An answer
// for another ticket is a failed load; a failed silent load keeps the last
// ticket. A reply keeps what was typed meanwhile and, on failure, the text
// and the attachment.
class SupportTicketScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QString ticketId READ ticketId WRITE setTicketId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadInFlight READ loadInFlight NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool composerShown READ composerShown NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString reply READ reply WRITE setReply NOTIFY replyChanged)
    Q_PROPERTY(bool hasAttachment READ hasAttachment NOTIFY changed)
    Q_PROPERTY(QString attachmentName READ attachmentName NOTIFY changed)

public:
    static constexpr qint64 kPollMicros = 7'000'000;

    explicit SupportTicketScreenState(QObject* parent = nullptr);
    ~SupportTicketScreenState() override;

    [[nodiscard]] SupportViewServices& services() { return m_services; }
    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state) { m_services.setAppState(state); }
    [[nodiscard]] QObject* navigator() const { return m_services.navigatorObject(); }
    void setNavigator(QObject* navigator) { m_services.setNavigatorObject(navigator); }
    [[nodiscard]] QString ticketId() const { return m_ticketId; }
    void setTicketId(const QString& ticketId);

    [[nodiscard]] const JsonObject& ticket() const { return m_ticket; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QVariantMap card() const;
    [[nodiscard]] QVariantList messages() const { return m_messages; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loadInFlight() const { return m_loadInFlight; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool composerShown() const;
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] QString reply() const { return m_reply; }
    void setReply(const QString& reply);
    [[nodiscard]] bool hasAttachment() const { return m_attachment.has_value(); }
    [[nodiscard]] QString attachmentName() const { return m_attachment ? m_attachment->name() : QString(); }
    void setAttachment(std::optional<PickedFile> attachment);

    void start();
    Q_INVOKABLE void retry() { launch(false, false); }
    Q_INVOKABLE void send();
    Q_INVOKABLE void pickAttachment();
    Q_INVOKABLE void removeAttachment() { setAttachment(std::nullopt); }
    Q_INVOKABLE void openAttachment(const QString& url);
    [[nodiscard]] QCoro::Task<void> load(bool silent = false, bool afterSend = false);
    [[nodiscard]] QCoro::Task<void> sendReply();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();
    void replyChanged();

private:
    void launch(bool silent, bool afterSend);
    [[nodiscard]] QCoro::Task<void> pick();

    SupportViewServices m_services;
    QString m_ticketId;
    JsonObject m_ticket;
    QVariantList m_messages;
    bool m_hasTicket = false;
    bool m_loading = true;
    bool m_loadInFlight = false;
    bool m_sending = false;
    bool m_started = false;
    quint64 m_generation = 0;
    QString m_error;
    QString m_reply;
    std::optional<PickedFile> m_attachment;
    ForegroundPoll m_poll;
};

} // namespace vesk
