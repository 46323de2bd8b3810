#pragma once

#include "core/json/json_value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtPlugin>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// What a post poll card's host does for it: the four poll operations, each
// for the poll of that identifier, each answering the poll snapshot the
// service sent back, or nothing (after a failure too; the host reports its
// own errors). The feed card and the channel bubble wire them to the
// state's poll operations. A host is a QObject that declares this
// interface (Q_INTERFACES), so QML can hand it to the card.
class PostPollHost {
public:
    PostPollHost() = default;
    PostPollHost(const PostPollHost&) = delete;
    PostPollHost& operator=(const PostPollHost&) = delete;
    virtual ~PostPollHost();

    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> vote(QString pollId, QList<qint64> optionIds) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> suggest(QString pollId, QString option) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> revoke(QString pollId) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> close(QString pollId) = 0;
};

} // namespace vesk

#define VESK_POST_POLL_HOST_IID "vesk.PostPollHost/1.0"
Q_DECLARE_INTERFACE(vesk::PostPollHost, VESK_POST_POLL_HOST_IID)
