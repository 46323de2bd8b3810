#pragma once

#include "core/json/json_value.h"
#include "core/models/secret_text.h"

#include <QString>

namespace vesk {

// One simulcast destination a stream is pushed to besides the service. Its
// stream key and its ingest, WHIP and playback URLs are credentials:
// SecretText, masked in every printout.
class LiveDestinationItem {
public:
    struct Fields {
        QString id;
        QString platform = QStringLiteral("vesk");
        QString title;
        bool enabled = true;
        QString status = QStringLiteral("ready");
        QString accountLabel;
        SecretText ingestUrl;
        SecretText streamKey;
        SecretText whipUrl;
        SecretText playbackUrl;
        QString externalUrl;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LiveDestinationItem() = default;
    explicit LiveDestinationItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static LiveDestinationItem fromJson(const JsonObject& json);
    // "id", "platform", "title", "enabled", "status", then the non-empty of
    // "account_label", "ingest_url", "stream_key", "whip_url",
    // "playback_url", "external_url", in this order.
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& platform() const noexcept { return m.platform; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] bool enabled() const noexcept { return m.enabled; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& accountLabel() const noexcept { return m.accountLabel; }
    [[nodiscard]] const SecretText& ingestUrl() const noexcept { return m.ingestUrl; }
    [[nodiscard]] const SecretText& streamKey() const noexcept { return m.streamKey; }
    [[nodiscard]] const SecretText& whipUrl() const noexcept { return m.whipUrl; }
    [[nodiscard]] const SecretText& playbackUrl() const noexcept { return m.playbackUrl; }
    [[nodiscard]] const QString& externalUrl() const noexcept { return m.externalUrl; }

    // The name of a known platform ("YouTube"), else the platform text.
    [[nodiscard]] static QString defaultTitle(const QString& platform);

    friend bool operator==(const LiveDestinationItem&, const LiveDestinationItem&) = default;

private:
    Fields m;
};

} // namespace vesk
