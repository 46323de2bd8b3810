#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// How a donation alert is voiced.
enum class DonorVoiceMode {
    // The server's synthesised voice.
    server,
    // On the device, with the stream author's speech settings.
    legacyAuthor,
    none,
    // The snapshot was rejected: silent.
    invalid,
};

enum class DonorEffect { none, confetti, hearts, stars };

enum class DonorSnapshotStatus { valid, invalid, absent };

// How one donation alert from the server is voiced and decorated. Malformed
// input gives the invalid snapshot; nothing here throws.
class DonorRenderSnapshot {
public:
    // The absent snapshot: an event from before donor voices.
    DonorRenderSnapshot() = default;

    [[nodiscard]] static DonorRenderSnapshot invalid();
    [[nodiscard]] static DonorRenderSnapshot absent();
    // Takes the whole event object, not only its snapshot.
    [[nodiscard]] static DonorRenderSnapshot fromEvent(const JsonObject& event);

    [[nodiscard]] DonorSnapshotStatus status() const noexcept { return m_status; }
    [[nodiscard]] DonorVoiceMode voiceMode() const noexcept { return m_voiceMode; }
    // Only with the server voice mode.
    [[nodiscard]] const std::optional<QString>& voiceId() const noexcept { return m_voiceId; }
    [[nodiscard]] DonorEffect effect() const noexcept { return m_effect; }

    friend bool operator==(const DonorRenderSnapshot&, const DonorRenderSnapshot&) = default;

private:
    DonorRenderSnapshot(DonorSnapshotStatus status, DonorVoiceMode mode, std::optional<QString> voiceId,
                        DonorEffect effect);

    DonorSnapshotStatus m_status = DonorSnapshotStatus::absent;
    DonorVoiceMode m_voiceMode = DonorVoiceMode::legacyAuthor;
    std::optional<QString> m_voiceId;
    DonorEffect m_effect = DonorEffect::none;
};

// The donor's own choice of voice and effect as the server recorded it;
// whether it exists at all is what the client uses.
class DonorSelectionSnapshot {
public:
    struct Fields {
        QString catalogVersion;
        std::optional<QString> voiceId;
        // None when "effect_id" is null.
        std::optional<DonorEffect> effect;
        QString voiceLabel;
        QString effectLabel;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit DonorSelectionSnapshot(Fields fields) : m(std::move(fields)) {}

    // None unless the value is an object with exactly the six keys, all valid.
    [[nodiscard]] static std::optional<DonorSelectionSnapshot> parse(const JsonValue& value);

    [[nodiscard]] const QString& catalogVersion() const noexcept { return m.catalogVersion; }
    [[nodiscard]] const std::optional<QString>& voiceId() const noexcept { return m.voiceId; }
    [[nodiscard]] const std::optional<DonorEffect>& effect() const noexcept { return m.effect; }
    [[nodiscard]] const QString& voiceLabel() const noexcept { return m.voiceLabel; }
    [[nodiscard]] const QString& effectLabel() const noexcept { return m.effectLabel; }

    friend bool operator==(const DonorSelectionSnapshot&, const DonorSelectionSnapshot&) = default;

private:
    Fields m;
};

// "[a-z0-9][a-z0-9_-]{0,63}" over the whole text.
[[nodiscard]] bool isDonorVoiceId(QStringView text);
// "[A-Za-z0-9][A-Za-z0-9_.-]{0,127}" over the whole text.
[[nodiscard]] bool isDonorCatalogVersion(QStringView text);

} // namespace vesk
