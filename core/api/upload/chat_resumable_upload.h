#pragma once

#include "core/api/upload/multipart_types.h"
#include "core/json/json_value.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class TolvaneApi;

// The resumable chunked upload of the chat transfer layer: announces the
// files of one message, sends only the 1 MiB parts the service lacks and
// finishes the message. Chat transfer implements it; the API client uses
// it for large publications.
class ChatResumableUpload {
public:
    // Called with (uploaded bytes, total bytes); the send waits for it.
    using Checkpoint = std::function<QCoro::Task<void>(qint64 uploaded, qint64 total)>;

    virtual ~ChatResumableUpload();

    // `fields` must hold "client_message_id". Fails with TolvaneApiException
    // 409 "stale_auth_context" once `isCurrent` answers false.
    [[nodiscard]] virtual QCoro::Task<JsonObject> send(QString target, MultipartFields fields, MultipartFiles files,
                                                       std::function<bool()> isCurrent, UploadProgress onProgress = {},
                                                       Checkpoint onCheckpoint = {}) = 0;
};

// The wait between preparation polls.
using ChatUploadDelay = std::function<QCoro::Task<void>(qint64 micros)>;

// Held by the client it is installed on: it must not hold that client.
class ChatResumableUploadFactory {
public:
    virtual ~ChatResumableUploadFactory();

    [[nodiscard]] virtual std::unique_ptr<ChatResumableUpload> create(std::shared_ptr<TolvaneApi> api,
                                                                      qint64 preparationBudgetMicros,
                                                                      ChatUploadDelay delay) = 0;
};

} // namespace vesk
