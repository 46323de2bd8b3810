#pragma once

#include "core/api/tolvane_api.h"

#include <functional>
#include <memory>

namespace vesk {

// A view of the client bound to one account: each call is forwarded to the
// parent, and its result is delivered only while that account is current;
// otherwise the stale-context error takes its place.
class AccountBoundTolvaneApi final : public TolvaneApi {
public:
    AccountBoundTolvaneApi(Tag, std::shared_ptr<TolvaneApi> parent, std::function<bool()> currentAccount);

    [[nodiscard]] const std::shared_ptr<TolvaneApi>& parent() const noexcept { return m_parent; }

    // Not closed and the account check answers true, asked afresh each time.
    [[nodiscard]] bool isCurrent() const;
    void requireCurrentAccount() const;
    [[noreturn]] void throwStaleAccount() const;

    template<typename T>
    [[nodiscard]] QCoro::Task<T> runBound(std::function<QCoro::Task<T>()> action,
                                          std::function<QCoro::Task<void>(T)> onStale = {});

    [[nodiscard]] QCoro::Task<JsonObject> getJson(QString path) override;
    [[nodiscard]] QCoro::Task<JsonObject> postJson(QString path, std::optional<JsonObject> body = {},
                                                   std::optional<qint64> requestTimeoutMicros = {}) override;
    [[nodiscard]] QCoro::Task<JsonObject> putJson(QString path, JsonObject body) override;
    [[nodiscard]] QCoro::Task<JsonObject> patchJson(QString path, std::optional<JsonObject> body = {}) override;
    [[nodiscard]] QCoro::Task<JsonObject> deleteJson(QString path, std::optional<JsonObject> body = {}) override;

    // Takes no progress callback: `onProgress` is ignored.
    [[nodiscard]] QCoro::Task<JsonObject> postMultipart(QString path, MultipartFiles files, MultipartFields fields = {},
                                                        MultipartFileLists fileLists = {},
                                                        UploadProgress onProgress = {}) override;
    [[nodiscard]] QCoro::Task<JsonObject> patchMultipart(QString path, MultipartFiles files,
                                                         MultipartFields fields = {},
                                                         MultipartFileLists fileLists = {}) override;
    [[nodiscard]] QCoro::Task<JsonObject> postChatUploadPart(QString path, QString filePath, qint64 length,
                                                             qint64 start, QString sha256) override;
    // A download that ends after the account changed is deleted.
    [[nodiscard]] QCoro::Task<QString> downloadToTemporaryFile(
        QString path, std::optional<DownloadRequestHeaders> headers = {}) override;
    // The medium is wanted while this view is current and `isCurrent` holds;
    // one that arrives after the account changed is cancelled.
    [[nodiscard]] QCoro::Task<ContentMediaResponse> openContentMedia(
        QUrl uri, std::function<bool()> isCurrent, QString method = QStringLiteral("GET"),
        MediaCancelRegistration onCancelReady = {}, std::optional<QString> range = {},
        std::optional<QString> imageCacheValidator = {}) override;
    [[nodiscard]] QCoro::Task<ContentMediaResponse> openChatMedia(QUrl uri, std::function<bool()> isCurrent,
                                                                  QString method = QStringLiteral("GET"),
                                                                  MediaCancelRegistration onCancelReady = {},
                                                                  std::optional<QString> range = {}) override;

private:
    [[nodiscard]] std::function<bool()> mediaCheck(std::function<bool()> isCurrent) const;

    friend class TolvaneApi;

    std::shared_ptr<TolvaneApi> m_parent;
    std::function<bool()> m_currentAccount;
};

namespace detail {

template<typename T>
QCoro::Task<T> runBoundImpl(std::shared_ptr<AccountBoundTolvaneApi> self, std::function<QCoro::Task<T>()> action,
                            std::function<QCoro::Task<void>(T)> onStale)
{
    self->requireCurrentAccount();
    std::exception_ptr error;
    std::optional<T> result;
    try {
        result.emplace(co_await action());
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        if (self->isCurrent()) {
            co_return std::move(*result);
        }
        if (onStale) {
            co_await onStale(std::move(*result));
        }
        self->throwStaleAccount();
    }
    if (!self->isCurrent()) {
        self->throwStaleAccount();
    }
    std::rethrow_exception(error);
}

} // namespace detail

template<typename T>
QCoro::Task<T> AccountBoundTolvaneApi::runBound(std::function<QCoro::Task<T>()> action,
                                                std::function<QCoro::Task<void>(T)> onStale)
{
    return detail::runBoundImpl<T>(std::static_pointer_cast<AccountBoundTolvaneApi>(shared_from_this()),
                                   std::move(action), std::move(onStale));
}

} // namespace vesk
