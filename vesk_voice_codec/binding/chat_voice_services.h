// What voice playback preparation uses of the application state: the chat
// crypto service keeps the decoded file, the attachment cache forgets it on
// the account's clear.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vesk {

class ChatCryptoService;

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
    std::shared_ptr<ChatCryptoService> crypto;
    std::shared_ptr<ChatAttachmentCacheInterface> attachmentCache;
    std::function<QString()> signedInUserId;
};

} // namespace vesk
