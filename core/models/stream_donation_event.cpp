#include "core/models/stream_donation_event.h"

#include "core/live/donation_speech_template.h"
#include "core/models/json_readers.h"
#include "core/models/stream_donation_assets.h"

#include <QSet>

#include <algorithm>

namespace vesk {

using namespace models;

namespace {

constexpr int kMaxEvents = 100;
constexpr int kMaxIds = 128;

[[nodiscard]] qint64 clampedInt(const JsonValue& value, qint64 fallback, qint64 low, qint64 high)
{
    return std::clamp(readInt(value, fallback), low, high);
}

// The trimmed, lower-cased text when it is one of the allowed words, else
// the fallback.
[[nodiscard]] QString oneOf(const JsonValue& value, const QString& fallback, std::initializer_list<QStringView> allowed)
{
    const QString text = str(value, fallback).trimmed().toLower();
    for (QStringView word : allowed) {
        if (text == word) {
            return text;
        }
    }
    return fallback;
}

[[nodiscard]] QString speechTemplate(const JsonObject& appearance)
{
    const JsonValue& value = appearance[u"tts_template"];
    if (value.isNull()) {
        return QStringLiteral("{message}");
    }
    if (!value.isString()) {
        return QString();
    }
    const QString text = value.toString();
    return DonationSpeechTemplate::valid(text) ? text : QString();
}

[[nodiscard]] std::vector<qint64> idSet(const JsonValue& value)
{
    std::vector<qint64> out;
    if (!value.isArray()) {
        return out;
    }
    QSet<qint64> seen;
    const JsonArray& array = value.toArray();
    const qsizetype n = std::min<qsizetype>(array.size(), kMaxIds);
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 id = readInt(array.at(i), 0);
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    }
    return out;
}

} // namespace

StreamDonationEvent StreamDonationEvent::fromJson(const JsonObject& j)
{
    const JsonObject& a = map(j[u"appearance"]);
    Fields f;
    f.id = readInt(j[u"id"], 0);
    f.type = oneOf(j[u"type"], QStringLiteral("donation"), {u"donation", u"goal", u"media", u"poll"});
    f.donorName = boundedDisplayStr(j[u"name"], QStringLiteral("Гость"), 80);
    f.message = boundedDisplayStr(j[u"message"], QString(), 700);
    f.amountKopecks = clampedInt(j[u"amount_kopecks"], 0, 0, kMaxKopecks);
    f.isTest = readBool(j[u"is_test"], false);
    f.duration = std::chrono::milliseconds(clampedInt(a[u"duration_ms"], 7000, 2000, 30000));
    f.soundPreset = oneOf(a[u"sound_preset"], QStringLiteral("chime"), {u"none", u"chime", u"pulse", u"sparkle"});
    f.soundVolume = clampedInt(a[u"sound_volume"], 70, 0, 100);
    f.soundUrl = streamDonationAssetUrl(a[u"sound_url"]);
    f.imageUrl = streamDonationAssetUrl(a[u"image_url"]);
    f.videoUrl = streamDonationAssetUrl(a[u"video_url"]);
    f.backgroundColor = boundedDisplayStr(a[u"background_color"], QStringLiteral("rgba(12,14,31,0.86)"), 40);
    f.accentColor = boundedDisplayStr(a[u"accent_color"], QStringLiteral("#8B6CFF"), 16);
    f.textColor = boundedDisplayStr(a[u"text_color"], QStringLiteral("#FFFFFF"), 16);
    f.ttsEnabled = readBool(a[u"tts_enabled"], false);
    f.ttsMinAmountKopecks = clampedInt(a[u"tts_min_amount_kopecks"], 10000, 0, kMaxKopecks);
    f.ttsVoice = boundedDisplayStr(a[u"tts_voice"], QString(), 120);
    f.ttsRatePercent = clampedInt(a[u"tts_rate_percent"], 100, 50, 200);
    f.ttsVolume = clampedInt(a[u"tts_volume"], 100, 0, 100);
    f.ttsTemplate = speechTemplate(a);
    f.paused = readBool(j[u"paused"], false);
    f.renderSnapshot = DonorRenderSnapshot::fromEvent(j);
    f.selectionSnapshot = DonorSelectionSnapshot::parse(j[u"donor_selection_snapshot"]);
    return StreamDonationEvent(std::move(f));
}

StreamDonationEvent StreamDonationEvent::copyWithAssetUrls(const QString& soundUrl, const QString& imageUrl,
                                                           const QString& videoUrl) const
{
    Fields f = m;
    f.soundUrl = soundUrl;
    f.imageUrl = imageUrl;
    f.videoUrl = videoUrl;
    return StreamDonationEvent(std::move(f));
}

QString StreamDonationEvent::ttsText() const
{
    if (m.ttsTemplate.isEmpty()) {
        return QString();
    }
    return DonationSpeechTemplate::expand(m.amountKopecks, m.message, m.donorName, m.ttsTemplate);
}

bool StreamDonationEvent::shouldSpeak() const
{
    return m.renderSnapshot.voiceMode() == DonorVoiceMode::legacyAuthor && m.ttsEnabled && m.ttsVolume > 0
        && m.amountKopecks >= m.ttsMinAmountKopecks && !ttsText().isEmpty();
}

StreamDonationEventPage StreamDonationEventPage::fromJson(const JsonObject& j)
{
    Fields f;
    const std::vector<JsonObject> rows = list(j[u"events"]);
    QSet<qint64> seen;
    const size_t n = std::min<size_t>(rows.size(), kMaxEvents);
    for (size_t i = 0; i < n; ++i) {
        StreamDonationEvent event = StreamDonationEvent::fromJson(rows[i]);
        if (event.id() < 1 || seen.contains(event.id())) {
            continue;
        }
        seen.insert(event.id());
        f.events.push_back(std::move(event));
    }
    f.cursor = std::max<qint64>(readInt(j[u"cursor"], 0), 0);
    f.pollAfter = std::chrono::milliseconds(clampedInt(j[u"poll_after_ms"], 2000, 1500, 15000));
    f.canceledIds = idSet(j[u"canceled_ids"]);
    f.pausedIds = idSet(j[u"paused_ids"]);
    f.speechMutedIds = idSet(j[u"speech_muted_ids"]);
    f.hasMore = readBool(j[u"has_more"], false);
    const JsonValue& version = j[u"queue_control_version"];
    f.queueControlVersion = version.isNumber() && version.toDouble() == 1.0 ? 1 : 0;
    return StreamDonationEventPage(std::move(f));
}

} // namespace vesk
