#pragma once

#include <QQuickImageProvider>

#include <memory>

namespace vesk {

class ScopedImageRegistry;

// Serves the account's scoped feed images to QML as
// "image://vesk-feed/<id>". Each request decodes the store's bytes afresh;
// the Image items that show them set `cache: false`, because Qt's pixmap
// cache keeps decoded pixels that cannot be evicted one by one. An evicted
// or unknown image answers a null image (the view shows its error state).
class ScopedFeedImageProvider final : public QQuickImageProvider {
public:
    static constexpr QStringView kProviderId = u"vesk-feed";

    explicit ScopedFeedImageProvider(std::shared_ptr<const ScopedImageRegistry> registry);

    [[nodiscard]] QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // "image://vesk-feed/<id>".
    [[nodiscard]] static QString sourceUrl(const QString& id);

private:
    std::shared_ptr<const ScopedImageRegistry> m_registry;
};

} // namespace vesk
