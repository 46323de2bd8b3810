#include "vesk_voice_codec/binding/chat_voice_services.h"

namespace vesk {

ChatCryptoServiceInterface::~ChatCryptoServiceInterface() = default;
ChatAttachmentCacheInterface::~ChatAttachmentCacheInterface() = default;

} // namespace vesk
