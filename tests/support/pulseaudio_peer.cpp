#include "tests/support/pulseaudio_peer.h"

#include "tests/support/peer_process.h"
#include "tests/support/wait_until.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QtEndian>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vesk::test {
namespace {

bool acceptsOn(const QString& socketPath)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(500);
    probe.abort();
    return connected;
}

} // namespace

QByteArray s16le(const QList<qint16>& samples)
{
    QByteArray bytes(samples.size() * 2, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i) {
        qToLittleEndian(samples[i], bytes.data() + 2 * i);
    }
    return bytes;
}

PulseAudioPeer::PulseAudioPeer() : PulseAudioPeer(Options{}) {}

PulseAudioPeer::PulseAudioPeer(Options options) : m_options(options) {}

PulseAudioPeer::~PulseAudioPeer()
{
    stop();
}

QString PulseAudioPeer::server() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

QByteArray PulseAudioPeer::log()
{
    return m_log += m_process.readAll();
}

bool PulseAudioPeer::start(QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error) {
            *error = QStringLiteral("pulseaudio fixture: ") + text;
        }
        return false;
    };
    if (!m_dir.isValid()) {
        return fail(QStringLiteral("no private folder"));
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    // The source first: once the socket accepts, the source exists.
    QByteArray script;
    if (m_options.withSource) {
        script += "load-module module-pipe-source source_name=fifo_microphone file="
            + QFile::encodeName(m_dir.filePath(QStringLiteral("microphone.fifo"))) + " format=s16le rate="
            + QByteArray::number(m_options.rate) + " channels=" + QByteArray::number(m_options.channels) + "\n"
            "set-default-source fifo_microphone\n";
    }
    script += "load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socket) + "\n";
    QFile file(m_dir.filePath(QStringLiteral("server.pa")));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        return fail(QStringLiteral("cannot write the server script"));
    }
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH",
                             "PULSE_CONFIG_PATH", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(QString::fromLatin1(name), m_dir.path());
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/bin/pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("-F"), file.fileName(), QStringLiteral("--daemonize=no"),
                     QStringLiteral("--system=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                     QStringLiteral("--disable-shm=yes")});
    if (!m_process.waitForStarted(10000)) {
        return fail(m_process.errorString());
    }
    const auto running = [this] { return m_process.state() != QProcess::NotRunning; };
    if (!waitUntil([&] { return !running() || acceptsOn(socket); }) || !running()) {
        const QString output = QString::fromUtf8(log());
        stop();
        return fail(QStringLiteral("the server does not accept on ") + socket + QStringLiteral(": ") + output);
    }
    return true;
}

void PulseAudioPeer::stop()
{
    if (m_otherRecorder.state() != QProcess::NotRunning) {
        m_otherRecorder.kill();
        m_otherRecorder.waitForFinished(5000);
    }
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    terminateAndReap(m_process);
    m_log += m_process.readAll();
}

bool PulseAudioPeer::feed(const QByteArray& samples)
{
    // The server holds the FIFO open for reading, so this never waits.
    const int fd = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("microphone.fifo"))).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const QDeadlineTimer deadline(10000);
    qsizetype offset = 0;
    while (offset < samples.size() && !deadline.hasExpired()) {
        const ssize_t written = ::write(fd, samples.constData() + offset, std::size_t(samples.size() - offset));
        if (written > 0) {
            offset += written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
        ::poll(&ready, 1, 50);
    }
    ::close(fd);
    return offset == samples.size();
}

bool PulseAudioPeer::startOtherRecorder(QString* error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server());
    m_otherRecorder.setProcessEnvironment(environment);
    m_otherRecorder.setStandardOutputFile(QProcess::nullDevice());
    m_otherRecorder.start(QStringLiteral("/usr/bin/pacat"),
                          {QStringLiteral("--record"), QStringLiteral("--raw"), QStringLiteral("--device=fifo_microphone"),
                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=") + QString::number(m_options.rate),
                           QStringLiteral("--channels=") + QString::number(m_options.channels)});
    // Recording once what is fed is read at once.
    const bool draining = m_otherRecorder.waitForStarted(10000)
        && waitUntil([this] { return feed(QByteArray(2, '\0')) && unreadBytes() == 0; });
    if (!draining && error) {
        *error = QStringLiteral("pulseaudio fixture: pacat does not record: ")
            + QString::fromUtf8(m_otherRecorder.readAllStandardError());
    }
    return draining;
}

qint64 PulseAudioPeer::unreadBytes() const
{
    const int fd = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("microphone.fifo"))).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int pending = 0;
    const bool known = ::ioctl(fd, FIONREAD, &pending) == 0;
    ::close(fd);
    return known ? pending : -1;
}

} // namespace vesk::test
