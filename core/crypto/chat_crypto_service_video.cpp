#include "core/crypto/chat_crypto_service_video.h"

#include "core/crypto/chat_crypto_service.h"
#include "core/util/errors.h"

namespace vesk {

namespace {

// A free coroutine with its arguments by value: nothing it reads lives in a
// lambda that may go away while it waits.
QCoro::Task<SecureBytes> decryptCurrentFrame(ChatCryptoService* service,
                                             std::shared_ptr<const ChatVideoFrameSource> source, QByteArray frame,
                                             qint64 index)
{
    if (!source->isCurrent || !source->isCurrent()) {
        throw StateError(QStringLiteral("stale_chat_media"));
    }
    SecureBytes key = source->contentKey ? source->contentKey->copy() : SecureBytes();
    QCoro::Task<SecureBytes> opening = service->decryptFileV4Frame(source->binding, std::move(key),
                                                                   source->clientMessageId, source->conversationId,
                                                                   std::move(frame), index, source->nonceText);
    co_return co_await std::move(opening);
}

} // namespace

ChatVideoFrameDecryptor chatVideoFrameDecryptor(ChatCryptoService& service, ChatVideoFrameSource source)
{
    auto shared = std::make_shared<const ChatVideoFrameSource>(std::move(source));
    return [service = &service, shared](QByteArray frame, qint64 index) {
        return decryptCurrentFrame(service, shared, std::move(frame), index);
    };
}

} // namespace vesk
