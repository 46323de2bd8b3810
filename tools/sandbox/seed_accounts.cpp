#include "tools/sandbox/seed_accounts.h"

#include "tools/sandbox/sandbox_crypto.h"
#include "tools/sandbox/sandbox_store.h"

namespace vesk::sandbox {

QList<DemoAccount> seedDemoAccounts(SandboxStore& store, qint64 now)
{
    struct Seed {
        const char* email;
        const char16_t* name;
        const char* username;
        const char* media;
        const char16_t* bio;
        bool password;
        bool mfa;
        bool deleted;
    };
    const Seed seeds[] = {
        {"anna@vesk.sandbox.test", u"Анна Смирнова", "anna.smirnova", "anna", u"Фотографирую города и людей.", false, false,
         false},
        {"ivan@vesk.sandbox.test", u"Иван Петров", "ivan.petrov", "ivan", u"Пеку хлеб по выходным.", true, true, false},
        {"olga@vesk.sandbox.test", u"Ольга Кузнецова", "olga.kuznetsova", "olga", u"Аккаунт удалён, но его можно вернуть.",
         true, false, true},
    };
    QMap<QString, QString> accepted;
    for (const JsonObject& document : store.legalDocuments()) {
        accepted.insert(document[u"slug"].toString(), document[u"version"].toString());
    }
    QList<DemoAccount> out;
    for (const Seed& seed : seeds) {
        DemoAccount demo{QLatin1String(seed.email), QString::fromUtf16(seed.name),
                         seed.password ? randomHex(8) : QString(), seed.mfa ? newTotpSecret() : QString(), seed.deleted};
        Account account;
        account.id = randomUuid();
        account.email = demo.email;
        account.name = demo.name;
        account.username = QLatin1String(seed.username);
        account.birthDate = QStringLiteral("1994-05-17");
        account.passwordHash = demo.password.isEmpty() ? QString() : hashPassword(demo.password);
        account.mfaSecret = demo.mfaSecret;
        account.avatar = QStringLiteral("/demo/avatars/%1.jpg").arg(QLatin1String(seed.media));
        account.cover = seed.media == std::string_view("anna") ? QStringLiteral("/demo/covers/anna.jpg") : QString();
        account.bio = QString::fromUtf16(seed.bio);
        account.createdAt = now - 90 * 24 * 3600;
        if (seed.deleted) {
            account.deletedAt = now - 2 * 24 * 3600;
            account.restoreUntil = now + 28 * 24 * 3600;
        }
        account.acceptedVersions = accepted;
        store.putAccount(account);
        out.append(demo);
    }
    return out;
}

} // namespace vesk::sandbox
