#include "core/api/download/private_download_file.h"
#include "core/api/http/http_client.h"
#include "core/api/json_text_form.h"
#include "core/api/media/first_party_chat_attachment.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/tolvane_api_templates.h"
#include "core/media/media_playback_priority.h"
#include "core/media/media_url_trust.h"
#include "core/util/async/with_timeout.h"
#include "core/util/url_utils.h"

#include <QFile>

namespace vesk {

namespace {

constexpr int kMaxRequests = 4;
constexpr qint64 kFlushBytes = 1'048'576;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

TolvaneApiException tooLarge()
{
    return TolvaneApiException(0, QStringLiteral("Binary response is too large"));
}

// The Location of a redirect when it is one value that is not blank.
std::optional<QUrl> redirectTarget(const HttpResponse& response, const QUrl& current)
{
    QList<QByteArray> values;
    for (const auto& field : response.headers().fields()) {
        if (field.first.compare("location", Qt::CaseInsensitive) == 0) {
            values.append(field.second);
        }
    }
    if (values.size() != 1) {
        return std::nullopt;
    }
    const QString location = QString::fromUtf8(values.first()).trimmed();
    if (location.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QUrl> reference = url::parseStrict(location);
    if (!reference) {
        return std::nullopt;
    }
    return current.resolved(*reference);
}

QCoro::Task<std::shared_ptr<HttpResponse>> openBinaryImpl(std::shared_ptr<TolvaneApi> self, QString path,
                                                           ApiAuthContext context,
                                                           std::optional<DownloadRequestHeaders> headers,
                                                           VeskNetworkRoute route)
{
    const QString trimmed = path.trimmed();
    const std::optional<QUrl> absolute = url::parseStrict(trimmed);
    QUrl uri = absolute && !absolute->scheme().isEmpty() ? *absolute
                                                         : parseStrictUrl(TolvaneApi::join(path, route));
    const QUrl base = route.apiBaseUrl();
    const QString apiHost = url::hostAce(base);
    for (int request = 1;; ++request) {
        const bool authorised = isAuthorizedFirstPartyChatAttachmentUri(uri, base);
        if (!authorised && !isTrustedRemoteMediaUri(uri)) {
            throw TolvaneApiException(0, QStringLiteral("Недоверенный адрес медиа"));
        }
        const bool apiHostRequest = url::hostAce(uri) == apiHost;
        ApiRequestUriOptions options;
        options.authContext = context;
        options.client = self->mediaHttpClient();
        // Credentials never leave the API host.
        options.includeAuthorization = authorised || apiHostRequest;
        QCoro::Task<std::shared_ptr<HttpRequest>> opening
            = self->requestUri(QStringLiteral("GET"), uri, QStringLiteral("application/octet-stream"), options);
        std::shared_ptr<HttpRequest> opened = co_await std::move(opening);
        if (apiHostRequest && headers) {
            for (const auto& [name, value] : *headers) {
                opened->headers().set(name.toUtf8(), value.toUtf8());
            }
        }
        QCoro::Task<std::shared_ptr<HttpResponse>> sending = opened->send();
        std::shared_ptr<HttpResponse> response = co_await withTimeout(
            std::move(sending), self->requestTimeoutMicros(), self->timers(), QStringLiteral("Media answer timed out"));
        if (!isRedirect(response->statusCode())) {
            co_return response;
        }
        co_await TolvaneApi::cancelUnreadResponse(response);
        if (request == kMaxRequests) {
            throw TolvaneApiException(0, QStringLiteral("Too many media redirects"));
        }
        const std::optional<QUrl> next = redirectTarget(*response, uri);
        if (!next) {
            throw TolvaneApiException(0, QStringLiteral("Invalid media redirect"));
        }
        uri = *next;
    }
}

QCoro::Task<void> waitForPriority(std::shared_ptr<TolvaneApi> self, bool background)
{
    if (!background) {
        co_return;
    }
    MediaPlaybackPriority& priority = self->mediaPlaybackPriority();
    std::function<QCoro::Task<void>()> wait = [&priority] { return priority.waitBeforeBackgroundRead(); };
    co_await priority.background<void>(std::move(wait));
}

[[noreturn]] void throwErrorAnswer(int status, const QByteArray& bytes, const HttpResponse& response)
{
    const JsonValue decoded = TolvaneApi::decodeResponseBody(QString::fromUtf8(bytes));
    JsonObject body = decoded.isObject() ? decoded.toObject() : JsonObject{{QStringLiteral("data"), decoded}};
    QString message = QStringLiteral("Server error");
    for (const char16_t* key : {u"detail", u"message", u"error"}) {
        const JsonValue& field = body.value(QStringView(key));
        if (!field.isNull()) {
            message = jsonTextForm(field);
            break;
        }
    }
    if (const std::optional<QByteArray> retryAfter = response.headers().value("retry-after")) {
        body.insert(QStringLiteral("_retry_after"), QString::fromLatin1(*retryAfter));
    }
    throw TolvaneApiException(status, message, body);
}

QCoro::Task<QString> downloadOnRoute(std::shared_ptr<TolvaneApi> self, QString path, ApiAuthContext context,
                                     std::optional<DownloadRequestHeaders> headers, bool background,
                                     VeskNetworkRoute route)
{
    co_await waitForPriority(self, background);
    std::shared_ptr<HttpResponse> response
        = co_await self->openBinaryResponse(path, context, headers, std::move(route));
    const int status = response->statusCode();
    if (status < 200 || status > 299) {
        const QByteArray bytes
            = co_await self->readResponseBytes(response, self->maxJsonBytes(), self->requestTimeoutMicros());
        throwErrorAnswer(status, bytes, *response);
    }
    if (response->contentLength().value_or(0) > self->maxBinaryBytes()) {
        co_await TolvaneApi::cancelUnreadResponse(response);
        throw tooLarge();
    }
    PrivateDownloadFile target = createPrivateDownloadFile(self->clock());
    std::exception_ptr failure;
    try {
        qint64 total = 0;
        qint64 unflushed = 0;
        for (;;) {
            std::optional<QByteArray> chunk = co_await response->next(self->requestTimeoutMicros());
            if (!chunk) {
                break;
            }
            co_await waitForPriority(self, background);
            total += chunk->size();
            if (total > self->maxBinaryBytes()) {
                throw tooLarge();
            }
            if (target.file->write(*chunk) != chunk->size()) {
                throw StateError(QStringLiteral("Temporary download file could not be written"));
            }
            unflushed += chunk->size();
            if (unflushed >= kFlushBytes) {
                target.file->flush();
                unflushed = 0;
            }
        }
        if (!target.file->flush()) {
            throw StateError(QStringLiteral("Temporary download file could not be written"));
        }
        target.file->close();
        co_return target.path;
    } catch (...) {
        failure = std::current_exception();
    }
    response->cancel();
    target.file->close();
    QFile::remove(target.path);
    std::rethrow_exception(failure);
}

QCoro::Task<void> removeDownloaded(QString path)
{
    QFile::remove(path);
    co_return;
}

} // namespace

QCoro::Task<std::shared_ptr<HttpResponse>> TolvaneApi::openBinaryResponse(
    QString path, ApiAuthContext authContext, std::optional<DownloadRequestHeaders> headers, VeskNetworkRoute route)
{
    return openBinaryImpl(shared_from_this(), std::move(path), std::move(authContext), std::move(headers),
                          std::move(route));
}

QCoro::Task<QString> TolvaneApi::downloadToTemporaryFile(QString path, std::optional<DownloadRequestHeaders> headers)
{
    auto self = shared_from_this();
    const ApiAuthContext context = captureAuthContext();
    // Taken now: the caller's background mark covers this call's start only.
    const bool background = mediaPlaybackPriority().isBackground();
    std::function<QCoro::Task<QString>(VeskNetworkRoute)> attempt
        = [self, path, context, headers, background](VeskNetworkRoute route) {
              return downloadOnRoute(self, path, context, headers, background, std::move(route));
          };
    std::function<QCoro::Task<QString>()> action = [self, attempt] { return self->withGetRetry<QString>(attempt); };
    std::function<QCoro::Task<void>(QString)> onStale = [](QString file) { return removeDownloaded(std::move(file)); };
    return runWithAuthContext<QString>(context, std::move(action), std::move(onStale));
}

} // namespace vesk
