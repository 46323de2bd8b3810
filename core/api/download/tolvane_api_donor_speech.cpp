#include "core/api/http/http_body_source.h"
#include "core/api/http/http_client.h"
#include "core/api/http/http_errors.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/live/donor_speech_audio.h"
#include "core/live/donor_speech_cancellation.h"
#include "core/live/donor_speech_errors.h"
#include "core/live/donor_speech_wav.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/util/async/relay.h"
#include "core/util/async/timer_source.h"
#include "core/util/async/timeout_error.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

#include <openssl/crypto.h>

namespace vesk {

namespace {

constexpr qint64 kSpeechTimeoutMicros = 55'000'000;
constexpr qint64 kMaxSpeechBytes = 8'388'608;

// One donor speech run: what its abort must reach and the one result.
struct SpeechRun {
    std::shared_ptr<TolvaneApi> api;
    ApiAuthContext context;
    DonorSpeechCancellation cancellation;
    std::function<bool()> isActive;
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<HttpResponse> response;
    DonorSpeechBytes accumulator;
    std::shared_ptr<detail::Completion<DonorSpeechAudio>> result
        = std::make_shared<detail::Completion<DonorSpeechAudio>>();
    bool finished = false;

    [[nodiscard]] bool current() const
    {
        return !api->isClosed() && !cancellation.isCancelled() && context.generation == api->authGeneration()
            && isActive && isActive();
    }

    // Stops the run wherever it is; the result ends cancelled.
    void abort()
    {
        if (finished) {
            return;
        }
        if (request) {
            request->abort(std::make_exception_ptr(DonorSpeechCancelled()));
        }
        if (response) {
            response->cancel();
        }
        accumulator.wipe();
        accumulator = DonorSpeechBytes();
        if (!result->isDone()) {
            result->fail(std::make_exception_ptr(DonorSpeechCancelled()));
        }
    }

    [[nodiscard]] bool stopped() const { return !current() || result->isDone(); }
};

bool validVolume(const std::optional<QByteArray>& value, int* volume)
{
    static const QRegularExpression pattern = anchoredRegex(u"(?:[1-9][0-9]?|100)");
    if (!value || !pattern.match(QString::fromLatin1(*value)).hasMatch()) {
        return false;
    }
    *volume = value->toInt();
    return true;
}

bool validSpeechHeaders(const HttpResponse& response, int* volume)
{
    const QByteArray type = response.headers().value("content-type").value_or(QByteArray());
    const QByteArray mediaType = type.split(';').first().trimmed().toLower();
    if (mediaType != "audio/wav" && mediaType != "audio/x-wav") {
        return false;
    }
    if (!validVolume(response.headers().value("X-Vesk-Donation-TTS-Volume"), volume)) {
        return false;
    }
    if (response.headers().contains("content-length")
        && (!response.contentLength() || *response.contentLength() > kMaxSpeechBytes)) {
        return false;
    }
    const std::optional<QByteArray> encoding = response.headers().value("content-encoding");
    return !encoding || encoding->trimmed().toLower() == "identity";
}

void wipeChunk(QByteArray& chunk)
{
    if (!chunk.isEmpty()) {
        OPENSSL_cleanse(chunk.data(), size_t(chunk.size()));
    }
}

QCoro::Task<DonorSpeechAudio> fetchSpeech(std::shared_ptr<SpeechRun> run, QString path)
{
    ApiRequestOptions options;
    options.requestTimeoutMicros = kSpeechTimeoutMicros;
    options.route = run->api->routeController().currentRoute();
    QCoro::Task<std::shared_ptr<HttpRequest>> opening
        = run->api->request(QStringLiteral("POST"), path, run->context, options);
    std::shared_ptr<HttpRequest> request = co_await std::move(opening);
    if (run->stopped()) {
        request->abort(std::make_exception_ptr(DonorSpeechCancelled()));
        throw DonorSpeechCancelled();
    }
    run->request = request;
    request->headers().set("accept", "audio/wav");
    request->headers().set("accept-encoding", "identity");
    request->headers().set("cache-control", "no-store");
    request->headers().set("X-Vesk-Donation-Playback", "1");
    request->setBody(std::make_shared<BytesBodySource>(QByteArray()));
    QCoro::Task<std::shared_ptr<HttpResponse>> sending = request->send();
    std::shared_ptr<HttpResponse> response = co_await std::move(sending);
    run->response = response;
    if (run->stopped()) {
        throw DonorSpeechCancelled();
    }
    if (response->statusCode() != 200) {
        response->cancel();
        throw DonorSpeechFailure(QStringLiteral("speech_http_error"), response->statusCode());
    }
    int volume = 0;
    if (!validSpeechHeaders(*response, &volume)) {
        response->cancel();
        throw DonorSpeechFailure(QStringLiteral("invalid_speech_response"));
    }
    const std::optional<qint64> declared = response->contentLength();
    run->accumulator = DonorSpeechBytes::withCapacity(declared.value_or(64 * 1024));
    for (;;) {
        std::optional<QByteArray> chunk = co_await response->next(std::nullopt);
        if (!chunk) {
            break;
        }
        if (run->result->isDone()) {
            wipeChunk(*chunk);
            throw DonorSpeechCancelled();
        }
        if (!run->current()) {
            wipeChunk(*chunk);
            run->abort();
            throw DonorSpeechCancelled();
        }
        if (run->accumulator.size() + chunk->size() > kMaxSpeechBytes) {
            wipeChunk(*chunk);
            request->abort(std::make_exception_ptr(DonorSpeechFailure(QStringLiteral("speech_too_large"))));
            response->cancel();
            throw DonorSpeechFailure(QStringLiteral("speech_too_large"));
        }
        run->accumulator.append(*chunk);
        wipeChunk(*chunk);
    }
    if (!run->current()) {
        throw DonorSpeechCancelled();
    }
    if (declared && *declared != run->accumulator.size()) {
        throw DonorSpeechFailure(QStringLiteral("incomplete_speech_body"));
    }
    DonorSpeechBytes bytes = std::exchange(run->accumulator, DonorSpeechBytes());
    try {
        (void)validateDonorSpeechWav(bytes.view());
    } catch (...) {
        bytes.wipe();
        throw;
    }
    co_return DonorSpeechAudio{std::move(bytes), volume};
}

// A failure as the caller sees it.
std::exception_ptr speechFailure(const std::exception_ptr& error, const SpeechRun& run)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError&) {
        return std::make_exception_ptr(DonorSpeechFailure(QStringLiteral("speech_timeout")));
    } catch (const HttpTlsError&) {
        return error;
    } catch (const HttpSocketError&) {
    } catch (const HttpProtocolError&) {
    } catch (...) {
        return error;
    }
    return run.current() ? std::make_exception_ptr(DonorSpeechFailure(QStringLiteral("speech_network_error")))
                         : std::make_exception_ptr(DonorSpeechCancelled());
}

