#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <vector>

namespace vesk {

// One rendition of a video: a quality level with its own URL.
class PlaybackVariant {
public:
    struct Fields {
        QString id;
        QString label;
        QString url;
        qint64 width = 0;
        qint64 height = 0;
        qint64 sizeBytes = 0;
        qint64 bitrate = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    PlaybackVariant() = default;
    explicit PlaybackVariant(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static PlaybackVariant fromJson(const JsonObject& json);
    // The variant played when a URL is not among the renditions:
    // "auto", "Авто", that URL, all numbers 0.
    [[nodiscard]] static PlaybackVariant automatic(const QString& url);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& label() const noexcept { return m.label; }
    [[nodiscard]] const QString& url() const noexcept { return m.url; }
    [[nodiscard]] qint64 width() const noexcept { return m.width; }
    [[nodiscard]] qint64 height() const noexcept { return m.height; }
    [[nodiscard]] qint64 sizeBytes() const noexcept { return m.sizeBytes; }
    [[nodiscard]] qint64 bitrate() const noexcept { return m.bitrate; }

    // "1080p" and the like; the id or "Источник" when nothing else is known.
    [[nodiscard]] QString displayLabel() const;
    // Size, bitrate and byte size joined by " · "; "" when none is known.
    [[nodiscard]] QString detailLabel() const;

    friend bool operator==(const PlaybackVariant&, const PlaybackVariant&) = default;

private:
    Fields m;
};

// The variants of a list, or of a map keyed by variant name (in the map's
// order); variants without URL and repeats of id and URL dropped.
[[nodiscard]] std::vector<PlaybackVariant> playbackVariants(const JsonValue& value);

// Puts the automatic variant first when the URL is not empty and no
// variant has exactly that URL.
void prependAutomaticVariant(std::vector<PlaybackVariant>& variants, const QString& url);

// Bits per second from a number or a text such as "2500k", "2.5 mbps".
[[nodiscard]] qint64 bitrate(const JsonValue& value);

// A byte count in Russian binary units: "1023 Б", "2 КБ", "1.5 МБ", "" for 0.
[[nodiscard]] QString formatBytes(qint64 bytes);

} // namespace vesk
