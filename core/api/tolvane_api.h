#pragma once

#include "core/api/api_auth_context.h"
#include "core/api/download/download_request_headers.h"
#include "core/api/routes/vesk_network_route.h"
#include "core/api/tolvane_api_transport.h"
#include "core/api/upload/multipart_types.h"
#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vesk {

class AccountBoundTolvaneApi;
class ChatResumableUploadFactory;
class DonorSpeechCancellation;
class MediaPlaybackPriority;
struct ContentMediaResponse;
struct DonorSpeechAudio;
class HttpRequest;
class HttpResponse;
class InFlightRequestCounter;
class PreferencesStore;
class SecureStore;
class VeskNetworkRoute;
struct VerifiedBackendBinding;

struct TolvaneApiOptions {
    // Default: the build's API base.
    std::optional<QString> baseUrl;
    qint64 maxJsonBytes = 4'194'304;
    qint64 requestTimeoutMicros = 45'000'000;
    // Holds the route manifest's anti-rollback floor; without one the
    // manifest is never used (fail closed).
    std::shared_ptr<SecureStore> secureStore;
    // Injected for tests; the system clock and Qt timers otherwise.
    const Clock* clock = nullptr;
    std::shared_ptr<TimerSource> timers;
    // Background downloads wait on it. The application gives every client
    // its one instance; a client made without one (a test's) gets its own.
    std::shared_ptr<MediaPlaybackPriority> mediaPlaybackPriority;
};

struct ApiRequestOptions {
    QString contentType = QStringLiteral("application/json");
    std::optional<qint64> requestTimeoutMicros;
    std::optional<VeskNetworkRoute> route;
};

struct ApiRequestUriOptions {
    std::optional<ApiAuthContext> authContext;
    std::shared_ptr<HttpClient> client;
    bool enforceAuthContext = true;
    bool includeAuthorization = true;
    std::optional<qint64> requestTimeoutMicros;
};

struct ApiReadOptions {
    bool boundedByDeadline = false;
    std::optional<qint64> timeoutMicros;
};

// The one HTTPS/JSON client of the application: authorisation state and its
// generation, the three HTTP pools, the route list with failover, request
// building, response reading and the JSON verbs. Always held by shared_ptr
// (create()): running operations keep it alive.
class TolvaneApi : public std::enable_shared_from_this<TolvaneApi> {
protected:
    struct Tag {
        explicit Tag() = default;
    };

public:
    using CallbackId = quint64;

    // Throws InvalidArgumentValueError for an unsafe base URL and StateError
    // when the build pins no route-manifest key.
    [[nodiscard]] static std::shared_ptr<TolvaneApi> create(TolvaneApiOptions options = {});
    TolvaneApi(Tag, TolvaneApiOptions options);
    // A view sharing the source's transport, with its own authorisation
    // state and callback sets; it owns none of the HTTP clients.
    TolvaneApi(Tag, const TolvaneApi& source);
    virtual ~TolvaneApi();

    TolvaneApi(const TolvaneApi&) = delete;
    TolvaneApi& operator=(const TolvaneApi&) = delete;

    // Called, without waiting, when an operation fails with an update-required error.
    std::function<void()> onUpdateRequired;

