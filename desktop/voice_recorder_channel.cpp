#include "desktop/voice_recorder_channel.h"

#include "core/util/files/file_safety.h"
#include "core/util/files/private_temporary_root.h"
#include "desktop/channel_conventions.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QFile>
#include <QUuid>
#include <QtEndian>

#include <pulse/context.h>
#include <pulse/sample.h>
#include <pulse/timeval.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include <unistd.h>

namespace vesk {
namespace {

constexpr quint32 kSampleRate = 48000;
constexpr quint32 kBytesPerSecond = kSampleRate * 2;
constexpr std::size_t kHeaderSize = 44;
// 20 ms of audio per delivery.
constexpr quint32 kFragmentBytes = 1920;
// The longest the window thread waits for the sound server.
constexpr pa_usec_t kServerWaitMicros = 5 * PA_USEC_PER_SEC;

const char* const kFailed = "voice_recording_failed";

std::array<char, kHeaderSize> wavHeader(quint32 dataBytes)
{
    std::array<char, kHeaderSize> header{};
    char* out = header.data();
    const auto text = [&out](const char* four) {
        std::memcpy(out, four, 4);
        out += 4;
    };
    const auto u32 = [&out](quint32 value) {
        qToLittleEndian(value, out);
        out += 4;
    };
    const auto u16 = [&out](quint16 value) {
        qToLittleEndian(value, out);
        out += 2;
    };
    text("RIFF");
    u32(dataBytes + 36);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kSampleRate);
    u32(kBytesPerSecond);
    u16(2);  // block alignment
    u16(16); // bits per sample
    text("data");
    u32(dataBytes);
    return header;
}

qint64 durationMs(quint64 bytes)
{
    return qint64(bytes * 1000 / kBytesPerSecond);
}

} // namespace

// One recording: its WAV file and its capture stream. The capture side is
// PulseAudio's threaded mainloop: its read callback writes each delivered
// fragment under the mutex; the window thread drives the stream with the
// mainloop lock held and never waits on the server longer than 5 s.
class VoiceRecording {
public:
    explicit VoiceRecording(const VoiceRecorderOptions& options)
        : m_server(QFile::encodeName(options.server)), m_maxBytes(options.maxDataBytes)
    {
    }

    // Stops capture and deletes the file unless "stop" handed it over.
    ~VoiceRecording()
    {
        stopCapture();
        const std::lock_guard lock(m_mutex);
        m_file.reset();
        deleteFile();
    }

    VoiceRecording(const VoiceRecording&) = delete;
    VoiceRecording& operator=(const VoiceRecording&) = delete;

    ChannelOutcome start()
    {
        const std::optional<CheckedFolder> root = openPrivateTemporaryRoot();
        if (!root) {
            return ChannelOutcome::failure(kFailed, "Voice directory unavailable");
        }
        const QUuid id = QUuid::createUuid();
        if (id.isNull()) {
            return ChannelOutcome::failure(kFailed, "Voice filename unavailable");
        }
        const QString folderPath = root->path + QStringLiteral("/VeskVoice");
        QString reason;
        m_folder = openOwnChildFolder(root->fd.get(), QStringLiteral("VeskVoice"), FolderRules{}, &reason);
        if (!m_folder.isOpen()) {
            return ChannelOutcome::failure(kFailed, QStringLiteral("create_directories: ") + reason + QStringLiteral(": ")
                                                        + folderPath);
        }
        const QString name = QStringLiteral("voice-") + id.toString(QUuid::WithBraces).toUpper() + QStringLiteral(".wav");
        m_file = createNewFile(m_folder.get(), name, 0600);
        if (!m_file.isOpen()) {
            return ChannelOutcome::failure(kFailed, "Cannot create voice file");
        }
        m_fileName = name;
        m_path = folderPath + u'/' + name;
        const std::array<char, kHeaderSize> placeholder{};
        if (!writeAll(m_file.get(), placeholder.data(), placeholder.size())) {
            return ChannelOutcome::failure(kFailed, "Cannot create voice file");
        }
        if (const char* failure = startCapture()) {
            return ChannelOutcome::failure(kFailed, failure);
        }
        return ChannelOutcome::success({{QStringLiteral("path"), m_path}});
    }

