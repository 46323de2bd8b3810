#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringList>

namespace vesk {

// One image or video of a post.
class PostMediaItem {
public:
    struct Fields {
        QString id;
        QString mediaType;
        QString imageUrl;
        QString videoUrl;
        QString posterUrl;
        qint64 durationMs = 0;
        qint64 width = 0;
        qint64 height = 0;
        qint64 sortOrder = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    PostMediaItem() = default;
    explicit PostMediaItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static PostMediaItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& mediaType() const noexcept { return m.mediaType; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& videoUrl() const noexcept { return m.videoUrl; }
    [[nodiscard]] const QString& posterUrl() const noexcept { return m.posterUrl; }
    [[nodiscard]] qint64 durationMs() const noexcept { return m.durationMs; }
    [[nodiscard]] qint64 width() const noexcept { return m.width; }
    [[nodiscard]] qint64 height() const noexcept { return m.height; }
    [[nodiscard]] qint64 sortOrder() const noexcept { return m.sortOrder; }

    [[nodiscard]] bool isVideo() const noexcept;
    // A video's poster (else the video itself); an image's URL.
    [[nodiscard]] const QString& previewUrl() const noexcept;
    // width / height when both are known; 16/9 for a video, 1.0 otherwise.
    [[nodiscard]] double aspectRatio() const noexcept;

    friend bool operator==(const PostMediaItem&, const PostMediaItem&) = default;

private:
    Fields m;
};

// The link card of a post.
class PostLinkAttachment {
public:
    PostLinkAttachment() = default;
    explicit PostLinkAttachment(QString url) : m_url(std::move(url)) {}
    [[nodiscard]] static PostLinkAttachment fromJson(const JsonValue& value);

    [[nodiscard]] const QString& url() const noexcept { return m_url; }
    [[nodiscard]] bool hasUrl() const { return !m_url.trimmed().isEmpty(); }

    friend bool operator==(const PostLinkAttachment&, const PostLinkAttachment&) = default;

private:
    QString m_url;
};

// Media URLs from a list, one map or anything else: each map's first URL
// key, other elements as they are, normalised, empty ones dropped.
[[nodiscard]] QStringList mediaUrls(const JsonValue& value);

} // namespace vesk
