#include "tests/support/nginx_peer.h"

#include "tests/support/test_pki.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace vesk::test {
namespace {

constexpr auto kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

QByteArray variableFor(const QByteArray& header)
{
    QByteArray name = header.toLower();
    name.replace('-', '_');
    return "$http_" + name;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HttpHeaders parseRawHeaders(const QByteArray& raw)
{
    HttpHeaders headers;
    const QList<QByteArray> lines = raw.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || (i == 0 && line.contains(" HTTP/")) || colon <= 0) {
            continue;
        }
        headers.add(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return headers;
}

} // namespace

NginxPeer::NginxPeer() : NginxPeer(Options{}) {}

NginxPeer::NginxPeer(Options options) : m_options(std::move(options))
{
    m_root = m_options.root.isEmpty() ? m_dir.filePath(QStringLiteral("www")) : m_options.root;
    QDir(m_dir.path()).mkpath(m_root);
}

NginxPeer::~NginxPeer()
{
    stop();
}

QString NginxPeer::accessLogPath() const
{
    return m_dir.filePath(QStringLiteral("access.log"));
}

QByteArray NginxPeer::errorLog() const
{
    return readFile(m_dir.filePath(QStringLiteral("error.log")));
}

QUrl NginxPeer::url(const QString& pathAndQuery) const
{
    QUrl result(QStringLiteral("https://") + m_options.host + pathAndQuery, QUrl::StrictMode);
    if (m_options.port != 443) {
        result.setPort(m_options.port);
    }
    return result;
}

bool NginxPeer::writeFile(const QString& relativePath, const QByteArray& data) const
{
    const QString path = QDir(m_root).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray NginxPeer::configuration(const QString& certificate, const QString& key) const
{
    const QByteArray dir = m_dir.path().toUtf8();
    const QByteArray address = testHostAddress(m_options.host).toString().toUtf8();
    const bool echo = QFileInfo::exists(QLatin1String(kEchoModule));
    QByteArray format = R"({"method":"$request_method","uri":"$request_uri","status":"$status","host":"$host","msec":"$msec","connection":"$connection")";
    if (echo) {
        format += R"(,"raw_headers":"$echo_client_request_headers")";
    }
    for (const auto& header : m_options.loggedHeaders) {
        format += ",\"h:" + header.toLower() + "\":\"" + variableFor(header) + '"';
    }
    format += '}';
    QByteArray conf;
    conf += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    conf += "pid " + dir + "/nginx.pid;\n";
    if (::geteuid() == 0) {
        // Root hands the temp folders to "nobody", whom a user namespace
        // does not map: they stay with the process.
        conf += "user root root;\n";
    }
    conf += "error_log " + dir + "/error.log info;\n";
    if (echo) {
        conf += QByteArray("load_module ") + kEchoModule + ";\n";
    }
    conf += "events { worker_connections 64; }\n";
    conf += "http {\n";
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        conf += QByteArray("  ") + kind + "_temp_path " + dir + "/temp_" + kind + ";\n";
    }
    conf += "  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n";
    conf += "  log_format vesk escape=json '" + format + "';\n";
    conf += "  access_log " + dir + "/access.log vesk;\n";
    conf += "  server {\n";
    conf += "    listen " + address + ':' + QByteArray::number(m_options.port) + " ssl;\n";
    conf += "    server_name " + m_options.host.toUtf8() + ";\n";
    conf += "    ssl_certificate " + certificate.toUtf8() + ";\n";
    conf += "    ssl_certificate_key " + key.toUtf8() + ";\n";
    conf += "    root " + m_root.toUtf8() + ";\n";
    conf += m_options.serverConfig + '\n';
    if (m_options.defaultLocation) {
        conf += "    location / { try_files $uri $uri/ =404; }\n";
    }
    conf += "  }\n}\n";
    return conf;
}

bool NginxPeer::start(QString* error)
{
    if (!m_dir.isValid() || testHostAddress(m_options.host).isNull()) {
        if (error) {
            *error = QStringLiteral("nginx fixture: no temp folder or no test address for ") + m_options.host;
        }
        return false;
    }
    const PemFiles pem = testPki().writePem(m_dir.path(), m_options.host);
    const QString confPath = m_dir.filePath(QStringLiteral("nginx.conf"));
    QFile conf(confPath);
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) || conf.write(configuration(pem.certificate, pem.key)) < 0) {
        if (error) {
            *error = QStringLiteral("nginx fixture: cannot write ") + confPath;
        }
        return false;
    }
    conf.close();
    const QStringList arguments{QStringLiteral("-p"), m_dir.path() + QLatin1Char('/'), QStringLiteral("-c"), confPath,
                                QStringLiteral("-e"), m_dir.filePath(QStringLiteral("error.log"))};
    QString failure;
    if (m_process.start(QStringLiteral("/usr/sbin/nginx"), arguments, testHostAddress(m_options.host), m_options.port,
                        &failure)) {
        return true;
    }
    if (error) {
        *error = failure + QStringLiteral("\nerror.log: ") + QString::fromUtf8(errorLog());
    }
    return false;
}

void NginxPeer::stop()
{
    m_process.stop();
}

QList<NginxLogEntry> NginxPeer::accessLog() const
{
    QList<NginxLogEntry> entries;
    const QList<QByteArray> lines = readFile(accessLogPath()).split('\n');
    for (const auto& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty()) {
            continue;
        }
        NginxLogEntry entry;
        entry.method = object.value(QLatin1String("method")).toString().toUtf8();
        entry.uri = object.value(QLatin1String("uri")).toString().toUtf8();
        entry.status = object.value(QLatin1String("status")).toString().toInt();
        entry.host = object.value(QLatin1String("host")).toString().toUtf8();
        entry.time = object.value(QLatin1String("msec")).toString().toDouble();
        entry.connection = object.value(QLatin1String("connection")).toString().toLongLong();
        entry.headers = parseRawHeaders(object.value(QLatin1String("raw_headers")).toString().toUtf8());
        for (const auto& header : m_options.loggedHeaders) {
            const QString key = QLatin1String("h:") + QString::fromUtf8(header.toLower());
            entry.named.insert(header.toLower(), object.value(key).toString().toUtf8());
        }
        entries.append(entry);
    }
    return entries;
}

bool NginxPeer::waitForLogEntries(int count) const
{
    return waitUntil([&] { return accessLog().size() >= count; });
}

} // namespace vesk::test
