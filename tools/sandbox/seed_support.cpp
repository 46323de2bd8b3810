#include "tools/sandbox/seed_support.h"

#include "tools/sandbox/sandbox_hosts.h"
#include "tools/sandbox/sandbox_store.h"

namespace vesk::sandbox {
namespace {

JsonObject message(bool fromSupport, const char16_t* body, qint64 at, JsonObject attachment = {})
{
    JsonObject entry{{QStringLiteral("is_support"), fromSupport},
                     {QStringLiteral("body"), QString::fromUtf16(body)},
                     {QStringLiteral("created_at"), isoUtc(at)}};
    if (!attachment.isEmpty()) {
        entry.insert(QStringLiteral("attachment"), attachment);
    }
    return entry;
}

JsonObject ticket(const QString& id, const char16_t* subject, const char* category, const char* status, qint64 unread,
                  qint64 at, JsonArray messages)
{
    return JsonObject{{QStringLiteral("id"), id},
                      {QStringLiteral("subject"), QString::fromUtf16(subject)},
                      {QStringLiteral("category"), QString::fromLatin1(category)},
                      {QStringLiteral("status"), QString::fromLatin1(status)},
                      {QStringLiteral("unread"), unread},
                      {QStringLiteral("created_at"), isoUtc(at)},
                      {QStringLiteral("messages"), messages}};
}

} // namespace

JsonArray seedSupportTickets(const SandboxHosts& hosts, const QString& accountId, qint64 now)
{
    const qint64 day = 24 * 3600;
    const JsonObject guide{{QStringLiteral("name"), QStringLiteral("Как проверить почту.pdf")},
                           {QStringLiteral("url"),
                            QStringLiteral("https://") + hosts.mediaHost + QStringLiteral("/demo/support/mail-check.pdf")}};
    return JsonArray{
        ticket(accountId + QStringLiteral("-st-1"), u"Не приходит код подтверждения на почту", "account", "waiting_user", 1,
               now - day,
               JsonArray{message(false, u"Здравствуйте! Уже час жду код для входа, письма нет даже в «Спаме».", now - day),
                         message(true,
                                 u"Здравствуйте! Мы проверили отправку: письмо ушло. Посмотрите, пожалуйста, фильтры "
                                 u"почты по инструкции во вложении и напишите, помогло ли.",
                                 now - day + 1800, guide)}),
        ticket(accountId + QStringLiteral("-st-2"), u"Как подключить выплаты для веска?", "payments", "resolved", 0,
               now - 5 * day,
               JsonArray{message(false, u"Хочу получать донаты в своём веске. С чего начать?", now - 5 * day),
                         message(true,
                                 u"Откройте кабинет веска → «Монетизация» и заполните реквизиты. После проверки "
                                 u"выплаты включатся автоматически.",
                                 now - 5 * day + 3600),
                         message(false, u"Получилось, спасибо!", now - 4 * day)}),
        ticket(accountId + QStringLiteral("-st-3"), u"Жалоба на комментарий под публикацией", "content", "closed", 0,
               now - 12 * day,
               JsonArray{message(false, u"Под моей публикацией оставили оскорбительный комментарий.", now - 12 * day),
                         message(true, u"Комментарий удалён, автор получил предупреждение. Спасибо, что сообщили!",
                                 now - 11 * day)}),
    };
}

} // namespace vesk::sandbox
