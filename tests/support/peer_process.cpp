#include "tests/support/peer_process.h"

#include "tests/support/network_isolation.h"
#include "tests/support/wait_until.h"

#include <QTcpSocket>

namespace vesk::test {

bool acceptsConnections(const QHostAddress& address, quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(address, port);
    const bool connected = probe.waitForConnected(1000);
    probe.abort();
    return connected;
}

namespace {

// A peer's own words hide why it failed when it ran on the host's network:
// name the isolation that was missing.
QString withIsolation(QString error)
{
    if (!networkIsolated()) {
        const std::string& reason = isolationSkipReason();
        error += QStringLiteral(" (no isolated test network: ")
            + (reason.empty() ? QStringLiteral("not attempted") : QString::fromStdString(reason)) + QLatin1Char(')');
    }
    return error;
}

} // namespace

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const QString& program, const QStringList& arguments, const QHostAddress& address,
                        quint16 port, QString* error)
{
    // Otherwise another listener's answer would pass for the peer's.
    if (acceptsConnections(address, port)) {
        if (error) {
            *error = withIsolation(program + QStringLiteral(": ") + address.toString() + QLatin1Char(':')
                + QString::number(port) + QStringLiteral(" is already in use"));
        }
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        if (error) {
            *error = program + QStringLiteral(": ") + m_process.errorString();
        }
        return false;
    }
    const bool ready = waitUntil([&] { return !isRunning() || acceptsConnections(address, port); });
    if (ready && isRunning()) {
        return true;
    }
    if (error) {
        *error = withIsolation(program
            + (isRunning() ? QStringLiteral(" does not accept on ") : QStringLiteral(" exited before accepting on "))
            + address.toString() + QLatin1Char(':') + QString::number(port) + QStringLiteral(": ")
            + QString::fromUtf8(output()));
    }
    stop();
    return false;
}

void PeerProcess::stop()
{
    if (!isRunning()) {
        return;
    }
    terminateAndReap(m_process);
    m_output += m_process.readAll();
}

void terminateAndReap(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace vesk::test
