#include "tests/support/core/fake_chat_resumable_upload.h"

namespace vesk {

namespace {

class FakeChatResumableUpload final : public ChatResumableUpload {
public:
    FakeChatResumableUpload(FakeChatResumableUploadFactory* factory, std::weak_ptr<TolvaneApi> api, qint64 budget)
        : m_factory(factory), m_api(std::move(api)), m_budget(budget)
    {
    }

    QCoro::Task<JsonObject> send(QString target, MultipartFields fields, MultipartFiles files,
                                 std::function<bool()> isCurrent, UploadProgress onProgress, Checkpoint) override
    {
        FakeChatResumableUploadFactory::Send send;
        send.api = m_api;
        send.preparationBudgetMicros = m_budget;
        send.target = std::move(target);
        send.fields = std::move(fields);
        send.files = std::move(files);
        send.currentAtSend = isCurrent && isCurrent();
        send.isCurrent = std::move(isCurrent);
        send.onProgress = std::move(onProgress);
        m_factory->sends.append(send);
        return answer(m_factory->result, m_factory->failure);
    }

private:
    static QCoro::Task<JsonObject> answer(JsonObject result, std::exception_ptr failure)
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return result;
    }

    FakeChatResumableUploadFactory* m_factory;
    std::weak_ptr<TolvaneApi> m_api;
    qint64 m_budget;
};

} // namespace

std::unique_ptr<ChatResumableUpload> FakeChatResumableUploadFactory::create(std::shared_ptr<TolvaneApi> api,
                                                                            qint64 preparationBudgetMicros,
                                                                            ChatUploadDelay)
{
    ++created;
    return std::make_unique<FakeChatResumableUpload>(this, std::move(api), preparationBudgetMicros);
}

} // namespace vesk
