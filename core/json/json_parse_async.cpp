#include "core/json/json_parser.h"

#include "core/util/errors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace vesk {
namespace {

// The worker hands back its failure as data: an exception crossing QFuture
// would arrive wrapped in QUnhandledException.
struct ParseOutcome {
    std::optional<JsonValue> value;
    QString error;
};

// Kept out of the coroutine: GCC 12 mishandles lambda temporaries inside a
// co_await expression (a captured QByteArray was released twice).
QFuture<ParseOutcome> parseOnWorker(QByteArray utf8, JsonParseOptions options)
{
    return QtConcurrent::run([utf8 = std::move(utf8), options]() {
        ParseOutcome result;
        try {
            result.value = parseJson(utf8, options);
        } catch (const FormatError& error) {
            result.error = error.message();
        }
        return result;
    });
}

} // namespace

QCoro::Task<JsonValue> parseJsonAsync(QByteArray utf8, JsonParseOptions options)
{
    if (utf8.size() <= kJsonWorkerThreshold) {
        co_return parseJson(utf8, options);
    }
    QFuture<ParseOutcome> future = parseOnWorker(std::move(utf8), options);
    ParseOutcome outcome = co_await future;
    if (!outcome.value) {
        throw FormatError(outcome.error);
    }
    co_return std::move(*outcome.value);
}

} // namespace vesk
