#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/models/trash_item.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_query.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"

#include <algorithm>

namespace vesk {

namespace {

JsonObject unwrapHighlight(const JsonObject& row)
{
    const JsonValue& inner = row.value(u"highlight");
    return inner.isObject() ? inner.toObject() : row;
}

bool ofVesk(const StoryHighlightItem& highlight, const QString& veskId)
{
    return !highlight.id().isEmpty() && (!highlight.vesk() || highlight.vesk()->id() == veskId);
}

QString highlightFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Не удалось изменить подборку историй.");
    }
}

// "/social/highlights/" + the id as one segment + "/"; none for an id that
// cannot stand in a path.
std::optional<QString> highlightPath(const QString& id)
{
    return segmentPath(QStringLiteral("/social/highlights/"), id, {});
}

} // namespace

QString ContentPart::activeVeskId() const
{
    const std::optional<VeskItem> active = m_vesks.activeVesk();
    return active ? active->id().trimmed() : QString();
}

bool ContentPart::highlightScopeCurrent(const AppAccountBoundary& boundary, const QString& veskId) const
{
    return m_host.isCurrentAccountBoundary(boundary) && activeVeskId() == veskId;
}

void ContentPart::putHighlightFirst(const StoryHighlightItem& highlight)
{
    QList<StoryHighlightItem> list{highlight};
    for (const StoryHighlightItem& existing : m_highlights) {
        if (existing.id() != highlight.id()) {
            list.append(existing);
        }
    }
    m_highlights = list;
}

std::optional<StoryHighlightItem> ContentPart::highlightFromAnswer(const JsonObject& answer,
                                                                   const QString& veskId) const
{
    const JsonObject payload = unwrapHighlight(state::map(answer.value(u"highlight")));
    if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
        return std::nullopt;
    }
    StoryHighlightItem highlight = StoryHighlightItem::fromJson(payload);
    if (!ofVesk(highlight, veskId)) {
        return std::nullopt;
    }
    return highlight;
}

void ContentPart::failHighlightChange(const std::exception_ptr& failure, const AppAccountBoundary& boundary,
                                      const QString& veskId)
{
    if (highlightScopeCurrent(boundary, veskId)) {
        m_host.setError(highlightFailureText(failure));
        m_host.emit();
    }
}

QCoro::Task<void> ContentPart::loadStoryHighlights()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString veskId = activeVeskId();
    const qint64 generation = ++m_storyHighlightsGeneration;
    if (veskId.isEmpty()) {
        m_highlights.clear();
        co_return;
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/vesks/"), veskId, QStringLiteral("highlights/?limit=24"));
    if (!path) {
        co_return;
    }
    auto get = [&path](TolvaneApi& api) { return api.getJson(*path); };
    QCoro::Task<AccountAnswer<JsonObject>> loading = accountCall<JsonObject>(AccountScope(m_host, this, boundary), get);
    const AccountAnswer<JsonObject> loaded = co_await std::move(loading);
    if (loaded.isStale() || loaded.failed() || activeVeskId() != veskId || generation != m_storyHighlightsGeneration) {
        co_return;
    }
    const JsonObject& answer = loaded.get();
    QList<StoryHighlightItem> highlights;
    for (const JsonObject& row : firstPresentList(answer, {u"results", u"items", u"data"})) {
        const JsonObject payload = unwrapHighlight(row);
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            continue;
        }
        StoryHighlightItem highlight = StoryHighlightItem::fromJson(payload);
        if (ofVesk(highlight, veskId)) {
            highlights.append(std::move(highlight));
        }
    }
    std::stable_sort(highlights.begin(), highlights.end(), [](const StoryHighlightItem& a, const StoryHighlightItem& b) {
        return a.updatedAt() > b.updatedAt();
    });
    m_highlights = highlights;
}

