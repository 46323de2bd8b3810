#include "features/support/support_ticket_rules.h"

#include "core/json/json_parser.h"
#include "core/util/errors.h"

#include <QColor>

#include <gtest/gtest.h>

namespace vesk::support {
namespace {

JsonObject objectOf(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

TEST(SupportRules, StatusTextAndColour)
{
    const struct {
        const char* status;
        const char16_t* text;
        QRgb color; // 0: the palette's muted colour
    } cases[] = {
        {"waiting_support", u"Ожидает ответа поддержки", 0xFFFF9500},
        {"waiting_user", u"Поддержка ждёт вашего ответа", 0xFF5262F5},
        {"resolved", u"Решено", 0xFF12B76A},
        {"closed", u"Закрыто", 0},
        {"open", u"Открыто", 0xFF2F80ED},
        {"", u"Открыто", 0xFF2F80ED},
        {"Closed", u"Открыто", 0xFF2F80ED},
    };
    for (const auto& c : cases) {
        const QString status = QLatin1String(c.status);
        EXPECT_EQ(statusText(status), QString::fromUtf16(c.text)) << c.status;
        const std::optional<QColor> color = statusColor(status);
        EXPECT_EQ(color ? color->rgba() : 0u, c.color) << c.status;
    }
}

TEST(SupportRules, CardShowsTheUnreadBadgeOnlyForANumberOfOneOrMore)
{
    const struct {
        const char* ticket;
        qint64 unread;
        bool badge;
    } cases[] = {
        {R"({"id":1,"unread":0})", 0, false},
        {R"({"id":1,"unread":3})", 3, true},
        {R"({"id":1,"unread":2.9})", 2, true},
        {R"({"id":1,"unread":0.5})", 0, false},
        {R"({"id":1,"unread":"3"})", 0, false},
        {R"({"id":1,"unread":null})", 0, false},
        {R"({"id":1,"unread":-4})", -4, false},
        {R"({"id":1,"unread":1e300})", 0, false},
    };
    for (const auto& c : cases) {
        const QVariantMap card = ticketCard(objectOf(c.ticket));
        EXPECT_EQ(card.value(QStringLiteral("unread")).toLongLong(), c.unread) << c.ticket;
        EXPECT_EQ(card.value(QStringLiteral("badgeShown")).toBool(), c.badge) << c.ticket;
    }
    const QVariantMap open = ticketCard(objectOf(R"({"id":7,"status":"open"})"));
    EXPECT_EQ(open.value(QStringLiteral("id")).toString(), QStringLiteral("7"));
    EXPECT_EQ(open.value(QStringLiteral("subject")).toString(), QStringLiteral("Обращение"));
    EXPECT_EQ(open.value(QStringLiteral("statusText")).toString(), QStringLiteral("Открыто"));
    EXPECT_EQ(QColor(open.value(QStringLiteral("statusColor")).toString()).rgba(), 0xFF2F80EDu);
    EXPECT_EQ(ticketCard(objectOf(R"({"status":"closed"})")).value(QStringLiteral("statusColor")).toString(), QString());
}

TEST(SupportRules, BubblesFromWhateverTheServiceSends)
{
    const JsonObject ticket = objectOf(R"({"messages":[
        {"is_support":true,"body":"Здравствуйте","attachment":{"url":"https://cdn.example/a.pdf"}},
        {"is_support":"true","body":"Спасибо","attachment":{"name":"лог.txt"}},
        7,
        {"attachment":{}},
        {"attachment":"x","body":null}]})");
    const QVariantList bubbles = messageBubbles(ticket);
    ASSERT_EQ(bubbles.size(), 5);
    const auto at = [&](int i, const char* key) { return bubbles[i].toMap().value(QLatin1String(key)); };
    EXPECT_TRUE(at(0, "fromSupport").toBool());
    EXPECT_EQ(at(0, "sender").toString(), QStringLiteral("Поддержка Vesk"));
    EXPECT_EQ(at(0, "attachmentName").toString(), QStringLiteral("Вложение"));
    EXPECT_EQ(at(0, "attachmentUrl").toString(), QStringLiteral("https://cdn.example/a.pdf"));
    EXPECT_FALSE(at(1, "fromSupport").toBool());
    EXPECT_EQ(at(1, "sender").toString(), QStringLiteral("Вы"));
    EXPECT_TRUE(at(1, "hasAttachment").toBool());
    EXPECT_EQ(at(1, "attachmentUrl").toString(), QString());
    for (int i : {2, 3, 4}) {
        EXPECT_FALSE(at(i, "hasAttachment").toBool()) << i;
        EXPECT_EQ(at(i, "body").toString(), QString()) << i;
        EXPECT_EQ(at(i, "sender").toString(), QStringLiteral("Вы")) << i;
    }
    EXPECT_TRUE(messageBubbles(objectOf(R"({"messages":{"0":{}}})")).isEmpty());
}

TEST(SupportRules, TicketPathHoldsTheIdAsOneSegment)
{
    EXPECT_EQ(ticketPath(QStringLiteral("42")), QStringLiteral("/support/tickets/42/"));
    EXPECT_EQ(ticketPath(QStringLiteral("a/b?c")), QStringLiteral("/support/tickets/a%2Fb%3Fc/"));
    for (const char* refused : {"", ".", ".."}) {
        EXPECT_THROW((void)ticketPath(QLatin1String(refused)), ArgumentError) << refused;
    }
}

TEST(SupportRules, AttachmentKinds)
{
    const struct {
        const char* name;
        const char* path;
        bool allowed;
    } cases[] = {
        {"Отчёт.PDF", "/u/x", true}, {"photo.JpEg", "/u/x", true}, {"notes.txt", "/u/x", true},
        {"a.webp", "", true},        {"archive.zip", "/u/a.pdf", false}, {"noext", "/u/from.png", true},
        {"noext", "/u/noext", false}, {"pdf", "/u/pdf", false},         {"double.pdf.exe", "/u/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAllowedAttachment(QString::fromUtf8(c.name), QLatin1String(c.path)), c.allowed) << c.name;
    }
}

TEST(SupportRules, TopicsInMenuOrder)
{
    QStringList values;
    for (const QVariant& topic : topics()) {
        values.append(topic.toMap().value(QStringLiteral("value")).toString());
    }
    EXPECT_EQ(values.join(u' '), QStringLiteral("technical account security content payments vesks messages other"));
}

} // namespace
} // namespace vesk::support
