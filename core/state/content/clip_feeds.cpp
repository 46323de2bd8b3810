#include "core/api/tolvane_api.h"
#include "core/state/content/content_feed_rules.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QHash>

namespace vesk {

namespace {

const QString kForYou = QStringLiteral("for_you");
const QString kFollowing = QStringLiteral("following");
constexpr qsizetype kClipsBetweenReposts = 3;

QString normalMode(const QString& mode)
{
    return mode == kFollowing ? kFollowing : kForYou;
}

QString clipFeedPath(const QString& mode)
{
    return QStringLiteral("/social/shorts/feed/?mode=%1&limit=24&offset=0").arg(mode);
}

const QStringList& clipKeys()
{
    static const QStringList keys{QStringLiteral("shorts"), QStringLiteral("clips"), QStringLiteral("videos")};
    return keys;
}

// Each clip replaced by its fresher copy, when the table has one; the list
// keeps its revision when none is there.
void refreshCopies(RevisedList<ShortItem>& list, const QHash<QString, ShortItem>& fresh)
{
    bool touched = false;
    QList<ShortItem> next = list.items();
    for (ShortItem& clip : next) {
        const auto found = fresh.constFind(clip.publicationKey());
        if (found != fresh.constEnd()) {
            clip = clip.withFreshContent(*found);
            touched = true;
        }
    }
    if (touched) {
        list = std::move(next);
    }
}

} // namespace

bool ContentPart::shortLoadCurrent(const AppAccountBoundary& boundary, qint64 generation, const QString& mode) const
{
    return m_host.isCurrentAccountBoundary(boundary) && m_shortsLoadGeneration == generation
        && m_shortFeedMode == mode;
}

QList<ShortItem> ContentPart::readClips(const JsonObject& answer, bool following) const
{
    const QList<VeskItem> known = m_vesks.knownVesks();
    QList<ShortItem> clips;
    for (const JsonObject& item : state::responseItems(answer, clipKeys())) {
        if (!isPublicContentPayload(item)) {
            continue;
        }
        ShortItem clip = shortFromPayload(withRecommendationEnvelope(item, answer, QStringLiteral("shorts")), nullptr, known);
        if (following ? isFollowedFeedShort(clip) || isRecommendableShort(clip) : isRecommendableShort(clip)) {
            clips.append(std::move(clip));
        }
    }
    return mergeShortLists(clips);
}

QCoro::Task<void> ContentPart::loadShorts(OneShot<void> veskMetadataReady)
{
    QCoro::Task<bool> load = loadShortFeed(std::move(veskMetadataReady));
    co_await std::move(load);
}

QCoro::Task<bool> ContentPart::loadShortFeed(std::optional<OneShot<void>> veskMetadataReady)
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = ++m_shortsLoadGeneration;
    const QString mode = normalMode(m_shortFeedMode);
    m_shortFeedLoadingBoundary = boundary;
    m_host.emit();

    const AccountScope scope(m_host, this, boundary);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    QCoro::Task<JsonObject> request = api->getJson(clipFeedPath(mode));
    QCoro::Task<AccountAnswer<JsonObject>> settling = settle(scope, std::move(request));
    const AccountAnswer<JsonObject> answer = co_await std::move(settling);
    bool applied = false;
    if (!answer.isStale() && shortLoadCurrent(boundary, generation, mode)) {
        if (answer.failed()) {
            m_host.setError(failureText(answer.error()));
        } else {
            bool current = true;
            if (veskMetadataReady && !veskMetadataReady->isCompleted()) {
                const QList<VeskItem> known = m_vesks.knownVesks();
                bool needsVesks = false;
                for (const JsonObject& item : state::responseItems(answer.get(), clipKeys())) {
                    if (isPublicContentPayload(item) && !shortFromPayload(item, nullptr, known).vesk()) {
                        needsVesks = true;
                        break;
                    }
                }
                if (needsVesks) {
                    QCoro::Task<void> ready = veskMetadataReady->wait();
                    co_await std::move(ready);
                    current = shortLoadCurrent(boundary, generation, mode);
                }
            }
            if (current) {
                const QList<ShortItem> clips = readClips(answer.get(), mode == kFollowing);
                m_clips.shorts = clips;
                if (mode == kFollowing) {
                    m_homeClipsFollowing = clips;
                } else {
                    m_homeClipsForYou = RevisedList<ShortItem>(clips);
                }
                applyReportedContentVisibility();
                m_loadedShortFeedMode = mode;
                applied = true;
            }
        }
    }
    if (shortLoadCurrent(boundary, generation, mode)) {
        m_shortFeedLoadingBoundary.reset();
        m_host.emit();
    }
    co_return applied;
}

