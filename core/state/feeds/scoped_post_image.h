#pragma once

#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace vesk {

class FeedImageBuffer;

// A displayable image of the current account: it decodes the store's bytes
// (shared, not copied) each time it is asked, so no decoded copy stays in
// Qt's pixmap cache. The image provider and the image views that derive
// sized variants from it ask it from any thread.
class ScopedPostImage {
public:
    ScopedPostImage(std::shared_ptr<const FeedImageBuffer> bytes, QString sourceId);

    ScopedPostImage(const ScopedPostImage&) = delete;
    ScopedPostImage& operator=(const ScopedPostImage&) = delete;

    // The provider id of the image itself ("<id>" under image://vesk-feed/).
    [[nodiscard]] const QString& sourceId() const noexcept { return m_sourceId; }
    [[nodiscard]] bool isLive() const;
    // A derived provider (a sized variant) is dropped with the image; ignored
    // once the image is evicted.
    void track(const QString& providerId);
    [[nodiscard]] QSet<QString> trackedProviders() const;
    // Set by the image view after it painted a frame of the image.
    void markPainted(const QString& providerId);
    [[nodiscard]] std::optional<QString> paintedProvider() const;
    // The decoded image scaled to fit `requested` when it is given; a null
    // image once evicted or when the bytes do not decode.
    [[nodiscard]] QImage decode(QSize requested = {}) const;

    // Not live from here on; the bytes are let go.
    void evict();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const FeedImageBuffer> m_bytes;
    QString m_sourceId;
    QSet<QString> m_providers;
    std::optional<QString> m_paintedProvider;
    bool m_live = true;
};

} // namespace vesk
