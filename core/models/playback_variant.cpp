#include "core/models/playback_variant.h"

#include "core/models/json_readers.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk {

using namespace models;

PlaybackVariant PlaybackVariant::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = str(first(j, {u"id", u"profile", u"quality", u"label"}));
    if (f.id.isEmpty()) {
        f.id = str(j[u"url"]);
    }
    f.label = str(first(j, {u"label", u"title", u"quality"}));
    f.url = models::mediaUrl(first(j, {u"url", u"playback_url"}));
    f.width = readInt(j[u"width"], 0);
    f.height = readInt(j[u"height"], 0);
    f.sizeBytes = readInt(first(j, {u"size_bytes", u"bytes"}), 0);
    f.bitrate = vesk::bitrate(first(j, {u"bitrate", u"video_bitrate"}));
    return PlaybackVariant(std::move(f));
}

PlaybackVariant PlaybackVariant::automatic(const QString& url)
{
    Fields f;
    f.id = QStringLiteral("auto");
    f.label = QStringLiteral("Авто");
    f.url = url;
    return PlaybackVariant(std::move(f));
}

QString PlaybackVariant::displayLabel() const
{
    const QString label = m.label.trimmed();
    if (!label.isEmpty()) {
        return label;
    }
    if (m.width > 0 && m.height > 0) {
        return QString::number(std::min(m.width, m.height)) + QLatin1Char('p');
    }
    if (m.height > 0) {
        return QString::number(m.height) + QLatin1Char('p');
    }
    if (m.width > 0) {
        return QString::number(m.width) + QLatin1Char('w');
    }
    return m.id.isEmpty() ? QStringLiteral("Источник") : m.id;
}

QString PlaybackVariant::detailLabel() const
{
    QStringList parts;
    if (m.width > 0 && m.height > 0) {
        parts.append(QString::number(m.width) + QLatin1Char('x') + QString::number(m.height));
    }
    if (m.bitrate > 0) {
        parts.append(QString::number(double(m.bitrate) / 1'000'000.0, 'f', 1) + QStringLiteral(" Мбит/с"));
    }
    if (m.sizeBytes > 0) {
        parts.append(formatBytes(m.sizeBytes));
    }
    return parts.join(QStringLiteral(" · "));
}

std::vector<PlaybackVariant> playbackVariants(const JsonValue& value)
{
    std::vector<JsonObject> maps;
    if (value.isArray()) {
        maps = list(value);
    } else if (value.isObject()) {
        for (const JsonObject::Entry& entry : value.toObject()) {
            if (entry.value.isObject()) {
                JsonObject named{{QStringLiteral("id"), entry.key}};
                if (!entry.value.toObject().contains(u"profile")) {
                    named.insert(QStringLiteral("profile"), entry.key);
                }
                for (const JsonObject::Entry& own : entry.value.toObject()) {
                    named.insert(own.key, own.value);
                }
                maps.push_back(std::move(named));
            } else if (!entry.value.isNull()) {
                maps.push_back(JsonObject{{QStringLiteral("id"), entry.key}, {QStringLiteral("url"), entry.value}});
            }
        }
    }
    std::vector<PlaybackVariant> out;
    QSet<QString> seen;
    for (const JsonObject& map : maps) {
        PlaybackVariant variant = PlaybackVariant::fromJson(map);
        if (variant.url().trimmed().isEmpty()) {
            continue;
        }
        const QString key = variant.id() + QLatin1Char('|') + variant.url();
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        out.push_back(std::move(variant));
    }
    return out;
}

void prependAutomaticVariant(std::vector<PlaybackVariant>& variants, const QString& url)
{
    if (url.isEmpty()) {
        return;
    }
    const bool listed = std::any_of(variants.begin(), variants.end(),
                                    [&](const PlaybackVariant& variant) { return variant.url() == url; });
    if (!listed) {
        variants.insert(variants.begin(), PlaybackVariant::automatic(url));
    }
}

qint64 bitrate(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        return roundToInt(value.toDouble(), 0);
    }
    if (!value.isString()) {
        return 0;
    }
    const QString text = value.toString().trimmed().toLower();
    QByteArray number;
    int points = 0;
    for (QChar c : text) {
        if (c == u'.') {
            ++points;
            number.append('.');
        } else if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            number.append(char(c.unicode()));
        }
    }
    if (points > 1 || number.isEmpty() || number == ".") {
        return 0;
    }
    const double n = std::strtod(number.constData(), nullptr);
    double scale = 1.0;
    if (text.endsWith(QLatin1String("kbps")) || text.endsWith(QLatin1Char('k'))) {
        scale = 1000.0;
    } else if (text.endsWith(QLatin1String("mbps")) || text.endsWith(QLatin1Char('m'))) {
        scale = 1'000'000.0;
    }
    return roundToInt(n * scale, 0);
}

QString formatBytes(qint64 bytes)
{
    constexpr qint64 kKib = 1024;
    constexpr qint64 kMib = 1024 * kKib;
    constexpr qint64 kGib = 1024 * kMib;
    if (bytes < 1) {
        return QString();
    }
    if (bytes >= kGib) {
        return QString::number(double(bytes) / double(kGib), 'f', 1) + QStringLiteral(" ГБ");
    }
    if (bytes >= kMib) {
        return QString::number(double(bytes) / double(kMib), 'f', 1) + QStringLiteral(" МБ");
    }
    if (bytes >= kKib) {
        return QString::number(roundToInt(double(bytes) / double(kKib), 0)) + QStringLiteral(" КБ");
    }
    return QString::number(bytes) + QStringLiteral(" Б");
}

} // namespace vesk
