#include "tools/sandbox/sandbox_store.h"
#include "tools/sandbox/seed_legal.h"

#include <QDateTime>

namespace vesk::sandbox {
namespace {

struct DocumentSeed {
    const char16_t* slug;
    const char16_t* title;
    const char16_t* summary;
    const char16_t* category;
    bool requiresAcceptance;
    bool allowsWithdrawal;
    const char16_t* body;
};

// Markdown in the subset the client renders: headings, lists, quotes, tables, bold, links.
const DocumentSeed kDocuments[] = {
    {u"terms-of-use", u"Условия использования", u"Правила, на которых работает Vesk.", u"account", true, false,
     u"# Условия использования\n\nЭто **демонстрационная** редакция для локальной песочницы.\n\n"
     u"## 1. Общие положения\n\n1. Пользуясь сервисом, вы соглашаетесь с этими условиями.\n"
     u"2. Аккаунт принадлежит одному человеку.\n\n## 2. Ответственность\n\n"
     u"> Публикуйте только то, на что у вас есть права.\n\n"
     u"| Раздел | Где прочитать |\n| --- | --- |\n| Правила сообщества | `community-rules` |\n"
     u"| Политика контента | `content-policy` |\n\n"
     u"Подробнее — на [сайте сервиса](https://vesk.sandbox.test/legal/terms-of-use)."},
    {u"personal-data-consent", u"Согласие на обработку персональных данных",
     u"Какие данные мы обрабатываем и зачем.", u"privacy", true, true,
     u"# Согласие на обработку персональных данных\n\nЯ даю согласие на обработку:\n\n"
     u"- адреса электронной почты;\n- имени и имени пользователя;\n- даты рождения.\n\n"
     u"Согласие можно **отозвать** в настройках приватности."},
    {u"privacy-policy", u"Политика конфиденциальности", u"Как Vesk хранит и защищает данные.", u"privacy", true, false,
     u"# Политика конфиденциальности\n\n## Что мы храним\n\nТолько то, что нужно для работы аккаунта.\n\n"
     u"## Сколько храним\n\nПока аккаунт существует и 30 дней после удаления.\n\n---\n\n"
     u"Вопросы: `privacy@vesk.sandbox.test`."},
    {u"community-rules", u"Правила сообщества", u"Как мы общаемся друг с другом.", u"community", true, false,
     u"# Правила сообщества\n\n* Уважайте собеседников.\n* Не публикуйте чужие личные данные.\n"
     u"* Спорьте с идеями, а не с людьми.\n\n> Нарушение правил ведёт к ограничениям аккаунта."},
    {u"content-policy", u"Политика контента", u"Что можно публиковать в Vesk.", u"content", true, false,
     u"# Политика контента\n\nМожно публиковать посты, клипы, истории и трансляции.\n\n"
     u"## Маркировка\n\nРекламу нужно отмечать как **рекламу**."},
    {u"copyright-policy", u"Политика об авторских правах", u"Как мы защищаем авторов.", u"content", true, false,
     u"# Политика об авторских правах\n\n1. Публикуйте своё или то, на что есть лицензия.\n"
     u"2. Правообладатель может подать жалобу.\n3. Мы рассматриваем жалобы в течение 3 рабочих дней."},
    {u"prohibited-content", u"Запрещённый контент", u"Что публиковать нельзя.", u"content", true, false,
     u"# Запрещённый контент\n\nНельзя публиковать:\n\n- призывы к насилию;\n- мошенничество и спам;\n"
     u"- материалы, нарушающие закон.\n\n```\nЖалоба: меню публикации → «Пожаловаться»\n```"},
    {u"marketing-consent", u"Согласие на рекламные сообщения", u"Письма о новостях и акциях.", u"commerce", false, true,
     u"# Согласие на рекламные сообщения\n\nМы будем присылать не больше одного письма в неделю."},
    {u"complaints-policy", u"Порядок рассмотрения жалоб", u"Как подать и как мы рассматриваем жалобы.", u"community",
     false, false, u"# Порядок рассмотрения жалоб\n\nЖалобу можно подать из меню публикации или через поддержку."},
};

} // namespace

const QStringList& registrationLegalSlugs()
{
    static const QStringList slugs{QStringLiteral("terms-of-use"),     QStringLiteral("personal-data-consent"),
                                   QStringLiteral("privacy-policy"),   QStringLiteral("community-rules"),
                                   QStringLiteral("content-policy"),   QStringLiteral("copyright-policy"),
                                   QStringLiteral("prohibited-content")};
    return slugs;
}

QList<JsonObject> seedLegalDocuments(qint64 now)
{
    const QString effective = isoUtc(now);
    QList<JsonObject> out;
    for (const DocumentSeed& seed : kDocuments) {
        out.append(JsonObject{{QStringLiteral("slug"), QString::fromUtf16(seed.slug)},
                              {QStringLiteral("version"), QStringLiteral("1")},
                              {QStringLiteral("title"), QString::fromUtf16(seed.title)},
                              {QStringLiteral("summary"), QString::fromUtf16(seed.summary)},
                              {QStringLiteral("body"), QString::fromUtf16(seed.body)},
                              {QStringLiteral("category"), QString::fromUtf16(seed.category)},
                              {QStringLiteral("status"), QStringLiteral("published")},
                              {QStringLiteral("requires_acceptance"), seed.requiresAcceptance},
                              {QStringLiteral("allows_withdrawal"), seed.allowsWithdrawal},
                              {QStringLiteral("effective_at"), effective}});
    }
    return out;
}

} // namespace vesk::sandbox
