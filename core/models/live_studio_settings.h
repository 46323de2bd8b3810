#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <vector>

namespace vesk {

// One picture source of the studio.
class LiveStudioSourceItem {
public:
    struct Fields {
        QString id;
        QString kind;
        QString title;
        QString role = QStringLiteral("overlay");
        bool enabled = true;
        QString deviceLabel;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LiveStudioSourceItem() = default;
    explicit LiveStudioSourceItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static LiveStudioSourceItem fromJson(const JsonValue& value);
    // "id", "kind", "title", "role", "enabled", then "device_label" when set.
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& kind() const noexcept { return m.kind; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& role() const noexcept { return m.role; }
    [[nodiscard]] bool enabled() const noexcept { return m.enabled; }
    [[nodiscard]] const QString& deviceLabel() const noexcept { return m.deviceLabel; }

    friend bool operator==(const LiveStudioSourceItem&, const LiveStudioSourceItem&) = default;

private:
    Fields m;
};

struct LiveStudioReadOptions {
    QString fallbackOrientation = QStringLiteral("portrait");
};

// The layout of the outgoing picture with its sources and on-air banner.
class LiveStudioSettings {
public:
    struct Fields {
        QString mode = QStringLiteral("standard");
        QString orientation = QStringLiteral("portrait");
        QString layout = QStringLiteral("single");
        QString primarySourceId;
        std::vector<LiveStudioSourceItem> sources;
        QString audioInputLabel;
        QString audioOutputLabel;
        bool bannerEnabled = false;
        QString bannerText;
        QString bannerPosition = QStringLiteral("bottom");

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LiveStudioSettings() = default;
    explicit LiveStudioSettings(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static LiveStudioSettings fromJson(const JsonValue& value, const LiveStudioReadOptions& options = {});
    // "pro_mode", "mode", "orientation", "layout", "primary_source_id",
    // "sources", the set audio labels, then "banner" with "enabled", "text",
    // "position".
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] const QString& mode() const noexcept { return m.mode; }
    [[nodiscard]] const QString& orientation() const noexcept { return m.orientation; }
    [[nodiscard]] const QString& layout() const noexcept { return m.layout; }
    [[nodiscard]] const QString& primarySourceId() const noexcept { return m.primarySourceId; }
    [[nodiscard]] const std::vector<LiveStudioSourceItem>& sources() const noexcept { return m.sources; }
    [[nodiscard]] const QString& audioInputLabel() const noexcept { return m.audioInputLabel; }
    [[nodiscard]] const QString& audioOutputLabel() const noexcept { return m.audioOutputLabel; }
    [[nodiscard]] bool bannerEnabled() const noexcept { return m.bannerEnabled; }
    [[nodiscard]] const QString& bannerText() const noexcept { return m.bannerText; }
    [[nodiscard]] const QString& bannerPosition() const noexcept { return m.bannerPosition; }
    [[nodiscard]] bool proMode() const noexcept { return m.mode == QLatin1String("pro"); }

    friend bool operator==(const LiveStudioSettings&, const LiveStudioSettings&) = default;

private:
    Fields m;
};

} // namespace vesk
