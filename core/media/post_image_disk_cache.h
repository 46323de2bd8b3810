#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class Clock;
class RandomSource;
class SecureStore;

// Full-size post images kept between runs, sealed per account: AES-256-GCM
// under a key that lives only in the secure store, bound by the associated
// data to the account, the image's URI and the service's validator tag.
// Without a usable secure store nothing is written and nothing reads; there
// is no fallback key. Writes, removals and clears of one account run one
// after another; at most 8 writes are held at once (a ninth is dropped);
// reads run beside them and see the old file or the new one, never a part.
// Nothing here fails towards the caller. The account test is asked again
// after every wait, so a switched account's work leaves nothing behind.
class PostImageDiskCache {
public:
    static constexpr qsizetype kMaxImageBytes = 25165824;
    static constexpr qsizetype kTagLength = 77;
    static constexpr int kMaxWritesInFlight = 8;
    static constexpr qint64 kFreshSeconds = 604800;
    static constexpr qint64 kMaxFolderBytes = 134217728;

    struct Options {
        std::shared_ptr<SecureStore> store;
        RandomSource* random = nullptr; // the secure source by default
        const Clock* clock = nullptr;   // the system clock by default
        // Where "vesk_post_images_v1" is made; the user's cache folder by
        // default. Links below it are never followed.
        QString base{};
    };

    explicit PostImageDiskCache(Options options);
    ~PostImageDiskCache();
    PostImageDiskCache(const PostImageDiskCache&) = delete;
    PostImageDiskCache& operator=(const PostImageDiskCache&) = delete;

    [[nodiscard]] static bool isValidatorTag(const QString& tag);
    // Where an account's sealed files lie (not checked, not made).
    [[nodiscard]] QString accountFolder(const QString& accountKey) const;
    [[nodiscard]] QString imagePath(const QString& accountKey, const QString& uri) const;
    [[nodiscard]] static QString keyEntry(const QString& accountKey);

    // The tag stored in a fresh (at most 7 days old) sealed file, else none.
    [[nodiscard]] std::optional<QString> validator(const QString& accountKey, const QString& uri) const;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readValidated(QString accountKey, QString uri, QString tag,
                                                                       std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<void> write(QString accountKey, QString uri, QString tag, QByteArray bytes,
                                          std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<void> remove(QString accountKey, QString uri);
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountKey);

    [[nodiscard]] int writesInFlight() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace vesk
