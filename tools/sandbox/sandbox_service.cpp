#include "tools/sandbox/sandbox_service.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tools/http_server/certificate_authority.h"
#include "tools/http_server/http_server.h"
#include "tools/sandbox/demo_media.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/media_files.h"
#include "tools/sandbox/seed_content.h"
#include "tools/sandbox/seed_legal.h"
#include "tools/sandbox/seed_release.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace vesk::sandbox {
namespace {

constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr int kCaDays = 3650;
constexpr int kLeafDays = 365;

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(permissions) && file.write(bytes) == bytes.size()
        && file.commit();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

JsonObject demoAccountJson(const DemoAccount& a)
{
    return JsonObject{{QStringLiteral("email"), a.email},           {QStringLiteral("name"), a.name},
                      {QStringLiteral("password"), a.password},     {QStringLiteral("mfa_secret"), a.mfaSecret},
                      {QStringLiteral("deleted"), a.deleted}};
}

} // namespace

SandboxService::SandboxService(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

SandboxService::~SandboxService() = default;

qint64 SandboxService::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentSecsSinceEpoch();
}

QString SandboxService::path(const QString& name) const
{
    return m_options.dataFolder.isEmpty() ? QString() : QDir(m_options.dataFolder).filePath(name);
}

bool SandboxService::start()
{
    try {
        if (!prepareFolder() || !loadOrMakeKeys() || !loadOrSeed()) {
            return false;
        }
        if (m_options.makeMedia && !m_mediaFolder.isEmpty() && !demoMediaComplete(m_mediaFolder)) {
            const DemoMediaResult made = makeDemoMedia(m_mediaFolder, *m_log);
            if (!made.ok) {
                m_error = QStringLiteral("demo media: ") + made.error;
                return false;
            }
        }
        return listen();
    } catch (const std::exception& error) {
        m_error = QString::fromUtf8(error.what());
        return false;
    }
}

bool SandboxService::prepareFolder()
{
    const QString folder = m_options.dataFolder;
    if (!folder.isEmpty()) {
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kPrivate | QFileDevice::ExeOwner)) {
            m_error = QStringLiteral("cannot make the data folder ") + folder;
            return false;
        }
        m_mediaFolder = path(QStringLiteral("media"));
        QDir().mkpath(m_mediaFolder);
    }
    m_log = std::make_unique<SandboxLog>(path(QStringLiteral("sandbox.log")), m_options.console);
    m_store = std::make_unique<SandboxStore>(path(QStringLiteral("state.json")));
    return true;
}

