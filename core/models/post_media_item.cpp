#include "core/models/post_media_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

PostMediaItem PostMediaItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.imageUrl = models::mediaUrl(first(j, {u"image_url", u"image"}));
    f.videoUrl = models::mediaUrl(first(j, {u"video_url", u"video"}));
    f.posterUrl = models::mediaUrl(first(j, {u"poster_url", u"poster", u"preview_url", u"thumbnail_url"}));
    f.mediaType = str(first(j, {u"media_type", u"type"}),
                      f.videoUrl.isEmpty() ? QStringLiteral("image") : QStringLiteral("video"))
                      .toLower();
    f.durationMs = readInt(j[u"duration_ms"], 0);
    f.width = readInt(j[u"width"], 0);
    f.height = readInt(j[u"height"], 0);
    f.sortOrder = readInt(j[u"sort_order"], 0);
    return PostMediaItem(std::move(f));
}

bool PostMediaItem::isVideo() const noexcept
{
    return m.mediaType == QLatin1String("video") || !m.videoUrl.isEmpty();
}

const QString& PostMediaItem::previewUrl() const noexcept
{
    if (isVideo()) {
        return m.posterUrl.isEmpty() ? m.videoUrl : m.posterUrl;
    }
    return m.imageUrl;
}

double PostMediaItem::aspectRatio() const noexcept
{
    if (m.width > 0 && m.height > 0) {
        return double(m.width) / double(m.height);
    }
    return isVideo() ? 16.0 / 9.0 : 1.0;
}

PostLinkAttachment PostLinkAttachment::fromJson(const JsonValue& value)
{
    return PostLinkAttachment(str(map(value)[u"url"]));
}

QStringList mediaUrls(const JsonValue& value)
{
    std::vector<JsonValue> elements;
    if (value.isArray()) {
        const JsonArray& array = value.toArray();
        elements.assign(array.begin(), array.end());
    } else if (value.isObject()) {
        elements.push_back(value);
    }
    QStringList out;
    for (const JsonValue& element : elements) {
        const JsonValue& source = element.isObject()
            ? first(element.toObject(), {u"image_url", u"url", u"media_url", u"file_url", u"photo_url", u"preview_url",
                                         u"poster_url", u"thumbnail_url", u"thumbnail", u"image", u"file"})
            : element;
        QString url = models::mediaUrl(source);
        if (!url.isEmpty()) {
            out.append(std::move(url));
        }
    }
    return out;
}

} // namespace vesk