QCoro::Task<DonorSpeechAudio> fetchDonorSpeechImpl(std::shared_ptr<TolvaneApi> self, QString streamId,
                                                   qint64 eventId, DonorSpeechCancellation cancellation,
                                                   std::function<bool()> isActive)
{
    static const QRegularExpression uuid = anchoredRegex(
        u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    if (!uuid.match(streamId).hasMatch() || eventId <= 0) {
        throw DonorSpeechFailure(QStringLiteral("invalid_speech_scope"));
    }
    auto run = std::make_shared<SpeechRun>();
    run->api = self;
    run->context = self->captureAuthContext();
    run->cancellation = cancellation;
    run->isActive = std::move(isActive);
    if (!run->current() || run->context.token.value_or(QString()).trimmed().isEmpty()) {
        throw DonorSpeechCancelled();
    }
    std::weak_ptr<SpeechRun> weak = run;
    const auto abort = [weak] {
        if (const auto live = weak.lock()) {
            live->abort();
        }
    };
    const TolvaneApi::CallbackId clientId = self->addContentRequestCancel(abort);
    const DonorSpeechCancellation::CallbackId tokenId = run->cancellation.add(abort);

    const QString path = QStringLiteral("/live/streams/") + streamId + QStringLiteral("/donation-events/")
        + QString::number(eventId) + QStringLiteral("/speech/");
    detail::relayInto(fetchSpeech(run, path), run->result);
    TimerHandle deadline;
    if (!run->result->isDone()) {
        deadline = self->timers().schedule(kSpeechTimeoutMicros, [weak] {
            if (const auto live = weak.lock()) {
                live->result->fail(std::make_exception_ptr(
                    TimeoutError(QStringLiteral("Donor speech timed out"), kSpeechTimeoutMicros)));
            }
        });
    }
    std::optional<DonorSpeechAudio> audio;
    std::exception_ptr failure;
    try {
        audio.emplace(co_await detail::CompletionAwaiter<DonorSpeechAudio>(run->result));
    } catch (...) {
        failure = speechFailure(std::current_exception(), *run);
    }
    deadline.cancel();
    run->abort();
    run->finished = true;
    run->cancellation.remove(tokenId);
    self->removeContentRequestCancel(clientId);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*audio);
}

} // namespace

QCoro::Task<DonorSpeechAudio> TolvaneApi::fetchDonorSpeech(QString streamId, qint64 eventId,
                                                           DonorSpeechCancellation cancellation,
                                                           std::function<bool()> isActive)
{
    return fetchDonorSpeechImpl(shared_from_this(), std::move(streamId), eventId, std::move(cancellation),
                                std::move(isActive));
}

} // namespace vesk