    [[nodiscard]] const QString& baseUrl() const noexcept { return m_transport->baseUrl; }
    [[nodiscard]] const std::shared_ptr<HttpClient>& httpClient() const noexcept { return m_transport->httpClient; }
    [[nodiscard]] const std::shared_ptr<HttpClient>& callControlHttpClient() const noexcept
    {
        return m_transport->callControlHttpClient;
    }
    [[nodiscard]] const std::shared_ptr<HttpClient>& mediaHttpClient() const noexcept
    {
        return m_transport->mediaHttpClient;
    }
    [[nodiscard]] qint64 requestTimeoutMicros() const noexcept { return m_transport->requestTimeoutMicros; }
    [[nodiscard]] qint64 retryBaseDelayMicros() const noexcept { return kRetryBaseDelayMicros; }
    [[nodiscard]] int maxGetAttempts() const noexcept { return m_transport->maxGetAttempts; }
    [[nodiscard]] qint64 maxJsonBytes() const noexcept { return m_transport->maxJsonBytes; }
    [[nodiscard]] qint64 maxBinaryBytes() const noexcept { return kMaxBinaryBytes; }
    [[nodiscard]] VeskRouteController& routeController() const noexcept { return *m_transport->routeController; }
    [[nodiscard]] VeskRouteBootstrap& routeBootstrap() const noexcept { return *m_transport->routeBootstrap; }
    [[nodiscard]] BackendRouteState& backendRouteState() const noexcept { return *m_transport->backendRouteState; }
    [[nodiscard]] const Clock& clock() const noexcept { return *m_transport->clock; }
    [[nodiscard]] TimerSource& timers() const noexcept { return *m_transport->timers; }
    [[nodiscard]] bool ownsHttpClients() const noexcept { return m_ownsHttpClients; }
    // Requests of this client and its views from opening to the end of their answer.
    [[nodiscard]] InFlightRequestCounter& inFlightRequests() const noexcept { return *m_transport->inFlightRequests; }

    // Authorisation state; every real change bumps the generation and
    // cancels the content requests.
    [[nodiscard]] const std::optional<QString>& token() const noexcept { return m_token; }
    void setToken(std::optional<QString> token);
    [[nodiscard]] const QString& authScheme() const noexcept { return m_authScheme; }
    void setAuthScheme(QString scheme);
    [[nodiscard]] const std::optional<QString>& sessionId() const noexcept { return m_sessionId; }
    void setSessionId(std::optional<QString> sessionId);
    [[nodiscard]] qint64 authGeneration() const noexcept { return m_authGeneration; }

    [[nodiscard]] bool isClosed() const noexcept { return m_closed; }
    // Final and idempotent: fails JSON requests in flight, cancels content
    // requests and force-closes the HTTP clients this instance owns.
    void close();
    void cancelContentRequests();

    CallbackId addContentRequestCancel(std::function<void()> cancel);
    void removeContentRequestCancel(CallbackId id);
    CallbackId addActiveRequestAbort(std::function<void()> abort);
    void removeActiveRequestAbort(CallbackId id);
    [[nodiscard]] std::size_t activeRequestAbortCount() const noexcept { return m_activeRequestAborts.size(); }
    [[nodiscard]] std::size_t contentRequestCancelCount() const noexcept { return m_contentRequestCancels.size(); }

    // Installs the cached route manifest and starts its background refresh.
    [[nodiscard]] QCoro::Task<void> initializeNetworkRoutes(std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] ApiAuthContext captureAuthContext() const;
    // Throws the stale-context error when the generation moved on.
    void ensureCurrentAuthContext(const ApiAuthContext& context) const;
    // Defined in tolvane_api_templates.h.
    template<typename T>
    [[nodiscard]] QCoro::Task<T> runWithAuthContext(ApiAuthContext context, std::function<QCoro::Task<T>()> action,
                                                    std::function<QCoro::Task<void>(T)> onStale = {});

    // Opening requests and reading answers.
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpRequest>> request(QString method, QString path,
                                                                     ApiAuthContext context,
                                                                     ApiRequestOptions options = {});
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpRequest>> requestUri(QString method, QUrl uri, QString contentType,
                                                                        ApiRequestUriOptions options = {});
    static void setAuthorizationHeaders(HttpRequest& request, const std::optional<QString>& sessionId,
                                        const QString& token, const QString& authScheme);
    [[nodiscard]] static bool isBackendControlRequest(QStringView method, const QUrl& uri);
    [[nodiscard]] bool isCanonicalApiOrigin(const QUrl& uri) const;
    [[nodiscard]] QUrl backendWireUri(QStringView method, const QUrl& uri) const;
    [[nodiscard]] static QString join(QStringView path, const VeskNetworkRoute& route);
    [[nodiscard]] QCoro::Task<JsonObject> read(std::shared_ptr<HttpResponse> response, ApiReadOptions options = {});
    [[nodiscard]] static JsonValue decodeResponseBody(const QString& text);
    [[nodiscard]] QCoro::Task<QByteArray> readResponseBytes(std::shared_ptr<HttpResponse> response, qint64 limit,
                                                            std::optional<qint64> timeoutMicros);
    [[nodiscard]] static QCoro::Task<void> cancelUnreadResponse(std::shared_ptr<HttpResponse> response);