QCoro::Task<void> ContentPart::loadHomeCompanionClips()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = ++m_homeCompanionClipsGeneration;
    const QString mode = m_shortFeedMode;
    const QString companion = mode == kFollowing ? kForYou : kFollowing;
    const auto current = [this, boundary, generation, mode] {
        return m_host.isCurrentAccountBoundary(boundary) && m_shortFeedMode == mode
            && m_homeCompanionClipsGeneration == generation;
    };
    const AccountScope scope(m_host, this, boundary);
    auto get = [path = clipFeedPath(companion)](TolvaneApi& api) { return api.getJson(path); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale() || !current()) {
        co_return;
    }
    if (answer.failed()) {
        if (companion == kFollowing) {
            m_homeClipsFollowing.clear();
        }
        co_return;
    }
    const QList<ShortItem> clips = readClips(answer.get(), companion == kFollowing);
    rememberShortPublications(clips);
    if (companion == kFollowing) {
        m_homeClipsFollowing = clips;
    } else {
        m_homeClipsForYou = RevisedList<ShortItem>(clips);
    }
    applyReportedContentVisibility();
}

QCoro::Task<void> ContentPart::setShortFeedMode(QString mode)
{
    const QString next = normalMode(mode);
    if (next == m_shortFeedMode) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString previousMode = m_loadedShortFeedMode;
    const QList<ShortItem> previousList = m_clips.shorts;
    m_shortFeedMode = next;
    m_host.emit();
    const qint64 generationBefore = m_shortsLoadGeneration;
    QCoro::Task<bool> load = loadShortFeed(std::nullopt);
    const bool applied = co_await std::move(load);
    if (!m_host.isCurrentAccountBoundary(boundary) || m_shortsLoadGeneration != generationBefore + 1
        || m_shortFeedMode != next) {
        co_return;
    }
    if (!applied) {
        m_shortFeedMode = previousMode;
        m_clips.shorts = previousList;
    }
    m_host.emit();
}

QList<ShortItem> ContentPart::homeClips() const
{
    QList<ShortItem> base = m_homeClipsForYou ? m_homeClipsForYou->items() : m_clips.shorts.items();
    base.append(m_homeClipsFollowing.items());
    const QList<ShortItem> clips = mergeShortLists(base);
    QList<ShortItem> sequence;
    sequence.reserve(clips.size() + m_homeShortReposts.size());
    qsizetype nextRepost = 0;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        sequence.append(clips.at(i));
        if ((i + 1) % kClipsBetweenReposts == 0 && nextRepost < m_homeShortReposts.size()) {
            sequence.append(m_homeShortReposts.at(nextRepost++));
        }
    }
    while (nextRepost < m_homeShortReposts.size()) {
        sequence.append(m_homeShortReposts.at(nextRepost++));
    }
    const QSet<QString> unavailable = m_vesks.unavailableVeskIds();
    QList<ShortItem> shown;
    for (const ShortItem& clip : mergeShortLists(sequence)) {
        if (m_clips.deletedShortIds.contains(clip.id()) || m_clips.deletedShortKeys.contains(clip.publicationKey())
            || (clip.vesk() && unavailable.contains(clip.vesk()->id()))) {
            continue;
        }
        shown.append(clip);
    }
    return shown;
}

void ContentPart::rememberShortPublications(const QList<ShortItem>& clips)
{
    QHash<QString, ShortItem> fresh;
    QStringList order;
    for (const ShortItem& clip : clips) {
        const QString key = clip.publicationKey();
        if (clip.id().isEmpty() || m_clips.deletedShortIds.contains(clip.id()) || m_clips.deletedShortKeys.contains(key)) {
            continue;
        }
        if (!fresh.contains(key)) {
            order.append(key);
        }
        fresh.insert(key, clip);
    }
    if (fresh.isEmpty()) {
        return;
    }
    for (const QString& key : order) {
        m_clips.rememberedShorts.insert(key, fresh.value(key));
    }
    refreshCopies(m_clips.shorts, fresh);
    if (m_homeClipsForYou) {
        refreshCopies(*m_homeClipsForYou, fresh);
    }
    refreshCopies(m_homeClipsFollowing, fresh);
    refreshCopies(m_homeShortReposts, fresh);
    refreshCopies(m_clips.veskShorts, fresh);
    refreshCopies(m_clips.catalogShorts, fresh);
}

} // namespace vesk
