#pragma once

#include "shared/poll/post_poll_host.h"

#include "core/util/async/one_shot.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vesk::test {

// A poll host for tests: records every operation and answers it when the
// test completes (or fails) that call's answer.
class ScriptedPollHost : public QObject, public PostPollHost {
    Q_OBJECT
    Q_INTERFACES(vesk::PostPollHost)

public:
    struct Call {
        QString operation; // "vote", "suggest", "revoke", "close"
        QString pollId;
        QList<qint64> optionIds;
        QString text;
        OneShot<std::optional<JsonObject>> answer;
    };

    QCoro::Task<std::optional<JsonObject>> vote(QString pollId, QList<qint64> optionIds) override;
    QCoro::Task<std::optional<JsonObject>> suggest(QString pollId, QString option) override;
    QCoro::Task<std::optional<JsonObject>> revoke(QString pollId) override;
    QCoro::Task<std::optional<JsonObject>> close(QString pollId) override;

    QList<Call> calls;

private:
    QCoro::Task<std::optional<JsonObject>> record(Call call);
};

// A poll snapshot from its JSON text (an empty one for text that is not an object).
[[nodiscard]] JsonObject snapshot(const char* json);

} // namespace vesk::test