    // The JSON verbs.
    [[nodiscard]] virtual QCoro::Task<JsonObject> getJson(QString path);
    [[nodiscard]] virtual QCoro::Task<JsonObject> postJson(QString path, std::optional<JsonObject> body = {},
                                                           std::optional<qint64> requestTimeoutMicros = {});
    [[nodiscard]] virtual QCoro::Task<JsonObject> putJson(QString path, JsonObject body);
    [[nodiscard]] virtual QCoro::Task<JsonObject> patchJson(QString path, std::optional<JsonObject> body = {});
    [[nodiscard]] virtual QCoro::Task<JsonObject> deleteJson(QString path, std::optional<JsonObject> body = {});
    [[nodiscard]] QCoro::Task<JsonObject> postLogoutJson(QString authScheme, std::optional<QString> sessionId,
                                                         std::optional<QString> token, JsonObject body);

    using RouteAction = std::function<QCoro::Task<JsonObject>(VeskNetworkRoute)>;
    // Defined in tolvane_api_templates.h.
    template<typename T>
    [[nodiscard]] QCoro::Task<T> withGetRetry(std::function<QCoro::Task<T>(VeskNetworkRoute)> attempt,
                                              std::optional<qint64> deadlineMicros = {});
    [[nodiscard]] QCoro::Task<JsonObject> guardMutation(RouteAction action);
    // `deadlineMicros` on the client's monotonic clock.
    [[nodiscard]] QCoro::Task<JsonObject> jsonWithinDeadline(QString method, QString path, ApiAuthContext context,
                                                             qint64 deadlineMicros, VeskNetworkRoute route,
                                                             std::optional<JsonObject> body = {});
    [[nodiscard]] bool isRetryableGetError(const std::exception_ptr& error) const;
    [[nodiscard]] std::optional<qint64> serverRetryDelay(const std::exception_ptr& error) const;

    // Multipart uploads (upload/): mutations whose files stream from disk.
    [[nodiscard]] virtual QCoro::Task<JsonObject> postMultipart(QString path, MultipartFiles files,
                                                                MultipartFields fields = {},
                                                                MultipartFileLists fileLists = {},
                                                                UploadProgress onProgress = {});
    [[nodiscard]] virtual QCoro::Task<JsonObject> patchMultipart(QString path, MultipartFiles files,
                                                                 MultipartFields fields = {},
                                                                 MultipartFileLists fileLists = {});
    // Throws ArgumentError "Invalid chat upload part" before anything is sent
    // for a negative start or a length outside 1 to 1,048,576.
    [[nodiscard]] virtual QCoro::Task<JsonObject> postChatUploadPart(QString path, QString filePath, qint64 length,
                                                                     qint64 start, QString sha256);
    [[nodiscard]] QCoro::Task<JsonObject> multipart(QString method, QString path, ApiAuthContext authContext,
                                                    MultipartFields fields, VeskNetworkRoute route,
                                                    MultipartFiles files = {}, MultipartFileSlices fileSlices = {},
                                                    MultipartFileLists fileLists = {}, UploadProgress onProgress = {});
    [[nodiscard]] static QString safeHeaderValue(QStringView text);
    [[nodiscard]] static QString mimeFor(QStringView fileName);
    [[nodiscard]] static QString filenameFor(const QString& filePath);
    // Builds the resumable uploads that large publications go through.
    void setChatResumableUploadFactory(std::shared_ptr<ChatResumableUploadFactory> factory);
    [[nodiscard]] std::shared_ptr<ChatResumableUploadFactory> chatResumableUploadFactory() const;

