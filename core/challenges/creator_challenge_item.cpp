#include "core/challenges/creator_challenge_item.h"

#include "core/challenges/challenge_readers.h"
#include "core/media/media_url_trust.h"
#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using models::first;
using namespace challenges;

namespace {

const QString kRequiredSentence = QStringLiteral("Я веду веск/канал в соцсети VESK. Скачать можно здесь: ");

void readSubmissions(const JsonObject& j, CreatorChallengeItem::Fields& f)
{
    const JsonValue& listed = j[u"viewer_submissions"];
    if (listed.isArray()) {
        for (const JsonValue& element : listed.toArray()) {
            if (!element.isObject()) {
                continue;
            }
            CreatorChallengeSubmission submission = CreatorChallengeSubmission::fromJson(element.toObject());
            if (!submission.id().isEmpty()) {
                f.submissions.push_back(std::move(submission));
            }
        }
    }
    const JsonObject& single = challenges::map(first(j, {u"viewer_submission", u"submission", u"viewer_status"}));
    if (single.isEmpty()) {
        return;
    }
    f.submission = CreatorChallengeSubmission::fromJson(single);
    const QString& id = f.submission->id();
    const bool listedAlready = std::any_of(f.submissions.begin(), f.submissions.end(),
                                           [&](const CreatorChallengeSubmission& s) { return s.id() == id; });
    if (!id.isEmpty() && !listedAlready) {
        f.submissions.push_back(*f.submission);
    }
}

void readCompletions(const JsonObject& j, CreatorChallengeItem::Fields& f)
{
    const JsonValue& listed = j[u"viewer_completions"];
    if (listed.isArray()) {
        for (const JsonValue& element : listed.toArray()) {
            if (!element.isObject()) {
                continue;
            }
            CreatorChallengeCompletion completion =
                CreatorChallengeCompletion::fromJson(element.toObject(), f.challengeId);
            if (!completion.veskId().isEmpty() && !completion.source().isEmpty()) {
                f.completions.push_back(std::move(completion));
            }
        }
    }
    const JsonObject& single = challenges::map(j[u"viewer_completion"]);
    if (single.isEmpty()) {
        return;
    }
    f.completion = CreatorChallengeCompletion::fromJson(single, f.challengeId);
    const CreatorChallengeCompletion& c = *f.completion;
    const QString key = c.stableKey();
    const bool listedAlready = std::any_of(f.completions.begin(), f.completions.end(),
                                           [&](const CreatorChallengeCompletion& o) { return o.stableKey() == key; });
    if (!c.veskId().isEmpty() && !c.source().isEmpty() && !listedAlready) {
        f.completions.push_back(c);
    }
}

} // namespace

namespace challenges {

bool challengeFeatureEnabled(const JsonObject& answer)
{
    if (const JsonValue* enabled = answer.find(u"enabled")) {
        return models::isExactlyTrue(*enabled);
    }
    if (const JsonValue* enabled = answer.find(u"challenges_enabled")) {
        return models::isExactlyTrue(*enabled);
    }
    return false;
}

QString challengeRequiredText(const JsonValue& value, const CreatorChallengeSettings& settings)
{
    const QString text = string(value);
    const QString legacy = kRequiredSentence + settings.siteAddress;
    if (!text.isEmpty() && text != legacy) {
        return text;
    }
    return kRequiredSentence + settings.downloadPageAddress;
}

QString trustedAssetUrl(const JsonValue& value)
{
    const QString text = string(value);
    return isTrustedRemoteMediaUrl(text) ? text : QString();
}

} // namespace challenges

CreatorChallengeItem CreatorChallengeItem::fromJson(const JsonObject& j)
{
    return fromJson(j, CreatorChallengeSettings::active());
}

CreatorChallengeItem CreatorChallengeItem::fromJson(const JsonObject& j, const CreatorChallengeSettings& settings)
{
    Fields f;
    f.challengeId = string(j[u"id"]);
    f.title = string(j[u"title"], f.title);
    f.description = string(j[u"description"], f.description);
    f.status = string(j[u"status"], QStringLiteral("active")).toLower();
    f.requiredText = challengeRequiredText(first(j, {u"required_text", u"approved_text"}), settings);
    f.badgeAssetUrl = trustedAssetUrl(first(j, {u"badge_asset_url", u"badge_url", u"plaque_url"}));
    f.platforms = parseChallengePlatforms(j, settings);
    readSubmissions(j, f);
    readCompletions(j, f);
    return CreatorChallengeItem(std::move(f));
}

bool CreatorChallengeItem::canSubmit() const
{
    if (m.status != QLatin1String("active")) {
        return false;
    }
    return std::any_of(m.platforms.begin(), m.platforms.end(), [&](const CreatorChallengePlatform& p) {
        return !p.badgeRequired() || !m.badgeAssetUrl.isEmpty();
    });
}

std::vector<CreatorChallengeItem> parseCreatorChallenges(const JsonObject& answer)
{
    return parseCreatorChallenges(answer, CreatorChallengeSettings::active());
}

std::vector<CreatorChallengeItem> parseCreatorChallenges(const JsonObject& answer,
                                                         const CreatorChallengeSettings& settings)
{
    std::vector<CreatorChallengeItem> out;
    if (!challengeFeatureEnabled(answer)) {
        return out;
    }
    const JsonValue& entries = first(answer, {u"results", u"challenges", u"items", u"data"});
    if (!entries.isArray()) {
        return out;
    }
    for (const JsonValue& element : entries.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        CreatorChallengeItem item = CreatorChallengeItem::fromJson(element.toObject(), settings);
        if (!item.challengeId().isEmpty() && item.status() == QLatin1String("active") && !item.platforms().empty()) {
            out.push_back(std::move(item));
        }
    }
    return out;
}

} // namespace vesk
