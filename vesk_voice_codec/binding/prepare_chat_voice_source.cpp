#include "vesk_voice_codec/binding/prepare_chat_voice_source.h"

#include "core/crypto/chat_crypto_service.h"
#include "core/util/errors.h"
#include "vesk_voice_codec/binding/voice_codec_engine.h"
#include "vesk_voice_codec/binding/voice_conversion_queue.h"
#include "vesk_voice_codec/binding/voice_file_sniffing.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>

namespace vesk {

namespace {

constexpr qint64 kMaxVoiceFileBytes = 64 * 1024 * 1024;

// The local file a source names, or "" when it is no existing local file.
QString localFileOf(const QString& source)
{
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1StringView("file"), Qt::CaseInsensitive) != 0) {
        return {};
    }
    const QString path = url.toLocalFile();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool stillCurrent(const std::function<bool()>& isCurrent)
{
    return !isCurrent || isCurrent();
}

[[noreturn]] void ownerChanged()
{
    throw StateError(QStringLiteral("voice_owner_changed"));
}

} // namespace

QCoro::Task<PreparedVoiceSource> prepareChatVoiceSource(VoiceConversionRuntime runtime, ChatVoiceServices state,
                                                        QString source, std::function<bool()> isCurrent,
                                                        std::shared_ptr<const VoiceCodecEngine> codec)
{
    const QString file = localFileOf(source);
    if (file.isEmpty() || !co_await isOpusVoiceFile(file)) {
        co_return PreparedVoiceSource(source);
    }
    if (!codec) {
        codec = std::make_shared<const NativeVoiceCodecEngine>(runtime.codec);
    }
    if (!codec->available()) {
        throw StateError(QStringLiteral("voice_codec_unavailable"));
    }
    if (QFileInfo(file).size() > kMaxVoiceFileBytes) {
        throw FormatError(QStringLiteral("voice_codec_input_limit"));
    }
    if (!stillCurrent(isCurrent)) {
        ownerChanged();
    }

    const std::shared_ptr<ChatCryptoService> crypto = state.crypto;
    const qint64 generation = crypto->temporaryPlaintextGeneration();
    const QString extension = QStringLiteral("wav");
    const std::optional<QString> allocated = co_await crypto->createTemporaryPlaintextFile(extension, generation);
    if (!allocated) {
        ownerChanged();
    }
    const QString temporary = *allocated;

    std::exception_ptr failure;
    try {
        // Named, not temporaries inside the co_await: GCC 12 destroys such
        // argument temporaries twice.
        VoiceConversionQueue::OwnershipCheck turnIsCurrent = [isCurrent, crypto, generation]() {
            return stillCurrent(isCurrent) && crypto->temporaryPlaintextGeneration() == generation;
        };
        VoiceConversionQueue::Job job = [codec, file, temporary]() { return codec->decode(file, temporary); };
        co_await runtime.queue->run(std::move(turnIsCurrent), std::move(job));
        if (!stillCurrent(isCurrent)) {
            ownerChanged();
        }
        QCoro::Task<bool> tracking = crypto->trackTemporaryPlaintext(temporary, generation);
        if (!co_await std::move(tracking)) {
            ownerChanged();
        }
        state.attachmentCache->registerTemporaryPlaintext(state.signedInUserId(), temporary);
        PreparedVoiceSource::Release release = [crypto, temporary]() {
            return crypto->discardTemporaryPlaintext(temporary);
        };
        PreparedVoiceSource prepared(QUrl::fromLocalFile(temporary).toString(QUrl::FullyEncoded), std::move(release));
        co_return prepared;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await crypto->discardTemporaryPlaintext(temporary);
    } catch (...) {
        // The conversion's own error is the one to report.
    }
    std::rethrow_exception(failure);
}

} // namespace vesk
