#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vesk::test {

// Debian's pulseaudio for one test: its own socket and folders in a private
// temporary folder, no other module than the native protocol (anonymous,
// on that socket only) and, unless told otherwise, a FIFO source
// (module-pipe-source) as the default source, which the test feeds with
// raw samples. Stopped when the object goes.
class PulseAudioPeer {
public:
    struct Options {
        bool withSource = true;
        quint32 rate = 48000;
        quint32 channels = 1;
    };

    PulseAudioPeer();
    explicit PulseAudioPeer(Options options);
    ~PulseAudioPeer();
    PulseAudioPeer(const PulseAudioPeer&) = delete;
    PulseAudioPeer& operator=(const PulseAudioPeer&) = delete;

    // Starts the server and waits (bounded) until its socket accepts.
    bool start(QString* error = nullptr);
    void stop();

    // The server address for clients: "unix:" and the socket's path.
    [[nodiscard]] QString server() const;
    // Writes s16le samples into the source's FIFO; false when they could
    // not all be written within 10 s.
    bool feed(const QByteArray& samples);
    // Bytes fed that the server has not read from the FIFO yet. A FIFO
    // source is read only while some stream records from it.
    [[nodiscard]] qint64 unreadBytes() const;
    // Another program recording from the source (pacat, into /dev/null),
    // as when a second application uses the microphone: the source keeps
    // running whatever the stream under test does.
    bool startOtherRecorder(QString* error = nullptr);
    [[nodiscard]] QByteArray log();

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    QProcess m_otherRecorder;
    QByteArray m_log;
};

// Samples as s16le bytes.
[[nodiscard]] QByteArray s16le(const QList<qint16>& samples);

} // namespace vesk::test
