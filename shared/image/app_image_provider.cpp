#include "shared/image/app_image_provider.h"

#include "core/media/local_image_decode.h"
#include "core/state/app_state.h"
#include "core/state/feeds/scoped_feed_image_provider.h"
#include "core/state/feeds/scoped_image_registry.h"
#include "core/state/parts/account_parts.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <openssl/crypto.h>

namespace vesk {

namespace {

QImage decodeBytes(const QByteArray& bytes, QSize requested)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (requested.isValid() && !requested.isEmpty() && full.isValid() && !full.isEmpty()) {
        const QSize target = full.scaled(requested, Qt::KeepAspectRatio).boundedTo(full);
        reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    } else if (requested.width() > 0 && full.isValid() && full.width() > requested.width()) {
        reader.setScaledSize(full.scaled(QSize(requested.width(), full.height()), Qt::KeepAspectRatio));
    } else if (requested.height() > 0 && full.isValid() && full.height() > requested.height()) {
        reader.setScaledSize(full.scaled(QSize(full.width(), requested.height()), Qt::KeepAspectRatio));
    }
    return reader.read();
}

} // namespace

MemoryImage::MemoryImage(QByteArray publicBytes, SecureBytes scopedBytes, bool scoped, WipeObserver observer)
    : m_public(std::move(publicBytes)), m_secure(std::move(scopedBytes)), m_scoped(scoped), m_observer(std::move(observer))
{
}

std::shared_ptr<MemoryImage> MemoryImage::publicBytes(QByteArray bytes)
{
    return std::shared_ptr<MemoryImage>(new MemoryImage(std::move(bytes), SecureBytes(), false, {}));
}

std::shared_ptr<MemoryImage> MemoryImage::scopedBytes(SecureBytes bytes, WipeObserver observer)
{
    return std::shared_ptr<MemoryImage>(new MemoryImage(QByteArray(), std::move(bytes), true, std::move(observer)));
}

MemoryImage::~MemoryImage()
{
    wipe();
}

bool MemoryImage::isWiped() const
{
    const std::lock_guard lock(m_mutex);
    return m_wiped;
}

std::optional<EncodedImageInfo> MemoryImage::info() const
{
    const std::lock_guard lock(m_mutex);
    if (m_wiped) {
        return std::nullopt;
    }
    if (!m_scoped) {
        return encodedImageInfoForBytes(m_public);
    }
    // Read in place: a copy would be one more buffer to wipe.
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(m_secure.data()), m_secure.size());
    return encodedImageInfoForBytes(view);
}

QImage MemoryImage::decode(QSize requested) const
{
    const std::lock_guard lock(m_mutex);
    if (m_wiped) {
        return {};
    }
    if (!m_scoped) {
        return decodeBytes(m_public, requested);
    }
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(m_secure.data()), m_secure.size());
    return decodeBytes(view, requested);
}

void MemoryImage::wipe()
{
    const std::lock_guard lock(m_mutex);
    if (m_wiped) {
        return;
    }
    m_wiped = true;
    m_public = QByteArray();
    if (!m_secure.isEmpty()) {
        OPENSSL_cleanse(m_secure.data(), size_t(m_secure.size()));
        if (m_observer) {
            m_observer(m_secure.view());
        }
    }
    m_secure.wipe();
}

AppImageProvider::AppImageProvider(qint64 decodedBudgetBytes)
    : QQuickImageProvider(QQmlImageProviderBase::Image), m_budgetBytes(decodedBudgetBytes)
{
}

AppImageProvider::~AppImageProvider() = default;

AppImageProvider* AppImageProvider::forEngine(QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    const QString id = kProviderId.toString();
    if (auto* held = dynamic_cast<AppImageProvider*>(engine->imageProvider(id))) {
        return held;
    }
    auto* provider = new AppImageProvider();
    engine->addImageProvider(id, provider);
    return provider;
}

void AppImageProvider::ensureScopedFeedProvider(QQmlEngine& engine, AppState& state)
{
    AppImageProvider* own = forEngine(&engine);
    const std::shared_ptr<ScopedImageRegistry>& registry = state.accountParts().imageRegistry();
    const QString id = ScopedFeedImageProvider::kProviderId.toString();
    if (engine.imageProvider(id) && own->m_feedRegistry.lock() == registry) {
        return;
    }
    engine.removeImageProvider(id);
    engine.addImageProvider(id, new ScopedFeedImageProvider(registry));
    own->m_feedRegistry = registry;
}

QString AppImageProvider::addMemoryImage(std::shared_ptr<MemoryImage> image)
{
    const std::lock_guard lock(m_mutex);
    const QString id = u'm' + QString::number(m_next++);
    m_memory.insert(id, std::move(image));
    return id;
}

void AppImageProvider::removeMemoryImage(const QString& id)
{
    const std::lock_guard lock(m_mutex);
    m_memory.remove(id);
}

QString AppImageProvider::keyOf(const QString& source, QSize decodeSize)
{
    return QString::number(decodeSize.width()) + u'x' + QString::number(decodeSize.height()) + u' ' + source;
}

void AppImageProvider::insertDecoded(const QString& source, QSize decodeSize, QImage image)
{
    if (image.isNull()) {
        return;
    }
    const qint64 bytes = image.sizeInBytes();
    if (bytes > m_budgetBytes) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    const QString key = keyOf(source, decodeSize);
    for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
        if (it->key == key) {
            m_decodedBytes -= it->image.sizeInBytes();
            m_decoded.erase(it);
            break;
        }
    }
    while (!m_decoded.empty() && m_decodedBytes + bytes > m_budgetBytes) {
        m_decodedBytes -= m_decoded.front().image.sizeInBytes();
        m_decoded.pop_front();
    }
    m_decoded.push_back(Decoded{u'd' + QString::number(m_next++), key, std::move(image)});
    m_decodedBytes += bytes;
}

QCoro::Task<bool> AppImageProvider::warmUp(QString source, QString file, QSize decodeSize)
{
    QFuture<QImage> decoding = QtConcurrent::run([file, decodeSize] {
        return decodeSize.isEmpty() ? QImage(file) : decodeImageFileAt(file, decodeSize);
    });
    QImage image = co_await std::move(decoding);
    if (image.isNull()) {
        co_return false;
    }
    insertDecoded(source, decodeSize, std::move(image));
    co_return true;
}

std::optional<QString> AppImageProvider::decodedId(const QString& source, QSize decodeSize) const
{
    const std::lock_guard lock(m_mutex);
    const QString key = keyOf(source, decodeSize);
    for (const Decoded& decoded : m_decoded) {
        if (decoded.key == key) {
            return decoded.id;
        }
    }
    return std::nullopt;
}

void AppImageProvider::clear()
{
    const std::lock_guard lock(m_mutex);
    m_decoded.clear();
    m_decodedBytes = 0;
}

qsizetype AppImageProvider::memoryImageCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_memory.size();
}

qsizetype AppImageProvider::decodedCount() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_decoded.size());
}

QImage AppImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    std::shared_ptr<MemoryImage> memory;
    {
        const std::lock_guard lock(m_mutex);
        if (id.startsWith(u'm')) {
            memory = m_memory.value(id);
        } else {
            for (const Decoded& decoded : m_decoded) {
                if (decoded.id == id) {
                    image = decoded.image;
                    break;
                }
            }
        }
    }
    if (memory) {
        // Outside the provider's lock: the image has its own.
        image = memory->decode(requestedSize);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

QString AppImageProvider::sourceUrl(const QString& id)
{
    return QStringLiteral("image://") + kProviderId.toString() + u'/' + id;
}

} // namespace vesk
