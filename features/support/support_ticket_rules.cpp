#include "features/support/support_ticket_rules.h"

#include "core/models/json_readers.h"
#include "core/util/path_segments.h"

#include <cmath>

namespace vesk::support {

namespace {

struct StatusRow {
    const char* status;
    const char16_t* text;
    QRgb color;
};

constexpr StatusRow kStatuses[] = {
    {"waiting_support", u"Ожидает ответа поддержки", 0xFFFF9500},
    {"waiting_user", u"Поддержка ждёт вашего ответа", 0xFF5262F5},
    {"resolved", u"Решено", 0xFF12B76A},
    {"closed", u"Закрыто", 0},
};

const StatusRow* rowOf(const QString& status)
{
    for (const StatusRow& row : kStatuses) {
        if (status == QLatin1String(row.status)) {
            return &row;
        }
    }
    return nullptr;
}

QString colorText(const std::optional<QColor>& color)
{
    return color ? color->name(QColor::HexArgb) : QString();
}

} // namespace

QString statusText(const QString& status)
{
    const StatusRow* row = rowOf(status);
    return row ? QString::fromUtf16(row->text) : QStringLiteral("Открыто");
}

std::optional<QColor> statusColor(const QString& status)
{
    const StatusRow* row = rowOf(status);
    if (!row) {
        return QColor::fromRgba(0xFF2F80ED);
    }
    if (row->color == 0) {
        return std::nullopt;
    }
    return QColor::fromRgba(row->color);
}

QString ticketId(const JsonObject& ticket)
{
    return models::str(ticket[u"id"]);
}

QString ticketSubject(const JsonObject& ticket)
{
    const JsonValue& subject = ticket[u"subject"];
    return subject.isNull() ? QStringLiteral("Обращение") : models::textForm(subject);
}

QString ticketStatus(const JsonObject& ticket)
{
    return models::str(ticket[u"status"]);
}

qint64 ticketUnread(const JsonObject& ticket)
{
    const JsonValue& unread = ticket[u"unread"];
    if (unread.isInt()) {
        return unread.toInt();
    }
    if (unread.isDouble()) {
        const double value = std::trunc(unread.toDouble());
        return std::isfinite(value) && std::abs(value) < 9.0e18 ? qint64(value) : 0;
    }
    return 0;
}

QVariantMap ticketCard(const JsonObject& ticket)
{
    const QString status = ticketStatus(ticket);
    const qint64 unread = ticketUnread(ticket);
    return {{QStringLiteral("id"), ticketId(ticket)},
            {QStringLiteral("subject"), ticketSubject(ticket)},
            {QStringLiteral("statusText"), statusText(status)},
            {QStringLiteral("statusColor"), colorText(statusColor(status))},
            {QStringLiteral("unread"), unread},
            {QStringLiteral("badgeShown"), unread >= 1}};
}

QVariantMap messageBubble(const JsonValue& message)
{
    const JsonObject fields = message.isObject() ? message.toObject() : JsonObject();
    const JsonValue& supportFlag = fields[u"is_support"];
    const bool fromSupport = supportFlag.isBool() && supportFlag.toBool();
    const JsonValue& attachment = fields[u"attachment"];
    const bool hasAttachment = attachment.isObject() && !attachment.toObject().isEmpty();
    return {{QStringLiteral("fromSupport"), fromSupport},
            {QStringLiteral("sender"), fromSupport ? QStringLiteral("Поддержка Vesk") : QStringLiteral("Вы")},
            {QStringLiteral("body"), models::str(fields[u"body"])},
            {QStringLiteral("hasAttachment"), hasAttachment},
            {QStringLiteral("attachmentName"),
             hasAttachment ? models::str(attachment.toObject()[u"name"], QStringLiteral("Вложение")) : QString()},
            {QStringLiteral("attachmentUrl"), hasAttachment ? models::str(attachment.toObject()[u"url"]) : QString()}};
}

QVariantList messageBubbles(const JsonObject& ticket)
{
    QVariantList bubbles;
    const JsonValue& messages = ticket[u"messages"];
    if (!messages.isArray()) {
        return bubbles;
    }
    const JsonArray list = messages.toArray();
    bubbles.reserve(list.size());
    for (const JsonValue& message : list) {
        bubbles.append(messageBubble(message));
    }
    return bubbles;
}

QVariantList topics()
{
    static const std::pair<const char*, const char16_t*> rows[] = {
        {"technical", u"Техническая проблема"}, {"account", u"Аккаунт"},
        {"security", u"Безопасность"},          {"content", u"Публикации и модерация"},
        {"payments", u"Платежи и выплаты"},     {"vesks", u"Вески и команды"},
        {"messages", u"Чаты и звонки"},         {"other", u"Другое"},
    };
    QVariantList list;
    for (const auto& [value, text] : rows) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                                {QStringLiteral("text"), QString::fromUtf16(text)}});
    }
    return list;
}

QString ticketPath(const QString& id)
{
    return buildPath({u"support", u"tickets", id});
}

bool isAllowedAttachment(const QString& name, const QString& path)
{
    const QString source = name.contains(u'.') ? name : path;
    const QString extension = source.mid(source.lastIndexOf(u'.') + 1).toLower();
    static const QStringList allowed{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp"), QStringLiteral("pdf"), QStringLiteral("txt")};
    return source.contains(u'.') && allowed.contains(extension);
}

} // namespace vesk::support
