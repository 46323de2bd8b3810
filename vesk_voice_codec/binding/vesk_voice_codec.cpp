#include "vesk_voice_codec/binding/vesk_voice_codec.h"

#include "core/util/errors.h"
#include "vesk_voice_codec/binding/voice_codec_exception.h"
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <qcoro/qcorofuture.h>

#include <QCoreApplication>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <dlfcn.h>

namespace vesk {

namespace {

constexpr auto kLibraryFile = "libvesk_voice_codec.so";

using VersionFunction = decltype(&vesk_voice_codec_version);
using DecodeFunction = decltype(&vesk_voice_decode);
using EncodeSliceFunction = decltype(&vesk_voice_encode_slice);

// Opened again on every use: dlopen hands back the loaded object. Never
// closed, so the library stays for the process's life.
void* openLibrary(const QString& path)
{
    if (path.isEmpty()) {
        return nullptr;
    }
    return ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

template<typename Function>
Function lookUp(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

struct CallResult {
    bool loaded = false;
    qint32 status = 0;
};

// Runs on the worker: copies of the arguments only.
CallResult callLibrary(QString libraryPath, QByteArray input, QByteArray output, bool encode, qint64 startMs,
                       qint64 endMs)
{
    void* library = openLibrary(libraryPath);
    if (library == nullptr) {
        return {};
    }
    if (encode) {
        const auto function = lookUp<EncodeSliceFunction>(library, "vesk_voice_encode_slice");
        if (function == nullptr) {
            return {};
        }
        return {true,
                function(input.constData(), output.constData(), VeskVoiceCodec::kVoiceBitrate, startMs, endMs)};
    }
    const auto function = lookUp<DecodeFunction>(library, "vesk_voice_decode");
    if (function == nullptr) {
        return {};
    }
    return {true, function(input.constData(), output.constData())};
}

QCoro::Task<void> convert(QString libraryPath, QString input, QString output, bool encode, qint64 startMs,
                          qint64 endMs)
{
    // A string with a lone surrogate has no UTF-8 form; converting it would
    // silently name another file.
    if (!input.isValidUtf16() || !output.isValidUtf16()) {
        throw VoiceCodecException(7);
    }
    // The future is named so no argument temporary lives in the co_await
    // (GCC 12 may destroy those twice).
    QFuture<CallResult> call
        = QtConcurrent::run(callLibrary, libraryPath, input.toUtf8(), output.toUtf8(), encode, startMs, endMs);
    const CallResult result = co_await call;
    if (!result.loaded) {
        throw StateError(QStringLiteral("voice_codec_unavailable"));
    }
    if (result.status != 0) {
        throw VoiceCodecException(result.status);
    }
}

} // namespace

VeskVoiceCodec::VeskVoiceCodec(QString programFolder) : m_folder(std::move(programFolder)) {}

QString VeskVoiceCodec::defaultProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString VeskVoiceCodec::libraryPath() const
{
    if (m_folder.isEmpty() || !QDir::isAbsolutePath(m_folder)) {
        return {};
    }
    return QDir(m_folder).absoluteFilePath(QLatin1StringView(kLibraryFile));
}

bool VeskVoiceCodec::available() const
{
    void* library = openLibrary(libraryPath());
    if (library == nullptr) {
        return false;
    }
    const auto version = lookUp<VersionFunction>(library, "vesk_voice_codec_version");
    return version != nullptr && version() == kLibraryVersion;
}

QCoro::Task<void> VeskVoiceCodec::encode(QString input, QString output, std::optional<qint64> endMs,
                                         qint64 startMs) const
{
    return convert(libraryPath(), std::move(input), std::move(output), true, startMs, endMs.value_or(-1));
}

QCoro::Task<void> VeskVoiceCodec::decode(QString input, QString output) const
{
    return convert(libraryPath(), std::move(input), std::move(output), false, 0, -1);
}

} // namespace vesk
