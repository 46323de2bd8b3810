#include "vesk_voice_codec/binding/chat_voice_services.h"

namespace vesk {

ChatAttachmentCacheInterface::~ChatAttachmentCacheInterface() = default;

} // namespace vesk
