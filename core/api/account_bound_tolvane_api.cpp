#include "core/api/account_bound_tolvane_api.h"

#include "core/api/media/content_media_response.h"
#include "core/api/tolvane_api_exception.h"

#include <QFile>

namespace vesk {

AccountBoundTolvaneApi::AccountBoundTolvaneApi(Tag tag, std::shared_ptr<TolvaneApi> parent,
                                               std::function<bool()> currentAccount)
    : TolvaneApi(tag, *parent), m_parent(std::move(parent)), m_currentAccount(std::move(currentAccount))
{
}

std::shared_ptr<AccountBoundTolvaneApi> TolvaneApi::boundToAccount(std::function<bool()> currentAccount)
{
    return std::make_shared<AccountBoundTolvaneApi>(Tag{}, shared_from_this(), std::move(currentAccount));
}

bool AccountBoundTolvaneApi::isCurrent() const
{
    return !isClosed() && m_currentAccount && m_currentAccount();
}

void AccountBoundTolvaneApi::requireCurrentAccount() const
{
    if (!isCurrent()) {
        throwStaleAccount();
    }
}

void AccountBoundTolvaneApi::throwStaleAccount() const
{
    throw TolvaneApiException::staleAuthContext();
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::getJson(QString path)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path] { return parent->getJson(path); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::postJson(QString path, std::optional<JsonObject> body,
                                                         std::optional<qint64> requestTimeoutMicros)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>(
        [parent, path, body, requestTimeoutMicros] { return parent->postJson(path, body, requestTimeoutMicros); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::putJson(QString path, JsonObject body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->putJson(path, body); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::patchJson(QString path, std::optional<JsonObject> body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->patchJson(path, body); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::deleteJson(QString path, std::optional<JsonObject> body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->deleteJson(path, body); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::postMultipart(QString path, MultipartFiles files,
                                                              MultipartFields fields, MultipartFileLists fileLists,
                                                              UploadProgress)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, files, fields, fileLists] {
        return parent->postMultipart(path, files, fields, fileLists);
    });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::patchMultipart(QString path, MultipartFiles files,
                                                               MultipartFields fields, MultipartFileLists fileLists)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, files, fields, fileLists] {
        return parent->patchMultipart(path, files, fields, fileLists);
    });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::postChatUploadPart(QString path, QString filePath, qint64 length,
                                                                   qint64 start, QString sha256)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, filePath, length, start, sha256] {
        return parent->postChatUploadPart(path, filePath, length, start, sha256);
    });
}

namespace {

QCoro::Task<void> deleteStaleDownload(QString path)
{
    QFile::remove(path);
    co_return;
}

QCoro::Task<void> cancelStaleMedia(ContentMediaResponse response)
{
    if (response.cancel) {
        response.cancel();
    }
    co_return;
}

} // namespace

QCoro::Task<QString> AccountBoundTolvaneApi::downloadToTemporaryFile(QString path,
                                                                     std::optional<DownloadRequestHeaders> headers)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    std::function<QCoro::Task<void>(QString)> onStale = [](QString file) { return deleteStaleDownload(file); };
    return runBound<QString>([parent, path, headers] { return parent->downloadToTemporaryFile(path, headers); },
                             std::move(onStale));
}

std::function<bool()> AccountBoundTolvaneApi::mediaCheck(std::function<bool()> isCurrent) const
{
    std::weak_ptr<const AccountBoundTolvaneApi> weak
        = std::static_pointer_cast<const AccountBoundTolvaneApi>(shared_from_this());
    return [weak, isCurrent] {
        const auto view = weak.lock();
        return view && view->isCurrent() && isCurrent && isCurrent();
    };
}

QCoro::Task<ContentMediaResponse> AccountBoundTolvaneApi::openContentMedia(QUrl uri, std::function<bool()> isCurrent,
                                                                           QString method,
                                                                           MediaCancelRegistration onCancelReady,
                                                                           std::optional<QString> range,
                                                                           std::optional<QString> imageCacheValidator)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    std::function<bool()> check = mediaCheck(std::move(isCurrent));
    std::function<QCoro::Task<void>(ContentMediaResponse)> onStale = [](ContentMediaResponse response) {
        return cancelStaleMedia(std::move(response));
    };
    return runBound<ContentMediaResponse>(
        [parent, uri, check, method, onCancelReady, range, imageCacheValidator] {
            return parent->openContentMedia(uri, check, method, onCancelReady, range, imageCacheValidator);
        },
        std::move(onStale));
}

QCoro::Task<ContentMediaResponse> AccountBoundTolvaneApi::openChatMedia(QUrl uri, std::function<bool()> isCurrent,
                                                                        QString method,
                                                                        MediaCancelRegistration onCancelReady,
                                                                        std::optional<QString> range)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    std::function<bool()> check = mediaCheck(std::move(isCurrent));
    std::function<QCoro::Task<void>(ContentMediaResponse)> onStale = [](ContentMediaResponse response) {
        return cancelStaleMedia(std::move(response));
    };
    return runBound<ContentMediaResponse>(
        [parent, uri, check, method, onCancelReady, range] {
            return parent->openChatMedia(uri, check, method, onCancelReady, range);
        },
        std::move(onStale));
}

} // namespace vesk
