// The playback source of a scoped video from its media manifest.

#include "core/api/tolvane_api.h"
#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/media/content_media_routes.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/playback/content_media_lease_state.h"
#include "core/util/async/timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"
#include "core/util/secure_bytes.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vesk {

namespace {

constexpr qint64 kManifestCancelMicros = 12'000'000;
constexpr qint64 kManifestAnswerMicros = 8'000'000;
constexpr qint64 kManifestChunkMicros = 8'000'000;
constexpr qint64 kMaxManifestBytes = 65'536;

bool hasManifest(const QUrl& uri)
{
    static const QRegularExpression kVideoPath = anchoredRegex(
        u"/api/content-media/(?:posts/[^/]+/media/[^/]+|stories/[^/]+|drops/[^/]+)/video/");
    return !uri.hasQuery() && fullMatch(kVideoPath, uri.path(QUrl::FullyEncoded));
}

// The manifest URL resolved, when it names the same record on a scoped route.
std::optional<QUrl> sameRecord(const JsonValue& value, const QUrl& video, const QString& apiBase)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (text.contains(u'%')) {
        return std::nullopt;
    }
    const QUrl reference(text, QUrl::StrictMode);
    if (!reference.isValid()) {
        return std::nullopt;
    }
    const QUrl resolved = video.resolved(reference);
    if (resolved.path(QUrl::FullyEncoded) != video.path(QUrl::FullyEncoded)
        || !isScopedContentMediaUri(resolved, QUrl(apiBase))) {
        return std::nullopt;
    }
    return resolved;
}

QList<QPair<QString, QString>> queryItems(const QUrl& uri)
{
    return QUrlQuery(uri).queryItems(QUrl::FullyDecoded);
}

// The playback source the manifest names, or none to play the video itself.
std::optional<QUrl> manifestSource(const JsonValue& manifest, const QUrl& video, const QString& apiBase)
{
    if (!manifest.isObject() || !manifest[u"schema"].isInt() || manifest[u"schema"].toInt() != 1) {
        return std::nullopt;
    }
    const std::optional<QUrl> original = sameRecord(manifest[u"original_url"], video, apiBase);
    if (!original) {
        return std::nullopt;
    }
    const QList<QPair<QString, QString>> originalQuery = queryItems(*original);
    if (originalQuery.size() != 1 || originalQuery[0].first != u"source") {
        return std::nullopt;
    }
    const QString source = originalQuery[0].second;
    const std::optional<QUrl> hls = sameRecord(manifest[u"hls_url"], video, apiBase);
    if (!hls) {
        return original;
    }
    const QList<QPair<QString, QString>> hlsQuery = queryItems(*hls);
    QUrlQuery named(*hls);
    const bool valid = hlsQuery.size() == 3 && named.allQueryItemValues(QStringLiteral("rendition")) == QStringList{QStringLiteral("master")}
        && named.allQueryItemValues(QStringLiteral("generation")).size() == 1
        && named.allQueryItemValues(QStringLiteral("source")) == QStringList{source};
    return valid ? hls : original;
}

struct ManifestRequest {
    std::function<void()> cancel;
    ContentMediaLease::Response response;
    TimerHandle limit;
};

} // namespace

QCoro::Task<QUrl> ContentMediaLease::playbackSource(QUrl uri)
{
    const std::shared_ptr<State> state = m_state;
    if (state->options.chat || !hasManifest(uri)) {
        co_return uri;
    }
    TimerSource& timers = *state->services.timers;
    const QString apiBase = state->services.api->baseUrl();
    auto request = std::make_shared<ManifestRequest>();
    request->limit = timers.schedule(kManifestCancelMicros, [request] {
        if (request->cancel) {
            request->cancel();
        }
    });
    QUrl manifestUri = uri;
    QUrlQuery rendition;
    rendition.addQueryItem(QStringLiteral("rendition"), QStringLiteral("manifest"));
    manifestUri.setQuery(rendition);

    std::optional<QUrl> result;
    bool fallBack = false;
    std::exception_ptr failure;
    try {
        OpenOptions options;
        options.onCancelReady = [request](std::function<void()> cancel) { request->cancel = std::move(cancel); };
        QCoro::Task<Response> opening = State::open(state, manifestUri, std::move(options));
        QCoro::Task<Response> bounded = withTimeout(std::move(opening), kManifestAnswerMicros, timers);
        request->response = co_await std::move(bounded);
        const Response& response = request->response;
        if (response->statusCode != 200 || mediaContentTypeEssence(response->contentType) != u"application/json"
            || response->contentLength > kMaxManifestBytes || !response->body) {
            fallBack = true;
        } else {
            QByteArray body;
            while (true) {
                QCoro::Task<std::optional<QByteArray>> reading = response->body->next();
                QCoro::Task<std::optional<QByteArray>> paced =
                    withTimeout(std::move(reading), kManifestChunkMicros, timers);
                std::optional<QByteArray> chunk = co_await std::move(paced);
                if (!chunk) {
                    break;
                }
                if (!state->isCurrent() || body.size() + chunk->size() > kMaxManifestBytes) {
                    throw FormatError(QStringLiteral("media_manifest_limit"));
                }
                body.append(*chunk);
            }
            if (response->contentLength >= 0 && body.size() != response->contentLength) {
                fallBack = true;
            } else {
                result = manifestSource(parseJson(body), uri, apiBase);
                fallBack = !result;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    request->limit.cancel();
    if (request->response) {
        state->releaseResponse(request->response);
    }
    if (failure) {
        if (request->cancel) {
            request->cancel();
        }
        if (!state->isCurrent()) {
            throw mediaAccountChanged();
        }
        co_return uri;
    }
    co_return fallBack ? uri : *result;
}

} // namespace vesk
