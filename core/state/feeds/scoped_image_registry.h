#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace vesk {

class ScopedPostImage;

// The displayable scoped images that QML may ask for by id, shared by the
// feed-image store (which adds and drops them) and the image provider
// (which the QML engine owns). Ids are never reused. Any thread.
class ScopedImageRegistry {
public:
    // "s<number>": opaque, unique for the life of the registry.
    [[nodiscard]] QString nextId();
    void publish(const std::shared_ptr<ScopedPostImage>& image);
    void withdraw(const QString& id);
    // Only live images are answered.
    [[nodiscard]] std::shared_ptr<ScopedPostImage> find(const QString& id) const;
    [[nodiscard]] qsizetype size() const;

private:
    mutable std::mutex m_mutex;
    quint64 m_next = 1;
    QHash<QString, std::weak_ptr<ScopedPostImage>> m_images;
};

} // namespace vesk
