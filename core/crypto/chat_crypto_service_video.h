#pragma once

#include "core/json/json_value.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class ChatCryptoService;

// What an opened encrypted chat video decrypts its frames with. The key is
// shared with the stream, which zeroes it when it closes; `isCurrent` is the
// stream's current test (account, lock, generations, expiry).
struct ChatVideoFrameSource {
    JsonObject binding;
    std::shared_ptr<SecureBytes> contentKey;
    QString clientMessageId;
    // The thread's server id.
    QString conversationId;
    QString nonceText;
    std::function<bool()> isCurrent;
};

// (whole stored frame, chunk index) → that chunk's plaintext, the relay
// codec's frame decryptor.
using ChatVideoFrameDecryptor = std::function<QCoro::Task<SecureBytes>(QByteArray, qint64)>;

// A frame decryptor that fails with the state error "stale_chat_media" once
// the stream is no longer current, before it touches the frame, and is
// otherwise ChatCryptoService::decryptFileV4Frame. `service` outlives it.
[[nodiscard]] ChatVideoFrameDecryptor chatVideoFrameDecryptor(ChatCryptoService& service, ChatVideoFrameSource source);

} // namespace vesk
