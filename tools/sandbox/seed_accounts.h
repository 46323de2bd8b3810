#pragma once

#include <QList>
#include <QString>

namespace vesk::sandbox {

class SandboxStore;

// A demo account and the password it was given (random, made on first start).
struct DemoAccount {
    QString email;
    QString name;
    QString password; // empty: signs in by code alone
    QString mfaSecret;
    bool deleted = false;
};

// Three accounts: one signs in by code alone, one also asks for its password
// and a two-factor code, one is deleted and can still be restored. Every one
// has accepted the legal documents of `store`.
[[nodiscard]] QList<DemoAccount> seedDemoAccounts(SandboxStore& store, qint64 now);

} // namespace vesk::sandbox