    ChannelOutcome finish()
    {
        stopCapture();
        const std::lock_guard lock(m_mutex);
        const quint64 bytes = m_bytes.load();
        if (m_failed.load() || bytes == 0) {
            m_file.reset();
            deleteFile();
            return ChannelOutcome::failure(kFailed, "Voice recording failed");
        }
        const std::array<char, kHeaderSize> header = wavHeader(quint32(bytes));
        if (::pwrite(m_file.get(), header.data(), header.size(), 0) != qint64(header.size()) || !m_file.close()) {
            return ChannelOutcome::failure(kFailed, "Cannot save voice recording");
        }
        // The file is the caller's now.
        m_fileName.clear();
        return ChannelOutcome::success({
            {QStringLiteral("path"), m_path},
            {QStringLiteral("size"), QVariant::fromValue<qlonglong>(qlonglong(bytes + kHeaderSize))},
            {QStringLiteral("durationMs"), QVariant::fromValue<qlonglong>(durationMs(bytes))},
        });
    }

    // The peak since the last query (then reset), its level and the length.
    QVariantMap level()
    {
        const int peak = m_peak.exchange(0);
        return {
            {QStringLiteral("amplitude"), peak},
            {QStringLiteral("level"), double(peak) / 32767.0},
            {QStringLiteral("durationMs"), QVariant::fromValue<qlonglong>(durationMs(m_bytes.load()))},
        };
    }

