#include "vesk_voice_codec/binding/encode_voice_recording.h"

#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "vesk_voice_codec/binding/vesk_voice_codec.h"
#include "vesk_voice_codec/binding/voice_codec_exception.h"
#include "vesk_voice_codec/binding/voice_conversion_queue.h"
#include "vesk_voice_codec/binding/voice_file_sniffing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace vesk {

namespace {

constexpr int kNameRandomBytes = 16;

QString encodedOutputPath(const QString& recording)
{
    const QString name = QStringLiteral("vesk-voice-")
        + QString::fromLatin1(SecureRandom::secure().bytes(kNameRandomBytes).toHex()) + QStringLiteral(".ogg");
    return QDir(QFileInfo(recording).absolutePath()).filePath(name);
}

bool stillCurrent(const std::function<bool()>& isCurrent)
{
    return !isCurrent || isCurrent();
}

// Status 6 means the path held a file that is not ours: leave it.
bool outputIsOurs(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VoiceCodecException& codecError) {
        return codecError.code() != 6;
    } catch (...) {
        return true;
    }
}

} // namespace

QCoro::Task<QString> encodeVoiceRecording(VoiceConversionRuntime runtime, QString recording,
                                          EncodeVoiceOptions options)
{
    if (!co_await isPcmVoiceRecording(recording)) {
        co_return recording;
    }
    if (!runtime.codec->available()) {
        throw StateError(QStringLiteral("voice_codec_unavailable"));
    }
    if (!stillCurrent(options.isCurrent)) {
        throw StateError(QStringLiteral("voice_owner_changed"));
    }
    const QString output = encodedOutputPath(recording);
    std::exception_ptr failure;
    try {
        // Named, not a temporary inside the co_await: GCC 12 destroys such
        // argument temporaries twice.
        VoiceConversionQueue::Job job = [codec = runtime.codec, recording, output, options]() {
            return codec->encode(recording, output, options.endMs, options.startMs);
        };
        co_await runtime.queue->run(options.isCurrent, std::move(job));
        if (!stillCurrent(options.isCurrent)) {
            throw StateError(QStringLiteral("voice_owner_changed"));
        }
        if (!co_await isOpusVoiceFile(output)) {
            throw FormatError(QStringLiteral("invalid_voice_codec_output"));
        }
        if (!QFile::remove(recording) && QFileInfo::exists(recording)) {
            throw StateError(QStringLiteral("voice_recording_not_deleted"));
        }
        co_return output;
    } catch (...) {
        failure = std::current_exception();
    }
    if (outputIsOurs(failure) && QFileInfo::exists(output)) {
        QFile::remove(output);
    }
    std::rethrow_exception(failure);
}

} // namespace vesk
