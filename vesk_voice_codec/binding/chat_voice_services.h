// What voice playback preparation uses of the chat crypto service and the
// chat attachment cache; the application state hands in the real ones.
#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class ChatCryptoServiceInterface {
public:
    virtual ~ChatCryptoServiceInterface();

    // Changes whenever every temporary plaintext file is cleared.
    [[nodiscard]] virtual qint64 temporaryPlaintextGeneration() const = 0;
    // A new, not yet existing path in the private plaintext folder (prefix
    // "vesk-chat-clear"), or none once the generation moved on.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> createTemporaryPlaintextFile(QString extension,
                                                                                           qint64 generation)
        = 0;
    // Starts the default 600 s tracking; false (the file deleted) when the
    // file is not ours or the generation moved on.
    virtual bool trackTemporaryPlaintext(QString file, qint64 generation) = 0;
    [[nodiscard]] virtual QCoro::Task<void> discardTemporaryPlaintext(QString file) = 0;
};

class ChatAttachmentCacheInterface {
public:
    virtual ~ChatAttachmentCacheInterface();

    // Clearing the account then deletes the file too.
    virtual void registerTemporaryPlaintext(QString accountId, QString file) = 0;
};

// The parts of the application state that playback preparation reads. The
// services live as long as the state; shared ownership keeps a running
// preparation safe anyway.
struct ChatVoiceServices {
    std::shared_ptr<ChatCryptoServiceInterface> crypto;
    std::shared_ptr<ChatAttachmentCacheInterface> attachmentCache;
    std::function<QString()> signedInUserId;
};

} // namespace vesk