    // The failure message, or nullptr once the stream is in the asked state.
    const char* setPaused(bool paused)
    {
        if (!m_stream) {
            return "Voice is not recording";
        }
        if (m_paused.load() == paused) {
            return nullptr;
        }
        // Set first: what arrives while the server corks is dropped.
        m_paused = paused;
        return cork(paused) ? nullptr : "Cannot change recording state";
    }

private:
    const char* startCapture()
    {
        constexpr const char* kUnavailable = "Microphone unavailable or permission denied";
        m_mainloop = pa_threaded_mainloop_new();
        if (!m_mainloop) {
            return kUnavailable;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "VESK");
        if (!m_context || pa_threaded_mainloop_start(m_mainloop) < 0) {
            return kUnavailable;
        }
        const std::lock_guard lock(m_mainloopLock);
        pa_context_set_state_callback(m_context, &VoiceRecording::signalContext, this);
        if (pa_context_connect(m_context, m_server.isEmpty() ? nullptr : m_server.constData(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr)
            < 0) {
            return kUnavailable;
        }
        const auto contextSettled = [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
                                                 || pa_context_get_state(m_context) == PA_CONTEXT_READY; };
        if (!waitFor(contextSettled) || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            return kUnavailable;
        }
        const pa_sample_spec wanted{.format = PA_SAMPLE_S16LE, .rate = kSampleRate, .channels = 1};
        m_stream = pa_stream_new(m_context, "Голосовое сообщение", &wanted, nullptr);
        if (!m_stream) {
            return "Cannot prepare microphone";
        }
        pa_stream_set_state_callback(m_stream, &VoiceRecording::signalStream, this);
        pa_stream_set_read_callback(m_stream, &VoiceRecording::onRead, this);
        const pa_buffer_attr buffering{
            .maxlength = quint32(-1),
            .tlength = quint32(-1),
            .prebuf = quint32(-1),
            .minreq = quint32(-1),
            .fragsize = kFragmentBytes,
        };
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, nullptr, &buffering, flags) < 0) {
            return kUnavailable;
        }
        const auto streamSettled = [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))
                                                || pa_stream_get_state(m_stream) == PA_STREAM_READY; };
        // No source, or one we may not read: the stream fails.
        if (!waitFor(streamSettled) || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            return kUnavailable;
        }
        // Anything else would be written as 48 kHz mono and mislabelled.
        const pa_sample_spec* granted = pa_stream_get_sample_spec(m_stream);
        if (!granted || granted->format != wanted.format || granted->rate != wanted.rate
            || granted->channels != wanted.channels) {
            return "Cannot start microphone";
        }
        m_recording = true;
        if (!corkLocked(false)) {
            return "Cannot start microphone";
        }
        return nullptr;
    }

    // Ends capture for good: no fragment is written after it returns.
    void stopCapture()
    {
        m_recording = false;
        if (!m_mainloop) {
            return;
        }
        {
            const std::lock_guard lock(m_mainloopLock);
            if (m_stream) {
                pa_stream_set_read_callback(m_stream, nullptr, nullptr);
                pa_stream_set_state_callback(m_stream, nullptr, nullptr);
                pa_stream_disconnect(m_stream);
                pa_stream_unref(m_stream);
                m_stream = nullptr;
            }
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
    }

    bool cork(bool corked)
    {
        const std::lock_guard lock(m_mainloopLock);
        return corkLocked(corked);
    }

    bool corkLocked(bool corked)
    {
        struct Answer {
            pa_threaded_mainloop* mainloop;
            bool arrived = false;
            bool succeeded = false;
        } answer{.mainloop = m_mainloop};
        const auto onAnswer = [](pa_stream*, int success, void* userdata) {
            auto* reply = static_cast<Answer*>(userdata);
            reply->arrived = true;
            reply->succeeded = success != 0;
            pa_threaded_mainloop_signal(reply->mainloop, 0);
        };
        pa_operation* operation = pa_stream_cork(m_stream, corked ? 1 : 0, onAnswer, &answer);
        if (!operation) {
            return false;
        }
        waitFor([&] { return answer.arrived || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!answer.arrived) {
            // The answer must never reach a frame that is gone.
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
        return answer.arrived && answer.succeeded;
    }

    // Waits (mainloop lock held) until settled() or the server's time is up.
    bool waitFor(const std::function<bool()>& settled)
    {
        struct Deadline {
            pa_threaded_mainloop* mainloop;
            bool passed = false;
        } deadline{.mainloop = m_mainloop};
        const auto onDeadline = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
            auto* reached = static_cast<Deadline*>(userdata);
            reached->passed = true;
            pa_threaded_mainloop_signal(reached->mainloop, 0);
        };
        pa_time_event* timer = pa_context_rttime_new(m_context, pa_rtclock_now() + kServerWaitMicros, onDeadline, &deadline);
        while (!settled() && !deadline.passed) {
            pa_threaded_mainloop_wait(m_mainloop);
        }
        if (timer) {
            pa_threaded_mainloop_get_api(m_mainloop)->time_free(timer);
        }
        return settled();
    }

    static void signalContext(pa_context*, void* userdata)
    {
        pa_threaded_mainloop_signal(static_cast<VoiceRecording*>(userdata)->m_mainloop, 0);
    }

    static void signalStream(pa_stream*, void* userdata)
    {
        pa_threaded_mainloop_signal(static_cast<VoiceRecording*>(userdata)->m_mainloop, 0);
    }

    // The capture callback, on the mainloop's thread.
    static void onRead(pa_stream* stream, size_t, void* userdata)
    {
        auto* self = static_cast<VoiceRecording*>(userdata);
        for (;;) {
            const void* data = nullptr;
            size_t size = 0;
            if (pa_stream_peek(stream, &data, &size) < 0) {
                self->m_failed = true;
                return;
            }
            if (size == 0) {
                return;
            }
            self->consume(static_cast<const char*>(data), size);
            pa_stream_drop(stream);
        }
    }

    void consume(const char* data, std::size_t size)
    {
        if (!m_recording.load() || m_paused.load()) {
            return;
        }
        if (!data) {
            // A hole in the stream: audio was lost.
            m_failed = true;
            return;
        }
        const std::lock_guard lock(m_mutex);
        const std::size_t count = size & ~std::size_t(1);
        if (m_bytes.load() + count > m_maxBytes) {
            m_failed = true;
        }
        if (m_failed.load()) {
            return;
        }
        if (!writeAll(m_file.get(), data, count)) {
            m_failed = true;
            return;
        }
        m_bytes += count;
        int peak = 0;
        for (std::size_t i = 0; i < count; i += 2) {
            const int sample = qFromLittleEndian<qint16>(data + i);
            peak = std::max(peak, sample == -32768 ? 32767 : std::abs(sample));
        }
        int stored = m_peak.load();
        while (peak > stored && !m_peak.compare_exchange_weak(stored, peak)) {
        }
    }

    // Mutex held.
    void deleteFile()
    {
        if (!m_fileName.isEmpty() && m_folder.isOpen()) {
            ::unlinkat(m_folder.get(), QFile::encodeName(m_fileName).constData(), 0);
        }
        m_fileName.clear();
    }

    // The mainloop's own lock, held while the window thread talks to the
    // server.
    class MainloopLock {
    public:
        explicit MainloopLock(pa_threaded_mainloop*& mainloop) : m_mainloop(mainloop) {}
        void lock() { pa_threaded_mainloop_lock(m_mainloop); }
        void unlock() { pa_threaded_mainloop_unlock(m_mainloop); }

    private:
        pa_threaded_mainloop*& m_mainloop;
    };

    const QByteArray m_server;
    const quint64 m_maxBytes;
    pa_threaded_mainloop* m_mainloop = nullptr;
    MainloopLock m_mainloopLock{m_mainloop};
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;

    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_failed{false};
    std::atomic<quint64> m_bytes{0};
    std::atomic<int> m_peak{0};

    // Guards the file between the capture callback, finishing and deleting.
    std::mutex m_mutex;
    FileDescriptor m_folder;
    FileDescriptor m_file;
    QString m_fileName; // empty once handed over or deleted
    QString m_path;
};

VoiceRecorderChannel::VoiceRecorderChannel(BinaryMessenger& messenger, VoiceRecorderOptions options)
    : m_options(std::move(options)),
      m_channel(std::make_unique<MethodChannel>(QString(host_channels::kVoiceRecorder), &messenger))
{
    m_channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, result); });
}

