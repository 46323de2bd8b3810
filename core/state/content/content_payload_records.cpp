#include "core/state/content/content_payload_records.h"

#include "core/api/json_text_form.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/state_json.h"

#include <QSet>

namespace vesk {

namespace {

const VeskItem* matchingKnownVesk(const VeskItem& vesk, const QList<VeskItem>& known)
{
    for (const VeskItem& candidate : known) {
        if (!vesk.id().isEmpty() && candidate.id() == vesk.id()) {
            return &candidate;
        }
        if (!vesk.slug().isEmpty() && candidate.slug().compare(vesk.slug(), Qt::CaseInsensitive) == 0) {
            return &candidate;
        }
    }
    return nullptr;
}

// The more complete copy with the subscription state the state holds.
VeskItem withKnownSubscription(const VeskItem& vesk, const QList<VeskItem>& known)
{
    const VeskItem* match = matchingKnownVesk(vesk, known);
    if (!match) {
        return vesk;
    }
    VeskItem::Fields f = preferCompleteVesk(*match, vesk).fields();
    f.viewerSubscribed = match->viewerSubscribed();
    f.viewerNotificationsEnabled = match->viewerNotificationsEnabled();
    f.joinRequestStatus = match->joinRequestStatus();
    f.subscribers = match->subscribers();
    return VeskItem(std::move(f));
}

JsonObject embeddedVesk(const JsonObject& candidate)
{
    const JsonValue* embedded = nullptr;
    const JsonValue& repostTarget = candidate.value(u"repost")[u"target_vesk"];
    for (const JsonValue* value : {candidate.find(u"reposted_by_vesk"), &repostTarget, candidate.find(u"vesk"),
                                   candidate.find(u"channel"), candidate.find(u"source_vesk"),
                                   candidate.find(u"source_channel")}) {
        if (value && !value->isNull()) {
            embedded = value;
            break;
        }
    }
    JsonObject vesk = embedded ? state::map(*embedded) : JsonObject();
    if (vesk.value(u"vesk").isObject()) {
        return vesk.value(u"vesk").toObject();
    }
    if (vesk.value(u"channel").isObject()) {
        return vesk.value(u"channel").toObject();
    }
    return vesk;
}

JsonObject laidOver(const JsonObject& payload, const JsonObject& inner)
{
    JsonObject merged = payload;
    for (const JsonObject::Entry& entry : inner) {
        merged.insert(entry.key, entry.value);
    }
    return merged;
}

template <typename Record, typename WithFallback>
Record completed(Record record, const JsonObject& payload, const VeskItem* fallback, const QList<VeskItem>& known,
                 WithFallback withFallback)
{
    if (record.vesk() && !record.repostId().trimmed().isEmpty()) {
        typename Record::Fields f = record.fields();
        f.vesk = withKnownSubscription(*record.vesk(), known);
        return Record(std::move(f));
    }
    if (record.vesk() || !fallback || !fallback->isPersonalProfile()) {
        const std::optional<VeskItem> vesk = knownVeskFromPayload(payload, fallback, known);
        return vesk ? withFallback(record, &*vesk) : record;
    }
    typename Record::Fields f = record.fields();
    f.vesk = *fallback;
    return Record(std::move(f));
}

} // namespace

std::optional<VeskItem> knownVeskFromPayload(const JsonObject& payload, const VeskItem* fallback,
                                             const QList<VeskItem>& known)
{
    const JsonObject candidates[] = {payload, unwrapPost(payload), unwrapShort(payload)};
    for (const JsonObject& candidate : candidates) {
        const JsonObject embedded = embeddedVesk(candidate);
        if (embedded.isEmpty()) {
            continue;
        }
        const VeskItem vesk = withKnownSubscription(VeskItem::fromJson(embedded), known);
        if (isRecommendableVesk(vesk)) {
            return vesk;
        }
    }
    QSet<QString> ids;
    QSet<QString> slugs;
    for (const JsonObject& candidate : candidates) {
        for (const QStringView key : {u"vesk_id", u"channel_id", u"source_vesk_id", u"source_channel_id"}) {
            const QString id = jsonTextForm(candidate.value(key)).trimmed();
            if (!id.isEmpty()) {
                ids.insert(id);
            }
        }
        for (const QStringView key : {u"vesk_slug", u"channel_slug", u"vesk_handle", u"channel_handle"}) {
            QString slug = jsonTextForm(candidate.value(key)).trimmed();
            while (slug.startsWith(u'@')) {
                slug.remove(0, 1);
            }
            if (!slug.isEmpty()) {
                slugs.insert(slug.toLower());
            }
        }
    }
    if (!ids.isEmpty() || !slugs.isEmpty()) {
        for (const VeskItem& vesk : known) {
            if (ids.contains(vesk.id()) || slugs.contains(vesk.slug().toLower())) {
                return isRecommendableVesk(vesk) ? std::optional<VeskItem>(vesk) : std::nullopt;
            }
        }
    }
    if (fallback && isRecommendableVesk(*fallback)) {
        return *fallback;
    }
    return std::nullopt;
}

PostItem postFromPayload(const JsonObject& payload, const VeskItem* fallback, const QList<VeskItem>& known)
{
    const PostItem post = PostItem::fromJson(laidOver(payload, unwrapPost(payload)));
    return completed(post, payload, fallback, known, postWithFallbackVesk);
}

ShortItem shortFromPayload(const JsonObject& payload, const VeskItem* fallback, const QList<VeskItem>& known)
{
    const ShortItem clip = ShortItem::fromJson(laidOver(payload, unwrapShort(payload)));
    return completed(clip, payload, fallback, known, shortWithFallbackVesk);
}

} // namespace vesk
