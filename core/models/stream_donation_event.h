#pragma once

#include "core/json/json_value.h"
#include "core/live/donor_snapshots.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace vesk {

// One donation, goal, media or poll alert of a live stream, to be shown and
// perhaps spoken. Amounts are kopecks clamped to 0 … 10^12; every asset URL
// has passed streamDonationAssetUrl.
class StreamDonationEvent {
public:
    static constexpr qint64 kMaxKopecks = 1'000'000'000'000;

    struct Fields {
        qint64 id = 0;
        QString type = QStringLiteral("donation");
        QString donorName = QStringLiteral("Гость");
        QString message;
        qint64 amountKopecks = 0;
        bool isTest = false;
        std::chrono::milliseconds duration{7000};
        QString soundPreset = QStringLiteral("chime");
        qint64 soundVolume = 70;
        QString soundUrl;
        QString imageUrl;
        QString videoUrl;
        QString backgroundColor = QStringLiteral("rgba(12,14,31,0.86)");
        QString accentColor = QStringLiteral("#8B6CFF");
        QString textColor = QStringLiteral("#FFFFFF");
        bool ttsEnabled = false;
        qint64 ttsMinAmountKopecks = 10000;
        QString ttsVoice;
        qint64 ttsRatePercent = 100;
        qint64 ttsVolume = 100;
        QString ttsTemplate = QStringLiteral("{message}");
        bool paused = false;
        DonorRenderSnapshot renderSnapshot;
        std::optional<DonorSelectionSnapshot> selectionSnapshot;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    StreamDonationEvent() = default;
    explicit StreamDonationEvent(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static StreamDonationEvent fromJson(const JsonObject& json);
    // Only the three asset URLs replaced (the resolved ones, put in place by
    // the page loader).
    [[nodiscard]] StreamDonationEvent copyWithAssetUrls(const QString& soundUrl, const QString& imageUrl,
                                                        const QString& videoUrl) const;

    [[nodiscard]] qint64 id() const noexcept { return m.id; }
    [[nodiscard]] const QString& type() const noexcept { return m.type; }
    [[nodiscard]] const QString& donorName() const noexcept { return m.donorName; }
    [[nodiscard]] const QString& message() const noexcept { return m.message; }
    [[nodiscard]] qint64 amountKopecks() const noexcept { return m.amountKopecks; }
    [[nodiscard]] bool isTest() const noexcept { return m.isTest; }
    [[nodiscard]] std::chrono::milliseconds duration() const noexcept { return m.duration; }
    [[nodiscard]] const QString& soundPreset() const noexcept { return m.soundPreset; }
    [[nodiscard]] qint64 soundVolume() const noexcept { return m.soundVolume; }
    [[nodiscard]] const QString& soundUrl() const noexcept { return m.soundUrl; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& videoUrl() const noexcept { return m.videoUrl; }
    [[nodiscard]] const QString& backgroundColor() const noexcept { return m.backgroundColor; }
    [[nodiscard]] const QString& accentColor() const noexcept { return m.accentColor; }
    [[nodiscard]] const QString& textColor() const noexcept { return m.textColor; }
    [[nodiscard]] bool ttsEnabled() const noexcept { return m.ttsEnabled; }
    [[nodiscard]] qint64 ttsMinAmountKopecks() const noexcept { return m.ttsMinAmountKopecks; }
    [[nodiscard]] const QString& ttsVoice() const noexcept { return m.ttsVoice; }
    [[nodiscard]] qint64 ttsRatePercent() const noexcept { return m.ttsRatePercent; }
    [[nodiscard]] qint64 ttsVolume() const noexcept { return m.ttsVolume; }
    [[nodiscard]] const QString& ttsTemplate() const noexcept { return m.ttsTemplate; }
    [[nodiscard]] bool paused() const noexcept { return m.paused; }
    [[nodiscard]] const DonorRenderSnapshot& renderSnapshot() const noexcept { return m.renderSnapshot; }
    [[nodiscard]] const std::optional<DonorSelectionSnapshot>& selectionSnapshot() const noexcept
    {
        return m.selectionSnapshot;
    }

    // The text to speak; "" when the template is empty or invalid.
    [[nodiscard]] QString ttsText() const;
    // On-device speech: the author's voice mode, speech on and audible, a
    // text, and at least the minimum amount.
    [[nodiscard]] bool shouldSpeak() const;

    friend bool operator==(const StreamDonationEvent&, const StreamDonationEvent&) = default;

private:
    Fields m;
};

// One poll answer of a stream's donation events: at most 100 events with
// unique positive ids, the cursor, the delay before the next poll and the
// ids cancelled, paused or muted meanwhile.
class StreamDonationEventPage {
public:
    struct Fields {
        std::vector<StreamDonationEvent> events;
        qint64 cursor = 0;
        std::chrono::milliseconds pollAfter{2000};
        // Sets in first-seen order.
        std::vector<qint64> canceledIds;
        std::vector<qint64> pausedIds;
        std::vector<qint64> speechMutedIds;
        bool hasMore = false;
        qint64 queueControlVersion = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    StreamDonationEventPage() = default;
    explicit StreamDonationEventPage(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static StreamDonationEventPage fromJson(const JsonObject& json);

    [[nodiscard]] const std::vector<StreamDonationEvent>& events() const noexcept { return m.events; }
    [[nodiscard]] qint64 cursor() const noexcept { return m.cursor; }
    [[nodiscard]] std::chrono::milliseconds pollAfter() const noexcept { return m.pollAfter; }
    [[nodiscard]] const std::vector<qint64>& canceledIds() const noexcept { return m.canceledIds; }
    [[nodiscard]] const std::vector<qint64>& pausedIds() const noexcept { return m.pausedIds; }
    [[nodiscard]] const std::vector<qint64>& speechMutedIds() const noexcept { return m.speechMutedIds; }
    [[nodiscard]] bool hasMore() const noexcept { return m.hasMore; }
    [[nodiscard]] qint64 queueControlVersion() const noexcept { return m.queueControlVersion; }

    friend bool operator==(const StreamDonationEventPage&, const StreamDonationEventPage&) = default;

private:
    Fields m;
};

} // namespace vesk
