#pragma once

#include "tools/sandbox/api_router.h"
#include "tools/sandbox/sandbox_context.h"
#include "tools/sandbox/seed_accounts.h"

#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::server {
class HttpServer;
}

namespace vesk::sandbox {

// The local sandbox service: the service's JSON API over TLS on the
// sandbox's loopback addresses, port 443, with demo accounts, legal
// documents and content. With a data folder everything it makes on first
// start stays there (CA, signing key, state, media) and a restart keeps it;
// the folder also holds what the client's sandbox profile reads (client.json,
// the CA certificate) and the hosts file for the private namespace.
class SandboxService : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder; // empty: memory only
        SandboxHosts hosts = SandboxHosts::defaults();
        SandboxSettings settings{};
        bool makeMedia = true;
        bool console = true;
        // Tests bring their own CA and pinned key; otherwise the data folder's.
        std::function<QSslConfiguration()> tlsOverride{};
        std::optional<QByteArray> signingKeyPem{};
        std::function<qint64()> clock{};
        // Documents whose next edition is published at start.
        QStringList raiseDocuments{};
        bool expireSessions = false;
    };

    explicit SandboxService(Options options, QObject* parent = nullptr);
    ~SandboxService() override;

    // Prepares the data folder, seeds a fresh store, makes missing media and
    // listens; false with errorString() when anything fails.
    bool start();
    [[nodiscard]] QString errorString() const { return m_error; }

    [[nodiscard]] SandboxStore& store() { return *m_store; }
    [[nodiscard]] SandboxLog& log() { return *m_log; }
    [[nodiscard]] const SigningKey& signingKey() const { return *m_key; }
    [[nodiscard]] const QList<DemoAccount>& demoAccounts() const { return m_demoAccounts; }
    [[nodiscard]] QString mediaFolder() const { return m_mediaFolder; }
    // The last code the log shows for an address ("" when none).
    [[nodiscard]] QString lastCodeFor(const QString& email) const;
    [[nodiscard]] qint64 now() const;

private:
    bool prepareFolder();
    bool loadOrMakeKeys();
    bool loadOrSeed();
    bool listen();
    [[nodiscard]] server::Response respond(const server::Request& request);
    [[nodiscard]] std::optional<ApiError> checkBackendRelease(const server::Request& request, const QString& releaseId) const;
    [[nodiscard]] QString path(const QString& name) const;

    Options m_options;
    QString m_error;
    QString m_mediaFolder;
    std::unique_ptr<SandboxLog> m_log;
    std::unique_ptr<SandboxStore> m_store;
    SandboxCodes m_codes;
    std::optional<SigningKey> m_key;
    QSslConfiguration m_tls;
    std::unique_ptr<SandboxContext> m_context;
    std::unique_ptr<ApiRouter> m_router;
    std::vector<std::unique_ptr<server::HttpServer>> m_servers;
    QList<DemoAccount> m_demoAccounts;
};

} // namespace vesk::sandbox