    // Scoped media (media/): account-bound media as pull streams.
    using MediaCancelRegistration = std::function<void(std::function<void()>)>;
    [[nodiscard]] QCoro::Task<ContentMediaResponse> openScopedMedia(QUrl uri, std::function<bool()> isActive,
                                                                    QString method,
                                                                    MediaCancelRegistration registerCancel,
                                                                    std::optional<QString> range, bool chat = false,
                                                                    std::optional<QString> imageCacheValidator = {});
    [[nodiscard]] QCoro::Task<ContentMediaResponse> openScopedMediaOnRoute(
        QUrl uri, ApiAuthContext authContext, bool chat, std::optional<QString> imageCacheValidator,
        std::function<bool()> isActive, QString method, MediaCancelRegistration registerCancel, qint64 timeoutMicros,
        std::optional<QString> range, VeskNetworkRoute route);
    [[nodiscard]] virtual QCoro::Task<ContentMediaResponse> openContentMedia(
        QUrl uri, std::function<bool()> isCurrent, QString method = QStringLiteral("GET"),
        MediaCancelRegistration onCancelReady = {}, std::optional<QString> range = {},
        std::optional<QString> imageCacheValidator = {});
    [[nodiscard]] virtual QCoro::Task<ContentMediaResponse> openChatMedia(QUrl uri, std::function<bool()> isCurrent,
                                                                          QString method = QStringLiteral("GET"),
                                                                          MediaCancelRegistration onCancelReady = {},
                                                                          std::optional<QString> range = {});

    // Binary downloads and donor speech (download/). The result of a
    // download is the path of a new private file that the caller deletes.
    [[nodiscard]] virtual QCoro::Task<QString> downloadToTemporaryFile(
        QString path, std::optional<DownloadRequestHeaders> headers = {});
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> openBinaryResponse(
        QString path, ApiAuthContext authContext, std::optional<DownloadRequestHeaders> headers,
        VeskNetworkRoute route);
    [[nodiscard]] QCoro::Task<DonorSpeechAudio> fetchDonorSpeech(QString streamId, qint64 eventId,
                                                                 DonorSpeechCancellation cancellation,
                                                                 std::function<bool()> isActive);
    [[nodiscard]] MediaPlaybackPriority& mediaPlaybackPriority() const noexcept
    {
        return *m_transport->mediaPlaybackPriority;
    }

    [[nodiscard]] std::shared_ptr<AccountBoundTolvaneApi> boundToAccount(std::function<bool()> currentAccount);

    // The backend binding (binding/tolvane_api_backend_binding.cpp).
    void requireBackendBinding();
    // Throws StateError "Backend assignment changes require an idle transport"
    // while a request of this client or a view of it is in flight.
    void installBackendBinding(const VerifiedBackendBinding& binding);
    void suspendBackendBinding();
    // A separate client without a session for the same backend release.
    [[nodiscard]] std::shared_ptr<TolvaneApi> anonymousForCurrentBackend() const;

    // Realtime (realtime/tolvane_api_realtime.cpp). realtimeUri throws
    // TolvaneApiException 503 "backend_binding_unavailable" while a required
    // binding is missing.
    [[nodiscard]] QUrl realtimeUri() const;
    [[nodiscard]] VeskNetworkRoute routeForRealtimeUri(const QUrl& uri) const;
    void reportRealtimeSuccess(const QUrl& uri);
    void reportRealtimeFailure(const QUrl& uri);

    [[nodiscard]] qint64 monotonicNow() const;

    static constexpr qint64 kRetryBaseDelayMicros = 250'000;
    static constexpr qint64 kMaxBinaryBytes = 117'440'512;
    static constexpr qint64 kBackendControlTimeoutMicros = 6'000'000;

private:
    void bumpGeneration();

    std::shared_ptr<TolvaneApiTransport> m_transport;
    bool m_ownsHttpClients = false;
    bool m_closed = false;
    qint64 m_authGeneration = 0;
    std::optional<QString> m_token;
    QString m_authScheme = QStringLiteral("Token");
    std::optional<QString> m_sessionId;
    CallbackId m_nextCallbackId = 1;
    std::map<CallbackId, std::function<void()>> m_activeRequestAborts;
    std::map<CallbackId, std::function<void()>> m_contentRequestCancels;
};

} // namespace vesk
