#pragma once

#include "tests/support/http_headers.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_hosts.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace vesk::test {

// One line of the nginx fixture's access log.
struct NginxLogEntry {
    QByteArray method{};
    QByteArray uri{};          // $request_uri, as sent
    int status = 0;
    QByteArray host{};
    double time = 0;           // $msec: seconds since the epoch, millisecond resolution
    qint64 connection = 0;     // $connection: the serial number of the connection it came on
    HttpHeaders headers{};     // every request header as received, in order and case
    QHash<QByteArray, QByteArray> named{}; // the headers named in the options (lower-case keys), "" when absent
};

// Debian's nginx in the foreground (`daemon off; master_process off;`) with
// a generated configuration in a private temp folder: TLS from the test CA
// for one host on its loopback address, serving a folder.
class NginxPeer {
public:
    struct Options {
        QString host = QStringLiteral("api.vesk.test");
        quint16 port = kServicePort;
        QString root{};                 // empty: the fixture's own www folder
        QByteArray serverConfig{};      // extra directives inside server { }, e.g. locations
        bool defaultLocation = true;    // location / { try_files ... =404; }
        QList<QByteArray> loggedHeaders{}; // logged by name as well, e.g. "authorization"
    };

    NginxPeer();
    explicit NginxPeer(Options options);
    ~NginxPeer();

    bool start(QString* error = nullptr);
    void stop();

    [[nodiscard]] QString rootDir() const { return m_root; }
    // Writes a file under the served folder (subfolders made as needed).
    bool writeFile(const QString& relativePath, const QByteArray& data) const;
    [[nodiscard]] QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;
    [[nodiscard]] QString folder() const { return m_dir.path(); }
    [[nodiscard]] QString accessLogPath() const;
    [[nodiscard]] QByteArray errorLog() const;
    // Reads the access log (nginx writes each line when the request ends).
    [[nodiscard]] QList<NginxLogEntry> accessLog() const;
    // Waits until the log has at least this many lines.
    bool waitForLogEntries(int count) const;

private:
    [[nodiscard]] QByteArray configuration(const QString& certificate, const QString& key) const;

    Options m_options;
    QTemporaryDir m_dir;
    QString m_root;
    PeerProcess m_process;
};

} // namespace vesk::test
