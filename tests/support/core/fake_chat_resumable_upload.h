#pragma once

#include "core/api/upload/chat_resumable_upload.h"

#include <QList>

#include <exception>
#include <optional>

namespace vesk {

// For tests: records what each resumable upload was built with and sent,
// and answers every send with `result`, or fails it with `failure`.
class FakeChatResumableUploadFactory final : public ChatResumableUploadFactory {
public:
    struct Send {
        // Weak: the client holds this factory.
        std::weak_ptr<TolvaneApi> api;
        qint64 preparationBudgetMicros = 0;
        QString target;
        MultipartFields fields;
        MultipartFiles files;
        bool currentAtSend = false;
        std::function<bool()> isCurrent;
        UploadProgress onProgress;
    };

    [[nodiscard]] std::unique_ptr<ChatResumableUpload> create(std::shared_ptr<TolvaneApi> api,
                                                              qint64 preparationBudgetMicros,
                                                              ChatUploadDelay delay) override;

    QList<Send> sends;
    int created = 0;
    JsonObject result{{QStringLiteral("id"), QStringLiteral("resumable")}};
    std::exception_ptr failure;
};

} // namespace vesk