bool SandboxService::loadOrMakeKeys()
{
    const QString keyFile = path(QStringLiteral("route-key.pem"));
    if (m_options.signingKeyPem) {
        m_key = SigningKey::fromPem(*m_options.signingKeyPem);
    } else if (!keyFile.isEmpty() && QFile::exists(keyFile)) {
        m_key = SigningKey::fromPem(readFile(keyFile));
    } else {
        m_key = SigningKey::generate();
        if (!keyFile.isEmpty() && !writeFile(keyFile, m_key->privatePem(), kPrivate)) {
            m_error = QStringLiteral("cannot write ") + keyFile;
            return false;
        }
    }

    if (m_options.tlsOverride) {
        m_tls = m_options.tlsOverride();
    } else {
        const QString caFile = path(QStringLiteral("ca.crt"));
        const QString caKeyFile = path(QStringLiteral("ca.key"));
        std::optional<server::CertificateAuthority> ca;
        if (!caFile.isEmpty() && QFile::exists(caFile) && QFile::exists(caKeyFile)) {
            ca = server::CertificateAuthority::fromPem(readFile(caFile), readFile(caKeyFile));
        } else {
            ca = server::CertificateAuthority::create(QStringLiteral("Vesk Sandbox CA"), QStringLiteral("Vesk sandbox"), kCaDays);
            if (!caFile.isEmpty()
                && (!writeFile(caKeyFile, ca->keyPem(), kPrivate) || !writeFile(caFile, ca->certificatePem(), kReadable))) {
                m_error = QStringLiteral("cannot write the sandbox CA");
                return false;
            }
        }
        // A fresh leaf every start: it names exactly the hosts of this run.
        const server::TlsIdentity leaf = ca->issue(m_options.hosts.names(), m_options.hosts.addresses(), kLeafDays);
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.setLocalCertificate(leaf.certificate);
        m_tls.setPrivateKey(leaf.key);
        m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    if (!m_options.dataFolder.isEmpty()) {
        JsonObject client = m_options.hosts.clientSettings();
        client.insert(QStringLiteral("route_keys"), m_key->pinnedEntry());
        client.insert(QStringLiteral("ca_certificate"), QStringLiteral("ca.crt"));
        if (!writeFile(path(QStringLiteral("client.json")), writeJson(client), kReadable)
            || !writeFile(path(QStringLiteral("hosts")), m_options.hosts.hostsFile(), kReadable)) {
            m_error = QStringLiteral("cannot write the client settings");
            return false;
        }
    }
    return true;
}

bool SandboxService::loadOrSeed()
{
    QString error;
    if (!m_store->load(&error)) {
        m_error = QStringLiteral("the sandbox state is unreadable (%1): %2").arg(path(QStringLiteral("state.json")), error);
        return false;
    }
    const QString demoFile = path(QStringLiteral("demo-accounts.json"));
    if (m_store->isEmpty()) {
        // One seed step per area.
        m_store->setLegalDocuments(seedLegalDocuments(now()));
        m_demoAccounts = seedDemoAccounts(*m_store, now());
        m_store->setContent(seedDemoContent(m_options.hosts, now()));
        JsonArray demos;
        for (const DemoAccount& demo : m_demoAccounts) {
            demos.append(demoAccountJson(demo));
        }
        if (!demoFile.isEmpty()) {
            writeFile(demoFile, writeJson(demos), kPrivate);
        }
    } else if (!demoFile.isEmpty()) {
        const std::optional<JsonValue> demos = tryParseJson(readFile(demoFile));
        for (const JsonValue& value : demos ? demos->toArray() : JsonArray{}) {
            const JsonObject& o = value.toObject();
            m_demoAccounts.append(DemoAccount{o[u"email"].toString(), o[u"name"].toString(), o[u"password"].toString(),
                                              o[u"mfa_secret"].toString(), o[u"deleted"].toBool()});
        }
    }
    for (const QString& slug : m_options.raiseDocuments) {
        if (!m_store->raiseLegalVersion(slug, now())) {
            m_error = QStringLiteral("no legal document ") + slug;
            return false;
        }
        m_log->note(QStringLiteral("published the next edition of %1: %2")
                        .arg(slug, (*m_store->legalDocument(slug))[u"version"].toString()));
    }
    if (m_options.expireSessions) {
        m_store->expireSessions(now());
        m_log->note(QStringLiteral("every session has expired"));
    }

    m_context = std::make_unique<SandboxContext>(SandboxContext{*m_store, m_codes, m_options.hosts, *m_key, *m_log,
                                                                m_options.settings, [this] { return now(); }});
    ApiRouter::Checks checks;
    checks.backendRelease = [this](const server::Request& request, const QString& release) {
        return checkBackendRelease(request, release);
    };
    checks.session = [this](const QString& token) { return m_store->sessionForToken(token); };
    checks.account = [this](const QString& id) { return m_store->accountById(id); };
    checks.legalAccessBlocked = [this](const Account& account) { return !m_context->outstandingLegal(account).isEmpty(); };
    checks.now = [this] { return now(); };
    m_router = std::make_unique<ApiRouter>(std::move(checks));
    addConfigEndpoints(*m_router, *m_context);
    addNetworkEndpoints(*m_router, *m_context);
    addEmailAuthEndpoints(*m_router, *m_context);
    addRecoveryEndpoints(*m_router, *m_context);
    addSessionEndpoints(*m_router, *m_context);
    addLegalEndpoints(*m_router, *m_context);
    addContentEndpoints(*m_router, *m_context);
    addChallengeEndpoints(*m_router, *m_context);
    addSupportEndpoints(*m_router, *m_context);
    return true;
}

std::optional<ApiError> SandboxService::checkBackendRelease(const server::Request& request, const QString& releaseId) const
{
    if (releaseId != m_options.settings.releaseId) {
        return ApiError{503, QStringLiteral("backend_release_not_available")};
    }
    if (request.header("x-vesk-app-contract") != "1") {
        return ApiError{409, QStringLiteral("client_contract_mismatch")};
    }
    if (request.header("x-vesk-backend-revision") != QByteArray::number(m_store->bindingRevision())
        || request.header("x-vesk-app-channel") != "windows_installer" || request.header("x-vesk-app-build").toLongLong() < 102) {
        return ApiError{503, QStringLiteral("backend_binding_not_available")};
    }
    return std::nullopt;
}

server::Response SandboxService::respond(const server::Request& request)
{
    const std::optional<HostRole> role = m_options.hosts.roleOf(QString::fromLatin1(request.header("host")));
    server::Response response;
    if (!role) {
        response = errorResponse(421, QStringLiteral("misdirected_request"));
    } else if (*role != HostRole::Api) {
        response = mediaFile(m_mediaFolder, request);
    } else if (request.method == "GET" && request.path == installerPath(*m_context)) {
        response = server::Response::text(200, installerBytes(), "application/octet-stream");
    } else {
        response = m_router->dispatch(request);
    }
    m_log->request(QStringLiteral("%1 %2 %3 -> %4")
                       .arg(QString::fromLatin1(request.header("host")), QString::fromLatin1(request.method),
                            QString::fromUtf8(request.target))
                       .arg(response.status));
    return response;
}

bool SandboxService::listen()
{
    for (const QHostAddress& address : m_options.hosts.addresses()) {
        server::HttpServer::Options options;
        options.address = address;
        options.port = 443;
        options.tls = m_tls;
        options.maxBodyBytes = 1024 * 1024;
        options.badRequest = errorResponse(400, QStringLiteral("bad_request"));
        options.tooLarge = errorResponse(413, QStringLiteral("request_too_large"));
        auto server = std::make_unique<server::HttpServer>(
            std::move(options), [this](const server::Request& request) { return respond(request); }, this);
        if (!server->start()) {
            m_error = QStringLiteral("cannot listen on %1:443: %2").arg(address.toString(), server->errorString());
            return false;
        }
        m_servers.push_back(std::move(server));
    }
    return true;
}

QString SandboxService::lastCodeFor(const QString& email) const
{
    static const QRegularExpression code(QStringLiteral("e-mail code for (\\S+): (\\d{6})"));
    const QStringList& notes = m_log->notes();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it) {
        const QRegularExpressionMatch match = code.match(*it);
        if (match.hasMatch() && match.captured(1) == email) {
            return match.captured(2);
        }
    }
    return {};
}

} // namespace vesk::sandbox
