// Support tickets: the account's list, a new ticket, one conversation and a
// reply, each ticket with at most one attachment (its name is kept, the
// bytes are not).
#include "tools/http_server/multipart_form.h"
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"
#include "tools/sandbox/seed_support.h"

namespace vesk::sandbox {
namespace {

const QString kTicketsKey = QStringLiteral("support_tickets");
const QStringList kCategories{QStringLiteral("technical"), QStringLiteral("account"), QStringLiteral("security"),
                              QStringLiteral("content"),   QStringLiteral("payments"), QStringLiteral("vesks"),
                              QStringLiteral("messages"),  QStringLiteral("other")};
constexpr qsizetype kMaxTickets = 200;
constexpr qsizetype kMaxMessages = 500;

// The multipart fields and the attachment's file name of a form request.
struct Form {
    QMap<QByteArray, QString> fields;
    QString attachmentName;
};

Form formOf(const ApiCall& call)
{
    bool ok = false;
    const QList<server::ParsedPart> parts
        = server::parseMultipart(call.request.body, server::boundaryOf(call.request.header("content-type")), &ok);
    if (!ok) {
        throw ApiError{400, QStringLiteral("invalid_multipart")};
    }
    Form form;
    for (const server::ParsedPart& part : parts) {
        if (part.name() == "attachment") {
            if (part.body.size() > 10 * 1024 * 1024) {
                throw ApiError{413, QStringLiteral("attachment_too_large")};
            }
            form.attachmentName = QString::fromUtf8(part.filename()).trimmed();
        } else {
            form.fields.insert(part.name(), QString::fromUtf8(part.body));
        }
    }
    return form;
}

class TicketBook {
public:
    TicketBook(SandboxContext& context, const Account& account) : m_context(context), m_account(account.id)
    {
        const JsonObject& all = m_context.store.content()[kTicketsKey].toObject();
        m_tickets = all.contains(m_account) ? all[m_account].toArray()
                                             : seedSupportTickets(m_context.hosts, m_account, m_context.now());
    }

    [[nodiscard]] const JsonArray& tickets() const { return m_tickets; }
    [[nodiscard]] qsizetype indexOf(const QString& id) const
    {
        for (qsizetype i = 0; i < m_tickets.size(); ++i) {
            if (m_tickets[i][u"id"].toString() == id) {
                return i;
            }
        }
        throw ApiError{404, QStringLiteral("ticket_not_found")};
    }
    void put(qsizetype index, JsonObject ticket)
    {
        // A new ticket (index -1) comes first.
        JsonArray tickets;
        if (index < 0) {
            tickets.append(ticket);
        }
        for (qsizetype i = 0; i < m_tickets.size(); ++i) {
            tickets.append(i == index ? JsonValue(ticket) : m_tickets[i]);
        }
        m_tickets = tickets;
        save();
    }
    void save()
    {
        JsonObject content = m_context.store.content();
        JsonObject all = content[kTicketsKey].toObject();
        all.insert(m_account, m_tickets);
        content.insert(kTicketsKey, all);
        m_context.store.setContent(content);
    }

private:
    SandboxContext& m_context;
    QString m_account;
    JsonArray m_tickets;
};

JsonObject userMessage(const QString& body, const QString& attachmentName, qint64 now)
{
    JsonObject message{{QStringLiteral("is_support"), false},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("created_at"), isoUtc(now)}};
    if (!attachmentName.isEmpty()) {
        message.insert(QStringLiteral("attachment"), JsonObject{{QStringLiteral("name"), attachmentName}});
    }
    return message;
}

JsonObject withoutMessages(JsonObject ticket)
{
    ticket.remove(u"messages");
    return ticket;
}

QString requiredText(const Form& form, const QByteArray& name, qsizetype minLength, qsizetype maxLength)
{
    const QString text = form.fields.value(name).trimmed();
    if (text.size() < minLength || text.size() > maxLength) {
        throw ApiError{400, QStringLiteral("invalid_") + QString::fromLatin1(name)};
    }
    return text;
}

} // namespace

void addSupportEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/support/tickets/"), Access::Account, [&context](ApiCall& call) {
        TicketBook book(context, call.signedIn());
        JsonArray results;
        for (const JsonValue& ticket : book.tickets()) {
            results.append(withoutMessages(ticket.toObject()));
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("results"), results}});
    });

    router.add("POST", QStringLiteral("/support/tickets/"), Access::Account, [&context](ApiCall& call) {
        const Form form = formOf(call);
        const QString subject = requiredText(form, "subject", 4, 160);
        const QString body = requiredText(form, "body", 4, 8000);
        const QString category = form.fields.value("category", QStringLiteral("technical"));
        if (!kCategories.contains(category)) {
            throw ApiError{400, QStringLiteral("invalid_category")};
        }
        TicketBook book(context, call.signedIn());
        if (book.tickets().size() >= kMaxTickets) {
            throw ApiError{429, QStringLiteral("too_many_tickets")};
        }
        const qint64 now = context.now();
        const QString id = call.signedIn().id + QStringLiteral("-st-") + QString::number(now) + u'-'
            + QString::number(book.tickets().size() + 1);
        const JsonObject ticket{{QStringLiteral("id"), id},
                                {QStringLiteral("subject"), subject},
                                {QStringLiteral("category"), category},
                                {QStringLiteral("status"), QStringLiteral("waiting_support")},
                                {QStringLiteral("unread"), qint64(0)},
                                {QStringLiteral("created_at"), isoUtc(now)},
                                {QStringLiteral("messages"), JsonArray{userMessage(body, form.attachmentName, now)}}};
        book.put(-1, ticket);
        context.log.note(QStringLiteral("support ticket %1 opened by %2").arg(id, call.signedIn().email));
        return jsonResponse(201, withoutMessages(ticket));
    });

    router.add("GET", QStringLiteral("/support/tickets/*/"), Access::Account, [&context](ApiCall& call) {
        TicketBook book(context, call.signedIn());
        const qsizetype index = book.indexOf(call.params.first());
        JsonObject ticket = book.tickets()[index].toObject();
        if (ticket[u"unread"].toInt() != 0) {
            ticket.insert(QStringLiteral("unread"), qint64(0));
            book.put(index, ticket);
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("ticket"), ticket}});
    });

    router.add("POST", QStringLiteral("/support/tickets/*/"), Access::Account, [&context](ApiCall& call) {
        const Form form = formOf(call);
        const QString body = form.fields.value("body").trimmed();
        if (body.size() > 8000 || (body.isEmpty() && form.attachmentName.isEmpty())) {
            throw ApiError{400, QStringLiteral("invalid_body")};
        }
        TicketBook book(context, call.signedIn());
        const qsizetype index = book.indexOf(call.params.first());
        JsonObject ticket = book.tickets()[index].toObject();
        if (ticket[u"status"].toString() == u"closed") {
            throw ApiError{409, QStringLiteral("ticket_closed")};
        }
        JsonArray messages = ticket[u"messages"].toArray();
        if (messages.size() >= kMaxMessages) {
            throw ApiError{429, QStringLiteral("too_many_messages")};
        }
        messages.append(userMessage(body, form.attachmentName, context.now()));
        ticket.insert(QStringLiteral("messages"), messages);
        ticket.insert(QStringLiteral("status"), QStringLiteral("waiting_support"));
        book.put(index, ticket);
        return jsonResponse(201, JsonObject{{QStringLiteral("ok"), true}});
    });
}

} // namespace vesk::sandbox
