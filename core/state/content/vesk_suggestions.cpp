#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_part.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/chat/chat_thread_reader.h"
#include "core/state/content/content_query.h"
#include "core/util/path_segments.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kMaxPendingCount = 1073741824;

std::optional<qint64> suggestionNumber(const JsonValue& value)
{
    bool ok = false;
    const qint64 number = models::str(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString suggestionFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const VeskError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Не удалось обработать предложение.");
    }
}

std::optional<QString> suggestionsPath(const QString& veskId, const QString& suffix)
{
    return segmentPath(QStringLiteral("/vesks/"), veskId, QStringLiteral("suggestions/") + suffix);
}

bool isReviewAction(const QString& action)
{
    return action == u"accept" || action == u"reject" || action == u"changes" || action == u"publish";
}

} // namespace

QList<VeskPostSuggestionItem> ContentPart::veskSuggestionsOf(const QString& veskId) const
{
    QList<VeskPostSuggestionItem> rows;
    for (const VeskPostSuggestionItem& row : m_veskSuggestions) {
        if (row.vesk() && row.vesk()->id() == veskId) {
            rows.append(row);
        }
    }
    return rows;
}

std::optional<qint64> ContentPart::veskSuggestionPendingCount(const QString& veskId) const
{
    const auto it = m_veskSuggestionPendingCounts.constFind(veskId);
    return it == m_veskSuggestionPendingCounts.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

std::optional<qint64> ContentPart::veskSuggestionTotalCount(const QString& veskId) const
{
    const auto it = m_veskSuggestionTotalCounts.constFind(veskId);
    return it == m_veskSuggestionTotalCounts.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

void ContentPart::readVeskSuggestionCounts(const QString& veskId, const JsonObject& answer,
                                           const std::optional<QList<VeskPostSuggestionItem>>& rows)
{
    const std::optional<qint64> pending = suggestionNumber(answer.value(u"pending_count"));
    if (pending && *pending >= 0) {
        m_veskSuggestionPendingCounts.insert(veskId, *pending);
    } else if (rows) {
        m_veskSuggestionPendingCounts.insert(
            veskId, std::count_if(rows->begin(), rows->end(),
                                  [](const VeskPostSuggestionItem& row) { return row.status() == u"pending"; }));
    }
    const std::optional<qint64> total = suggestionNumber(answer.value(u"total_count"));
    if (total && *total >= 0) {
        m_veskSuggestionTotalCounts.insert(veskId, *total);
    } else if (rows) {
        m_veskSuggestionTotalCounts.insert(veskId, rows->size());
    }
}

QCoro::Task<std::optional<QList<VeskPostSuggestionItem>>> ContentPart::loadVeskSuggestions(VeskItem vesk, bool append)
{
    const QString veskId = vesk.id().trimmed();
    if (!m_host.isAuthenticated() || veskId.isEmpty()) {
        co_return std::nullopt;
    }
    qint64 offset = 0;
    if (append) {
        const std::optional<qint64> next = m_veskSuggestionNextOffsets.value(veskId);
        if (!next) {
            co_return veskSuggestionsOf(veskId);
        }
        offset = *next;
    }
    const std::optional<QString> path = suggestionsPath(
        veskId, offset > 0 ? QStringLiteral("?limit=100&offset=") + QString::number(offset) : QString());
    if (!path) {
        co_return std::nullopt;
    }
    const qint64 generation = ++m_veskSuggestionGenerations[veskId];
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const auto counts = [&] {
        return self && m_host.isCurrentAccountBoundary(boundary) && m_veskSuggestionGenerations.value(veskId) == generation
            && !m_vesks.unavailableVeskIds().contains(veskId);
    };
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::exception_ptr failure;
    QList<VeskPostSuggestionItem> merged;
    std::optional<qint64> nextOffset;
    JsonObject answer;
    try {
        answer = co_await api->getJson(*path);
        if (!counts()) {
            co_return std::nullopt;
        }
        if (!answer.value(u"results").isArray()) {
            throw FormatError(QStringLiteral("Invalid suggestion list"));
        }
        QList<VeskPostSuggestionItem> rows;
        for (const JsonObject& row : state::list(answer.value(u"results"))) {
            VeskPostSuggestionItem item = VeskPostSuggestionItem::fromJson(row);
            if (!item.id().isEmpty() && item.vesk() && item.vesk()->id() == veskId) {
                rows.append(std::move(item));
            }
        }
        nextOffset = suggestionNumber(answer.value(u"next_offset"));
        if (nextOffset && (*nextOffset <= offset || rows.isEmpty())) {
            throw FormatError(QStringLiteral("Invalid suggestion cursor"));
        }
        merged = append ? veskSuggestionsOf(veskId) : QList<VeskPostSuggestionItem>();
        for (const VeskPostSuggestionItem& row : rows) {
            const auto same = std::find_if(merged.begin(), merged.end(),
                                           [&row](const VeskPostSuggestionItem& held) { return held.id() == row.id(); });
            if (same != merged.end()) {
                *same = row;
            } else {
                merged.append(row);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self && m_host.isCurrentAccountBoundary(boundary)) {
            m_host.setError(suggestionFailureText(failure));
            m_host.emit();
        }
        co_return std::nullopt;
    }
    QList<VeskPostSuggestionItem> all;
    for (const VeskPostSuggestionItem& row : m_veskSuggestions) {
        if (!row.vesk() || row.vesk()->id() != veskId) {
            all.append(row);
        }
    }
    all.append(merged);
    m_veskSuggestions = all;
    m_veskSuggestionNextOffsets.insert(veskId, nextOffset);
    m_veskSuggestionCanReview.insert(veskId, state::payloadBool(answer.value(u"can_review"), false));
    readVeskSuggestionCounts(veskId, answer, merged);
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return merged;
}

QCoro::Task<void> ContentPart::loadVeskSuggestionCounts(VeskItem vesk)
{
    const QString veskId = vesk.id().trimmed();
    const std::optional<QString> path = suggestionsPath(veskId, QStringLiteral("?counts_only=1"));
    if (!m_host.isAuthenticated() || !vesk.hasPermission(u"can_create_posts") || !path) {
        co_return;
    }
    const qint64 listGeneration = m_veskSuggestionGenerations.value(veskId);
    const qint64 generation = ++m_veskSuggestionCountGenerations[veskId];
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    JsonObject answer;
    try {
        answer = co_await api->getJson(*path);
    } catch (...) {
        co_return;
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)
        || m_veskSuggestionCountGenerations.value(veskId) != generation
        || m_veskSuggestionGenerations.value(veskId) != listGeneration) {
        co_return;
    }
    m_veskSuggestionCanReview.insert(veskId, state::payloadBool(answer.value(u"can_review"), false));
    readVeskSuggestionCounts(veskId, answer);
    m_host.emit();
}

VeskPostSuggestionItem ContentPart::validatedVeskSuggestion(const JsonObject& answer, const QString& veskId,
                                                            const std::optional<QString>& expectedId) const
{
    const VeskPostSuggestionItem suggestion = VeskPostSuggestionItem::fromJson(state::map(answer.value(u"suggestion")));
    if (suggestion.id().isEmpty() || !suggestion.vesk() || suggestion.vesk()->id() != veskId
        || (expectedId && suggestion.id() != *expectedId)) {
        throw FormatError(QStringLiteral("Invalid suggestion response"));
    }
    return suggestion;
}

void ContentPart::applyVeskSuggestion(const VeskPostSuggestionItem& suggestion)
{
    const QString veskId = suggestion.vesk() ? suggestion.vesk()->id() : QString();
    const auto previous = std::find_if(m_veskSuggestions.cbegin(), m_veskSuggestions.cend(),
                                       [&suggestion](const VeskPostSuggestionItem& row) {
                                           return row.id() == suggestion.id();
                                       });
    const bool known = previous != m_veskSuggestions.cend();
    if (!known && m_veskSuggestionTotalCounts.contains(veskId)) {
        ++m_veskSuggestionTotalCounts[veskId];
    }
    if (m_veskSuggestionPendingCounts.contains(veskId)) {
        qint64 pending = m_veskSuggestionPendingCounts.value(veskId);
        pending += suggestion.status() == u"pending" ? 1 : 0;
        pending -= known && previous->status() == u"pending" ? 1 : 0;
        m_veskSuggestionPendingCounts.insert(veskId, std::clamp<qint64>(pending, 0, kMaxPendingCount));
    }
    ++m_veskSuggestionGenerations[veskId];
    m_veskSuggestionNextOffsets.insert(veskId, 0);
    QList<VeskPostSuggestionItem> rows{suggestion};
    for (const VeskPostSuggestionItem& row : m_veskSuggestions) {
        if (row.id() != suggestion.id()) {
            rows.append(row);
        }
    }
    m_veskSuggestions = rows;
    m_host.setError(std::nullopt);
    m_host.emit();
}

QCoro::Task<bool> ContentPart::reviewVeskSuggestion(VeskItem vesk, VeskPostSuggestionItem suggestion, QString action,
                                                    QString response)
{
    const QString veskId = vesk.id().trimmed();
    const std::optional<QString> path = suggestionsPath(veskId, QString());
    std::optional<QString> reviewPath;
    if (path) {
        reviewPath = segmentPath(*path, suggestion.id(), {});
    }
    if (!m_host.isAuthenticated() || !vesk.hasPermission(u"can_create_posts")
        || !m_veskSuggestionCanReview.value(veskId, true) || !suggestion.vesk() || suggestion.vesk()->id() != veskId
        || !isReviewAction(action) || suggestion.status() == u"published" || !reviewPath) {
        co_return false;
    }
    const QString id = suggestion.id();
    const auto running = m_veskSuggestionReviews.constFind(id);
    if (running != m_veskSuggestionReviews.constEnd() && m_host.isCurrentAccountBoundary(running->boundary)) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 serial = ++m_suggestionReviewSerial;
    m_veskSuggestionReviews.insert(id, SuggestionReview{boundary, serial});
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    JsonObject body;
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("response"), response.trimmed());
    bool result = false;
    std::exception_ptr failure;
    try {
        const JsonObject answer = co_await api->patchJson(*reviewPath, body);
        if (self && m_host.isCurrentAccountBoundary(boundary) && !m_vesks.unavailableVeskIds().contains(veskId)) {
            applyVeskSuggestion(validatedVeskSuggestion(answer, veskId, id));
            if (action == u"publish") {
                spawn(m_host.asyncRuntime(), m_host.refreshRemote(true));
            }
            result = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (failure && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(suggestionFailureText(failure));
        m_host.emit();
    }
    const auto entry = m_veskSuggestionReviews.constFind(id);
    if (entry != m_veskSuggestionReviews.constEnd() && entry->serial == serial) {
        m_veskSuggestionReviews.remove(id);
    }
    co_return result;
}

QCoro::Task<bool> ContentPart::submitVeskSuggestion(VeskItem vesk, QString caption, QString link, QString title)
{
    const QString veskId = vesk.id().trimmed();
    const std::optional<QString> path = suggestionsPath(veskId, QString());
    if (!m_host.isAuthenticated() || veskId.isEmpty() || !path) {
        co_return false;
    }
    title = title.trimmed();
    caption = caption.trimmed();
    link = link.trimmed();
    if (title.isEmpty() && caption.isEmpty() && link.isEmpty()) {
        m_host.setError(QStringLiteral("Добавьте текст, заголовок или ссылку."));
        co_return false;
    }
    if (!link.isEmpty()) {
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty()) {
            m_host.setError(QStringLiteral("Введите полную ссылку с https:// или http://."));
            co_return false;
        }
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    JsonObject body;
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("caption"), caption);
    body.insert(QStringLiteral("link_url"), link);
    std::exception_ptr failure;
    try {
        const JsonObject answer = co_await api->postJson(*path, body);
        if (self && m_host.isCurrentAccountBoundary(boundary) && !m_vesks.unavailableVeskIds().contains(veskId)) {
            applyVeskSuggestion(validatedVeskSuggestion(answer, veskId, std::nullopt));
            co_return true;
        }
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(suggestionFailureText(failure));
        m_host.emit();
    }
    co_return false;
}

} // namespace vesk

namespace vesk {

QCoro::Task<std::optional<ChatThread>> ContentPart::openVeskInbox(VeskItem vesk)
{
    const QString veskId = vesk.id().trimmed();
    const std::optional<QString> path = segmentPath(QStringLiteral("/vesks/"), veskId, QStringLiteral("inbox/"));
    if (!m_host.isAuthenticated() || veskId.isEmpty() || !path || !m_chat) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    std::optional<ChatThread> opened;
    std::exception_ptr failure;
    try {
        const JsonObject answer = co_await api->postJson(*path, JsonObject());
        if (self && m_host.isCurrentAccountBoundary(boundary)) {
            const JsonValue& idValue = answer.contains(u"thread_id") ? answer.value(u"thread_id") : answer.value(u"id");
            const QString threadId = groupChatServerId(models::str(idValue).trimmed());
            const std::optional<QString> threadPath =
                segmentPath(QStringLiteral("/messages/groups/"), threadId, QStringLiteral("messages/"));
            if (!threadId.isEmpty() && threadPath) {
                JsonObject thread = state::map(answer.value(u"thread"));
                if (thread.isEmpty()) {
                    const JsonObject preview = co_await api->getJson(*threadPath + QStringLiteral("?limit=1&preview=1"));
                    thread = state::map(preview.value(u"thread"));
                }
                if (self && m_host.isCurrentAccountBoundary(boundary) && !thread.isEmpty()) {
                    thread.insert(QStringLiteral("is_group"), true);
                    const ChatThread chat = chatFromJson(thread);
                    if (chat.id() == QStringLiteral("group-") + threadId && chat.isVeskInbox()
                        && chat.veskId() == veskId) {
                        m_chat->upsertChatThread(chat);
                        m_host.emit();
                        opened = chat;
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    api->close();
    if (failure && self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(suggestionFailureText(failure));
        m_host.emit();
    }
    co_return opened;
}

} // namespace vesk
