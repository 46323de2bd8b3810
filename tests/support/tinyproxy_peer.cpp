#include "tests/support/tinyproxy_peer.h"

#include "tests/support/free_loopback_port.h"

#include <QFile>

namespace vesk::test {

TinyproxyPeer::TinyproxyPeer() : TinyproxyPeer(Options{}) {}

TinyproxyPeer::TinyproxyPeer(Options options) : m_options(std::move(options)) {}

TinyproxyPeer::~TinyproxyPeer()
{
    stop();
}

QNetworkProxy TinyproxyPeer::proxy() const
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, address().toString(), m_port);
}

QByteArray TinyproxyPeer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TinyproxyPeer::start(QString* error)
{
    m_port = freeLoopbackPort(address());
    const QByteArray dir = m_dir.path().toUtf8();
    const QByteArray conf = "Port " + QByteArray::number(m_port) + "\n"
        "Listen " + address().toString().toUtf8() + "\n"
        "Timeout 30\n"
        "MaxClients 32\n"
        "Allow 127.0.0.1\n"
        "LogLevel Info\n"
        "LogFile \"" + dir + "/tinyproxy.log\"\n"
        "PidFile \"" + dir + "/tinyproxy.pid\"\n" + m_options.extraConfig;
    const QString confPath = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(confPath);
    if (!m_dir.isValid() || m_port == 0 || !file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
        if (error) {
            *error = QStringLiteral("tinyproxy fixture: cannot prepare ") + confPath;
        }
        return false;
    }
    file.close();
    QString failure;
    if (m_process.start(QStringLiteral("/usr/bin/tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), confPath},
                        address(), m_port, &failure)) {
        return true;
    }
    if (error) {
        *error = failure + QStringLiteral("\nlog: ") + QString::fromUtf8(log());
    }
    return false;
}

void TinyproxyPeer::stop()
{
    m_process.stop();
}

} // namespace vesk::test
