#include "core/api/upload/chat_resumable_upload.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_transport.h"

namespace vesk {

ChatResumableUpload::~ChatResumableUpload() = default;

ChatResumableUploadFactory::~ChatResumableUploadFactory() = default;

void TolvaneApi::setChatResumableUploadFactory(std::shared_ptr<ChatResumableUploadFactory> factory)
{
    m_transport->chatResumableUploads = std::move(factory);
}

std::shared_ptr<ChatResumableUploadFactory> TolvaneApi::chatResumableUploadFactory() const
{
    return m_transport->chatResumableUploads;
}

} // namespace vesk
