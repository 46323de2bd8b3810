#include "tests/shared/poll/scripted_poll_host.h"

#include "core/json/json_parser.h"

namespace vesk::test {

QCoro::Task<std::optional<JsonObject>> ScriptedPollHost::record(Call call)
{
    calls.append(call);
    return call.answer.wait();
}

QCoro::Task<std::optional<JsonObject>> ScriptedPollHost::vote(QString pollId, QList<qint64> optionIds)
{
    return record({.operation = QStringLiteral("vote"), .pollId = pollId, .optionIds = optionIds, .text = {}, .answer = {}});
}

QCoro::Task<std::optional<JsonObject>> ScriptedPollHost::suggest(QString pollId, QString option)
{
    return record({.operation = QStringLiteral("suggest"), .pollId = pollId, .optionIds = {}, .text = option, .answer = {}});
}

QCoro::Task<std::optional<JsonObject>> ScriptedPollHost::revoke(QString pollId)
{
    return record({.operation = QStringLiteral("revoke"), .pollId = pollId, .optionIds = {}, .text = {}, .answer = {}});
}

QCoro::Task<std::optional<JsonObject>> ScriptedPollHost::close(QString pollId)
{
    return record({.operation = QStringLiteral("close"), .pollId = pollId, .optionIds = {}, .text = {}, .answer = {}});
}

JsonObject snapshot(const char* json)
{
    return parseJson(QByteArrayView(json)).toObject();
}

} // namespace vesk::test
