#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vesk::test {

// A real peer program run for one test: started, awaited until its port
// accepts connections, stopped (and reaped) when the object goes.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the program and waits (bounded) until address:port accepts.
    // On failure the message names the program and carries its output.
    bool start(const QString& program, const QStringList& arguments, const QHostAddress& address, quint16 port,
               QString* error);
    void stop();
    [[nodiscard]] bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    [[nodiscard]] QByteArray output() { return m_output += m_process.readAll(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Asks a running program to end (SIGTERM), kills it when it has not ended
// within 5 s, and reaps it.
void terminateAndReap(QProcess& process);

// Whether a TCP connection to address:port is accepted right now.
[[nodiscard]] bool acceptsConnections(const QHostAddress& address, quint16 port);

} // namespace vesk::test
