#include "core/state/media_cache/chat_attachment_storage.h"

namespace vesk {

ChatAttachmentStorage::~ChatAttachmentStorage() = default;

} // namespace vesk
