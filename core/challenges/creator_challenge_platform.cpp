#include "core/challenges/creator_challenge_platform.h"

#include "core/challenges/challenge_formatting.h"
#include "core/challenges/challenge_readers.h"
#include "core/models/json_readers.h"

#include <QSet>

#include <limits>

namespace vesk {

namespace {

struct BuiltIn {
    QStringView id;
    QStringView label;
    qint64 threshold;
    QStringView format;
    bool badgeRequired;
};

constexpr BuiltIn kBuiltIns[] = {
    {u"instagram", u"Instagram", 3000, u"post", false}, {u"tiktok", u"TikTok", 10000, u"video", true},
    {u"telegram", u"Telegram", 10000, u"post", false},  {u"vk", u"VK", 10000, u"post", false},
    {u"youtube", u"YouTube", 10000, u"video", true},    {u"twitch", u"Twitch", 2000, u"post", false},
};

[[nodiscard]] CreatorChallengePlatform builtIn(const BuiltIn& row, const CreatorChallengeSettings& settings)
{
    CreatorChallengePlatform::Fields f;
    f.platformId = row.id.toString();
    f.label = row.label.toString();
    f.threshold = row.threshold;
    f.format = row.format.toString();
    f.badgeRequired = row.badgeRequired;
    f.metric = QStringLiteral("followers");
    f.acceptedHosts = settings.platformHosts.value(f.platformId);
    return CreatorChallengePlatform(std::move(f));
}

// Lower case with "-" as "_", as every vocabulary of the service is compared.
[[nodiscard]] QString normalisedWord(const JsonValue& value)
{
    return challenges::string(value).toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

bool CreatorChallengePlatform::isUsable() const
{
    return !m.platformId.isEmpty() && !m.label.isEmpty() && m.threshold > 0
        && (m.format == QLatin1String("post") || m.format == QLatin1String("video"))
        && m.metric == QLatin1String("followers") && !m.acceptedHosts.isEmpty();
}

QString CreatorChallengePlatform::formatLabel() const
{
    if (m.format == QLatin1String("video")) {
        return m.badgeRequired ? QStringLiteral("Видео с утверждённым текстом, ссылкой и плашкой VESK")
                               : QStringLiteral("Видео с утверждённым текстом и ссылкой");
    }
    return m.badgeRequired ? QStringLiteral("Рекламный пост с утверждённым текстом и плашкой VESK")
                           : QStringLiteral("Рекламный пост с утверждённым текстом");
}

QString CreatorChallengePlatform::thresholdLabel() const
{
    return QStringLiteral("Более ") + formatInteger(m.threshold) + QStringLiteral(" подписчиков");
}

std::vector<CreatorChallengePlatform> builtInChallengePlatforms(const CreatorChallengeSettings& settings)
{
    std::vector<CreatorChallengePlatform> out;
    for (const BuiltIn& row : kBuiltIns) {
        out.push_back(builtIn(row, settings));
    }
    return out;
}

namespace challenges {

QString platformId(const JsonValue& value)
{
    const QString word = normalisedWord(value);
    static const QMap<QString, QString> kNames = {
        {QStringLiteral("instagram"), QStringLiteral("instagram")},
        {QStringLiteral("instagram_post"), QStringLiteral("instagram")},
        {QStringLiteral("tiktok"), QStringLiteral("tiktok")},
        {QStringLiteral("tik_tok"), QStringLiteral("tiktok")},
        {QStringLiteral("telegram"), QStringLiteral("telegram")},
        {QStringLiteral("telegram_channel"), QStringLiteral("telegram")},
        {QStringLiteral("vk"), QStringLiteral("vk")},
        {QStringLiteral("vkontakte"), QStringLiteral("vk")},
        {QStringLiteral("vk_community"), QStringLiteral("vk")},
        {QStringLiteral("youtube"), QStringLiteral("youtube")},
        {QStringLiteral("you_tube"), QStringLiteral("youtube")},
        {QStringLiteral("twitch"), QStringLiteral("twitch")},
    };
    return kNames.value(word);
}

std::optional<CreatorChallengePlatform> platformMetadata(const QString& id, const CreatorChallengeSettings& settings)
{
    for (const BuiltIn& row : kBuiltIns) {
        if (row.id == id) {
            return builtIn(row, settings);
        }
    }
    return std::nullopt;
}

std::optional<CreatorChallengePlatform> parseChallengePlatform(const JsonObject& rule,
                                                               const CreatorChallengeSettings& settings)
{
    const auto metadata = platformMetadata(platformId(models::first(rule, {u"id", u"platform", u"code"})), settings);
    if (!metadata) {
        return std::nullopt;
    }
    const JsonValue& badge = rule[u"badge_required"];
    if (!badge.isBool()) {
        return std::nullopt;
    }
    CreatorChallengePlatform::Fields f;
    f.platformId = metadata->platformId();
    f.label = metadata->label();
    f.acceptedHosts = metadata->acceptedHosts();
    // The service sends the count to reach; the record holds the one to
    // exceed.
    const std::optional<qint64> threshold = intOrNull(rule[u"threshold"]);
    if (threshold) {
        f.threshold = *threshold == std::numeric_limits<qint64>::min() ? *threshold : *threshold - 1;
    }
    const QString format = string(rule[u"content_kind"]).toLower();
    if (format == QLatin1String("post") || format == QLatin1String("publication")) {
        f.format = QStringLiteral("post");
    } else if (format == QLatin1String("video") || format == QLatin1String("clip")) {
        f.format = QStringLiteral("video");
    }
    f.badgeRequired = badge.toBool();
    const QString metric = string(rule[u"metric_kind"]).toLower();
    if (metric == QLatin1String("followers") || metric == QLatin1String("follower")
        || metric == QLatin1String("subscribers") || metric == QLatin1String("subscriber")
        || metric == QLatin1String("audience")) {
        f.metric = QStringLiteral("followers");
    }
    CreatorChallengePlatform platform(std::move(f));
    if (!platform.isUsable()) {
        return std::nullopt;
    }
    return platform;
}

std::vector<CreatorChallengePlatform> parseChallengePlatforms(const JsonObject& entry,
                                                              const CreatorChallengeSettings& settings)
{
    if (!entry.contains(u"platforms") && !entry.contains(u"platform_rules")) {
        return builtInChallengePlatforms(settings);
    }
    std::vector<JsonObject> rules;
    const JsonValue& value = models::first(entry, {u"platforms", u"platform_rules"});
    if (value.isArray()) {
        for (const JsonValue& element : value.toArray()) {
            if (element.isObject()) {
                rules.push_back(element.toObject());
            }
        }
    } else if (value.isObject()) {
        for (const JsonObject::Entry& e : value.toObject()) {
            if (e.value.isObject() && !e.value.toObject().isEmpty()) {
                JsonObject rule = e.value.toObject();
                rule.insert(QStringLiteral("id"), e.key);
                rules.push_back(std::move(rule));
            }
        }
    }
    std::vector<CreatorChallengePlatform> out;
    QSet<QString> seen;
    for (const JsonObject& rule : rules) {
        auto platform = parseChallengePlatform(rule, settings);
        if (platform && !seen.contains(platform->platformId())) {
            seen.insert(platform->platformId());
            out.push_back(std::move(*platform));
        }
    }
    return out;
}

} // namespace challenges

} // namespace vesk
