#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

class MusicArtist {
public:
    MusicArtist() = default;
    explicit MusicArtist(QString name) : m_name(std::move(name)) {}
    [[nodiscard]] static MusicArtist fromJson(const JsonValue& value);

    [[nodiscard]] const QString& name() const noexcept { return m_name; }

    friend bool operator==(const MusicArtist&, const MusicArtist&) = default;

private:
    QString m_name;
};

// How a catalogue track may be used.
class MusicRightsPolicy {
public:
    struct Fields {
        bool streaming = true;
        bool clipUsage = true;
        qint64 clipFragmentMinMs = 3000;
        QStringList territories;
        QString rule;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    MusicRightsPolicy() = default;
    explicit MusicRightsPolicy(Fields fields) : m(std::move(fields)) {}
    // The rights value, with the track map's flat keys as fallbacks.
    [[nodiscard]] static MusicRightsPolicy fromJson(const JsonValue& rights, const JsonObject& track);

    [[nodiscard]] bool streaming() const noexcept { return m.streaming; }
    [[nodiscard]] bool clipUsage() const noexcept { return m.clipUsage; }
    [[nodiscard]] qint64 clipFragmentMinMs() const noexcept { return m.clipFragmentMinMs; }
    [[nodiscard]] const QStringList& territories() const noexcept { return m.territories; }
    [[nodiscard]] const QString& rule() const noexcept { return m.rule; }

    friend bool operator==(const MusicRightsPolicy&, const MusicRightsPolicy&) = default;

private:
    Fields m;
};

// A catalogue track.
class MusicTrack {
public:
    struct Fields {
        QString id;
        QString title;
        QString subtitle;
        std::optional<MusicArtist> artist;
        QString artistName;
        QString audioUrl;
        QString coverUrl;
        qint64 durationMs = 0;
        QString status;
        bool isExplicit = false;
        QStringList genres;
        QStringList moods;
        QString isrc;
        QString label;
        QString rightsholderName;
        QString releaseDate;
        qint64 playsCount = 0;
        qint64 clipUsesCount = 0;
        bool liked = false;
        MusicRightsPolicy rights;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    MusicTrack() = default;
    explicit MusicTrack(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static MusicTrack fromJson(const JsonValue& value);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& subtitle() const noexcept { return m.subtitle; }
    [[nodiscard]] const std::optional<MusicArtist>& artist() const noexcept { return m.artist; }
    [[nodiscard]] const QString& artistName() const noexcept { return m.artistName; }
    [[nodiscard]] const QString& audioUrl() const noexcept { return m.audioUrl; }
    [[nodiscard]] const QString& coverUrl() const noexcept { return m.coverUrl; }
    [[nodiscard]] qint64 durationMs() const noexcept { return m.durationMs; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] bool isExplicit() const noexcept { return m.isExplicit; }
    [[nodiscard]] const QStringList& genres() const noexcept { return m.genres; }
    [[nodiscard]] const QStringList& moods() const noexcept { return m.moods; }
    [[nodiscard]] const QString& isrc() const noexcept { return m.isrc; }
    [[nodiscard]] const QString& label() const noexcept { return m.label; }
    [[nodiscard]] const QString& rightsholderName() const noexcept { return m.rightsholderName; }
    [[nodiscard]] const QString& releaseDate() const noexcept { return m.releaseDate; }
    [[nodiscard]] qint64 playsCount() const noexcept { return m.playsCount; }
    [[nodiscard]] qint64 clipUsesCount() const noexcept { return m.clipUsesCount; }
    [[nodiscard]] bool liked() const noexcept { return m.liked; }
    [[nodiscard]] const MusicRightsPolicy& rights() const noexcept { return m.rights; }

    // The trimmed title, or "Без названия".
    [[nodiscard]] QString displayTitle() const;
    // The artist's name, the artist text or the subtitle, else "Vesk Music".
    [[nodiscard]] QString displayArtist() const;

    friend bool operator==(const MusicTrack&, const MusicTrack&) = default;

private:
    Fields m;
};

} // namespace vesk