VoiceRecorderChannel::~VoiceRecorderChannel()
{
    m_channel.reset();
    m_recording.reset();
}

void VoiceRecorderChannel::handle(const MethodCall& call, const MethodResult& result)
{
    const QString& method = call.method;
    if (method == u"start") {
        if (m_recording) {
            result.error(QStringLiteral("busy"), QStringLiteral("Voice is already recording"));
            return;
        }
        m_recording = std::make_unique<VoiceRecording>(m_options);
        const ChannelOutcome started = m_recording->start();
        if (!started.succeeded()) {
            m_recording.reset();
        }
        started.answer(result);
    } else if (method == u"stop") {
        if (!m_recording) {
            result.success(QVariantMap());
            return;
        }
        const ChannelOutcome finished = m_recording->finish();
        m_recording.reset();
        finished.answer(result);
    } else if (method == u"cancel") {
        m_recording.reset();
        result.success(QVariantMap{{QStringLiteral("cancelled"), true}});
    } else if (method == u"amplitude") {
        result.success(m_recording ? m_recording->level() : QVariantMap());
    } else if (method == u"pause" || method == u"resume") {
        if (!m_recording) {
            result.success(QVariantMap());
            return;
        }
        if (const char* failure = m_recording->setPaused(method == u"pause")) {
            result.error(QString::fromLatin1(kFailed), QString::fromLatin1(failure));
            return;
        }
        result.success(m_recording->level());
    } else {
        result.notImplemented();
    }
}

} // namespace vesk