QCoro::Task<bool> ContentPart::createStoryHighlight(QStringList storyIds, QString title)
{
    title = title.trimmed();
    const QString veskId = activeVeskId();
    if (!m_host.isAuthenticated() || veskId.isEmpty() || title.isEmpty() || storyIds.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    ++m_storyHighlightsGeneration;
    JsonArray ids;
    for (const QString& id : storyIds) {
        ids.append(id);
    }
    JsonObject body;
    body.insert(QStringLiteral("vesk_id"), veskId);
    body.insert(QStringLiteral("title"), title);
    body.insert(QStringLiteral("story_ids"), ids);
    QCoro::Task<AccountAnswer<JsonObject>> sending = accountCall<JsonObject>(AccountScope(m_host, this, boundary), [&body](TolvaneApi& api) { return api.postJson(QStringLiteral("/social/highlights/"), body); });
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    if (sent.failed()) {
        failHighlightChange(sent.error(), boundary, veskId);
        co_return false;
    }
    if (activeVeskId() != veskId) {
        co_return false;
    }
    const JsonObject& answer = sent.get();
    const std::optional<StoryHighlightItem> created = highlightFromAnswer(answer, veskId);
    if (!created) {
        co_return false;
    }
    ++m_storyHighlightsGeneration;
    putHighlightFirst(*created);
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::updateStoryHighlight(StoryHighlightItem highlight, QString title)
{
    title = title.trimmed();
    const std::optional<QString> path = highlightPath(highlight.id());
    if (!m_host.isAuthenticated() || highlight.id().isEmpty() || title.isEmpty() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString veskId = activeVeskId();
    ++m_storyHighlightsGeneration;
    JsonObject body;
    body.insert(QStringLiteral("title"), title);
    QCoro::Task<AccountAnswer<JsonObject>> sending = accountCall<JsonObject>(AccountScope(m_host, this, boundary), [&path, &body](TolvaneApi& api) { return api.patchJson(*path, body); });
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    if (sent.failed()) {
        failHighlightChange(sent.error(), boundary, veskId);
        co_return false;
    }
    if (activeVeskId() != veskId) {
        co_return false;
    }
    const JsonObject& answer = sent.get();
    const std::optional<StoryHighlightItem> updated = highlightFromAnswer(answer, veskId);
    if (!updated || updated->id() != highlight.id()) {
        co_return false;
    }
    ++m_storyHighlightsGeneration;
    QList<StoryHighlightItem> list = m_highlights.items();
    for (StoryHighlightItem& existing : list) {
        if (existing.id() == highlight.id()) {
            existing = *updated;
        }
    }
    m_highlights = list;
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::deleteStoryHighlight(StoryHighlightItem highlight)
{
    const std::optional<QString> path = highlightPath(highlight.id());
    if (!m_host.isAuthenticated() || highlight.id().isEmpty() || !path) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString veskId = activeVeskId();
    ++m_storyHighlightsGeneration;
    QCoro::Task<AccountAnswer<JsonObject>> sending = accountCall<JsonObject>(AccountScope(m_host, this, boundary), [&path](TolvaneApi& api) { return api.deleteJson(*path); });
    const AccountAnswer<JsonObject> sent = co_await std::move(sending);
    if (sent.isStale()) {
        co_return false;
    }
    if (sent.failed()) {
        failHighlightChange(sent.error(), boundary, veskId);
        co_return false;
    }
    if (activeVeskId() != veskId) {
        co_return false;
    }
    ++m_storyHighlightsGeneration;
    const QString id = highlight.id();
    replaceKept(m_highlights, [&id](const StoryHighlightItem& existing) { return existing.id() != id; });
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> ContentPart::restoreDeletedStoryHighlight(StoryHighlightItem highlight)
{
    if (!m_host.isAuthenticated() || highlight.id().isEmpty() || !m_restoreTrash) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString veskId = activeVeskId();
    TrashItem entry(TrashItem::Fields{QStringLiteral("highlight"), highlight.id(), highlight.title(), std::nullopt, true});
    QCoro::Task<AccountAnswer<bool>> restoring = settle<bool>(AccountScope(m_host, this, boundary), m_restoreTrash(std::move(entry)));
    const AccountAnswer<bool> restored = co_await std::move(restoring);
    if (restored.isStale()) {
        co_return false;
    }
    restored.rethrowFailure();
    if (!restored.get() || activeVeskId() != veskId) {
        co_return false;
    }
    ++m_storyHighlightsGeneration;
    putHighlightFirst(highlight);
    m_host.emit();
    co_return true;
}

QCoro::Task<StoryArchivePage> ContentPart::loadStoryArchivePage(QString cursor)
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString veskId = activeVeskId();
    QString path = QStringLiteral("/social/stories/archive/?mode=archived&limit=30");
    if (!veskId.isEmpty()) {
        path += QStringLiteral("&vesk_id=") + queryValue(veskId);
    }
    if (!cursor.isEmpty()) {
        path += QStringLiteral("&cursor=") + queryValue(cursor);
    }
    auto get = [&path](TolvaneApi& api) { return api.getJson(path); };
    QCoro::Task<AccountAnswer<JsonObject>> loading = accountCall<JsonObject>(AccountScope(m_host, this, boundary), get);
    const AccountAnswer<JsonObject> loaded = co_await std::move(loading);
    if (loaded.isStale()) {
        throw TolvaneApiException::staleAuthContext();
    }
    loaded.rethrowFailure();
    if (activeVeskId() != veskId) {
        throw TolvaneApiException::staleAuthContext();
    }
    const JsonObject& answer = loaded.get();
    StoryArchivePage page;
    for (const JsonObject& row : state::list(answer.value(u"results"))) {
        const JsonObject payload = unwrapStory(row);
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            continue;
        }
        page.items.append(StoryItem::fromJson(payload));
    }
    page.nextCursor = models::str(answer.value(u"next_cursor"));
    page.hasMore = models::isExactlyTrue(answer.value(u"has_more")) && !page.nextCursor.isEmpty()
        && page.nextCursor != cursor;
    co_return page;
}

} // namespace vesk
