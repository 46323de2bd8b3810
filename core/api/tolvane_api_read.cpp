#include "core/api/http/http_client.h"
#include "core/api/json_text_form.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"

#include <QRegularExpression>

namespace vesk {

namespace {

const QString& serverErrorText()
{
    static const QString text = QStringLiteral("Ошибка сервера");
    return text;
}

QCoro::Task<QByteArray> readBytesImpl(std::shared_ptr<HttpResponse> response, qint64 limit,
                                      std::optional<qint64> timeoutMicros)
{
    const std::optional<qint64> declared = response->contentLength();
    if (declared && *declared > limit) {
        co_await TolvaneApi::cancelUnreadResponse(response);
        throw TolvaneApiException(0, QStringLiteral("Response is too large"));
    }
    QList<QByteArray> chunks;
    qint64 total = 0;
    try {
        for (;;) {
            std::optional<QByteArray> chunk = co_await response->next(timeoutMicros);
            if (!chunk) {
                break;
            }
            total += chunk->size();
            if (total > limit) {
                throw TolvaneApiException(0, QStringLiteral("Response is too large"));
            }
            chunks.append(std::move(*chunk));
        }
    } catch (...) {
        response->cancel();
        throw;
    }
    if (chunks.size() == 1) {
        co_return chunks.first();
    }
    QByteArray bytes;
    bytes.reserve(total);
    for (const QByteArray& chunk : chunks) {
        bytes.append(chunk);
    }
    co_return bytes;
}

QCoro::Task<JsonObject> readImpl(std::shared_ptr<TolvaneApi> self, std::shared_ptr<HttpResponse> response,
                                 ApiReadOptions options)
{
    const std::optional<qint64> perChunk
        = options.boundedByDeadline ? std::nullopt
                                    : std::optional<qint64>(options.timeoutMicros.value_or(self->requestTimeoutMicros()));
    const QByteArray bytes = co_await self->readResponseBytes(response, self->maxJsonBytes(), perChunk);
    const QString lenient = QString::fromUtf8(bytes);
    const int status = response->statusCode();
    const bool success = status >= 200 && status <= 299;

    JsonValue value;
    if (success && !lenient.isEmpty()) {
        std::optional<JsonValue> parsed;
        try {
            const JsonParseOptions strict{.text = JsonTextMode::Strict};
            auto parsing = parseJsonAsync(bytes, strict);
            parsed = co_await std::move(parsing);
        } catch (...) {
            parsed.reset();
        }
        if (!parsed || !(parsed->isObject() || parsed->isArray())) {
            throw TolvaneApiException(0, QStringLiteral("invalid_json_response"));
        }
        value = std::move(*parsed);
    } else {
        value = TolvaneApi::decodeResponseBody(lenient);
    }
    JsonObject object;
    if (value.isObject()) {
        object = value.toObject();
    } else {
        object.insert(QStringLiteral("data"), value);
    }
    if (success) {
        co_return object;
    }

    QString message = serverErrorText();
    for (const char16_t* key : {u"detail", u"message", u"error"}) {
        const JsonValue& field = object.value(QStringView(key));
        if (!field.isNull()) {
            message = jsonTextForm(field);
            break;
        }
    }
    if (const std::optional<QByteArray> retryAfter = response->headers().value("retry-after")) {
        const QString trimmed = QString::fromLatin1(*retryAfter).trimmed();
        if (!trimmed.isEmpty()) {
            object.insert(QStringLiteral("_retry_after"), trimmed);
        }
    }
    throw TolvaneApiException(status, message, object);
}

QCoro::Task<void> cancelUnreadImpl(std::shared_ptr<HttpResponse> response)
{
    try {
        response->cancel();
    } catch (...) {
    }
    co_return;
}

} // namespace

QCoro::Task<QByteArray> TolvaneApi::readResponseBytes(std::shared_ptr<HttpResponse> response, qint64 limit,
                                                      std::optional<qint64> timeoutMicros)
{
    return readBytesImpl(std::move(response), limit, timeoutMicros);
}

QCoro::Task<JsonObject> TolvaneApi::read(std::shared_ptr<HttpResponse> response, ApiReadOptions options)
{
    return readImpl(shared_from_this(), std::move(response), options);
}

QCoro::Task<void> TolvaneApi::cancelUnreadResponse(std::shared_ptr<HttpResponse> response)
{
    return cancelUnreadImpl(std::move(response));
}

JsonValue TolvaneApi::decodeResponseBody(const QString& text)
{
    if (text.isEmpty()) {
        return JsonObject();
    }
    const QString head = text.trimmed().left(16).toLower();
    if (head.startsWith(u"<!doctype html") || head.startsWith(u"<html")) {
        return JsonObject{{QStringLiteral("error"), QStringLiteral("html_response")}};
    }
    if (std::optional<JsonValue> parsed = tryParseJson(text.toUtf8(), JsonParseOptions{.text = JsonTextMode::Lenient})) {
        return *parsed;
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString collapsed = text;
    collapsed.replace(whitespace, QStringLiteral(" "));
    collapsed = collapsed.trimmed().left(160);
    if (collapsed.isEmpty()) {
        collapsed = serverErrorText();
    }
    return JsonObject{{QStringLiteral("error"), collapsed}};
}

} // namespace vesk
