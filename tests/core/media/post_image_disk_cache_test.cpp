#include "core/media/post_image_disk_cache.h"

#include "core/storage/in_memory_secure_store.h"
#include "core/storage/plugin_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/sha256.h"
#include "plugins/secure_store/linux_secure_store_component.h"
#include "plugins/secure_store/secret_service_key_keeper.h"
#include "tests/support/keyring_session.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

const QString kAccount = QStringLiteral("user-17");
const QString kUri = QStringLiteral("https://api.vesk.test/api/content-media/posts/9/original");

QString tagOf(char digit)
{
    return QStringLiteral("\"vesk-image-") + QString(64, QLatin1Char(digit)) + QLatin1Char('"');
}

const QString kTag = tagOf('a');

// Bytes with a marker a grep of the folder must never find.
QByteArray imageBytes(qsizetype size)
{
    QByteArray bytes(size, 'x');
    const QByteArray marker("\x89PNG-VESK-MARKER");
    if (size >= marker.size()) {
        bytes.replace(0, marker.size(), marker);
    }
    return bytes;
}

std::function<bool()> always()
{
    return [] { return true; };
}

class PostImageDiskCacheTest : public ::testing::Test {
protected:
    PostImageDiskCacheTest()
    {
        m_store = std::make_shared<InMemorySecureStore>();
        m_cache = std::make_unique<PostImageDiskCache>(PostImageDiskCache::Options{m_store, nullptr, nullptr, m_dir.path()});
    }

    void write(const QString& uri, const QString& tag, const QByteArray& bytes, std::function<bool()> isCurrent = always())
    {
        blockingWait(m_cache->write(kAccount, uri, tag, bytes, std::move(isCurrent)));
    }

    std::optional<QByteArray> read(const QString& uri, const QString& tag)
    {
        return blockingWait(m_cache->readValidated(kAccount, uri, tag, always()));
    }

    [[nodiscard]] QStringList folderEntries() const
    {
        return QDir(m_cache->accountFolder(kAccount)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<InMemorySecureStore> m_store;
    std::unique_ptr<PostImageDiskCache> m_cache;
};

TEST_F(PostImageDiskCacheTest, KeepsImagesFromOneByteTo24MiB)
{
    const struct {
        qsizetype size;
        bool kept;
    } cases[] = {{0, false}, {1, true}, {PostImageDiskCache::kMaxImageBytes, true},
                 {PostImageDiskCache::kMaxImageBytes + 1, false}};
    for (const auto& c : cases) {
        const QString uri = kUri + QString::number(c.size);
        const QByteArray bytes = imageBytes(c.size);
        write(uri, kTag, bytes);
        EXPECT_EQ(QFile::exists(m_cache->imagePath(kAccount, uri)), c.kept) << c.size;
        const std::optional<QByteArray> back = read(uri, kTag);
        EXPECT_EQ(back.has_value(), c.kept) << c.size;
        if (back) {
            EXPECT_EQ(*back, bytes) << c.size;
            EXPECT_EQ(m_cache->validator(kAccount, uri), kTag);
            EXPECT_EQ(QFileInfo(m_cache->imagePath(kAccount, uri)).size(), 77 + 12 + c.size + 16);
        }
    }
    EXPECT_EQ(test::fileMode(m_cache->accountFolder(kAccount)), 0700u);
    EXPECT_EQ(test::fileMode(m_cache->imagePath(kAccount, kUri + QStringLiteral("1"))), 0600u);
}

TEST_F(PostImageDiskCacheTest, BadTagsAreNeitherWrittenNorRead)
{
    write(kUri, kTag, imageBytes(64));
    const QString bad[] = {QStringLiteral("vesk-image-") + QString(64, QLatin1Char('a')),
                           QStringLiteral("\"vesk-image-") + QString(64, QLatin1Char('A')) + QLatin1Char('"'),
                           QStringLiteral("\"other-image-") + QString(63, QLatin1Char('a')) + QLatin1Char('"'),
                           QStringLiteral("\"vesk-image-") + QString(63, QLatin1Char('a')) + QLatin1Char('"'),
                           QString()};
    for (const QString& tag : bad) {
        const QString uri = kUri + QStringLiteral("/bad");
        write(uri, tag, imageBytes(64));
        EXPECT_FALSE(QFile::exists(m_cache->imagePath(kAccount, uri))) << tag.toStdString();
        EXPECT_FALSE(read(kUri, tag)) << tag.toStdString();
    }
    EXPECT_TRUE(read(kUri, kTag));
}

TEST_F(PostImageDiskCacheTest, EmptyAccountKeyDoesNothing)
{
    blockingWait(m_cache->write(QString(), kUri, kTag, imageBytes(10), always()));
    EXPECT_TRUE(m_store->values.isEmpty());
    EXPECT_FALSE(blockingWait(m_cache->readValidated(QString(), kUri, kTag, always())));
    EXPECT_FALSE(m_cache->validator(QString(), kUri));
    blockingWait(m_cache->clearAccount(QString()));
    EXPECT_FALSE(QDir(m_dir.path() + QStringLiteral("/vesk_post_images_v1")).exists());
}

TEST_F(PostImageDiskCacheTest, NinthWriteInFlightIsDropped)
{
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 9; ++i) {
        writes.push_back(m_cache->write(kAccount, kUri + QString::number(i), kTag, imageBytes(1000), always()));
    }
    EXPECT_EQ(m_cache->writesInFlight(), 8);
    for (QCoro::Task<void>& task : writes) {
        blockingWait(std::move(task));
    }
    EXPECT_EQ(m_cache->writesInFlight(), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(QFile::exists(m_cache->imagePath(kAccount, kUri + QString::number(i)))) << i;
    }
    EXPECT_FALSE(QFile::exists(m_cache->imagePath(kAccount, kUri + QString::number(8))));
    EXPECT_EQ(folderEntries().size(), 8);
}

TEST_F(PostImageDiskCacheTest, AccountChangeAtAnyStepLeavesNothing)
{
    // The account test is asked on entry, at the job's start, after the key
    // read, after sealing and before the rename: fail it at each of them.
    for (int failAt = 1; failAt <= 6; ++failAt) {
        const QString uri = kUri + QStringLiteral("/step") + QString::number(failAt);
        auto calls = std::make_shared<int>(0);
        write(uri, kTag, imageBytes(4096), [calls, failAt] { return ++*calls < failAt; });
        const bool stored = failAt == 6;
        EXPECT_EQ(QFile::exists(m_cache->imagePath(kAccount, uri)), stored) << failAt;
        EXPECT_FALSE(QFile::exists(m_cache->imagePath(kAccount, uri) + QStringLiteral(".partial"))) << failAt;
        // A key made after the account changed is never stored.
        if (failAt <= 3) {
            EXPECT_TRUE(m_store->values.isEmpty()) << failAt;
        }
    }
}

TEST_F(PostImageDiskCacheTest, AnotherTagOrAFlippedByteReadsNothing)
{
    const QByteArray bytes = imageBytes(5000);
    write(kUri, kTag, bytes);
    EXPECT_FALSE(read(kUri, tagOf('b')));
    EXPECT_EQ(m_cache->validator(kAccount, kUri), kTag);

    const QString path = m_cache->imagePath(kAccount, kUri);
    const QByteArray sealed = test::fileContent(path);
    // Another valid tag in the file: the validator says so, the read refuses.
    QByteArray retagged = sealed;
    retagged.replace(0, 77, tagOf('b').toLatin1());
    test::writeFile(path, retagged);
    EXPECT_EQ(m_cache->validator(kAccount, kUri), tagOf('b'));
    EXPECT_FALSE(read(kUri, tagOf('b')));
    EXPECT_FALSE(read(kUri, kTag));

    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"ciphertext byte", QByteArray(sealed).replace(100, 1, QByteArray(1, char(sealed.at(100) ^ 1)))},
        {"nonce byte", QByteArray(sealed).replace(80, 1, QByteArray(1, char(sealed.at(80) ^ 1)))},
        {"tag byte", QByteArray(sealed).replace(sealed.size() - 1, 1, QByteArray(1, char(sealed.back() ^ 1)))},
        {"truncated", sealed.first(sealed.size() - 1)},
        {"too short", sealed.first(105)},
        {"oversized", sealed + QByteArray(25165929, '\0')},
    };
    for (const auto& d : damaged) {
        test::writeFile(path, d.bytes);
        EXPECT_FALSE(read(kUri, kTag)) << d.name;
    }
    test::writeFile(path, sealed);
    EXPECT_EQ(read(kUri, kTag), bytes);
}

TEST_F(PostImageDiskCacheTest, OldFilesLoseTheirValidatorAndGoAtTheNextWrite)
{
    write(kUri, kTag, imageBytes(300));
    const QString path = m_cache->imagePath(kAccount, kUri);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(m_cache->validator(kAccount, kUri));
    // An old file still opens when the service vouches for its tag.
    EXPECT_TRUE(read(kUri, kTag));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime));
    file.close();
    write(kUri + QStringLiteral("/new"), kTag, imageBytes(300));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(m_cache->imagePath(kAccount, kUri + QStringLiteral("/new"))));
}

TEST_F(PostImageDiskCacheTest, TrimWalksFromTheNewestWithin128MiB)
{
    write(kUri, kTag, imageBytes(10));
    const QString folder = m_cache->accountFolder(kAccount);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList planted;
    for (int i = 1; i <= 5; ++i) {
        const QString name = sha256Hex(QString::number(i)) + QStringLiteral(".sealed");
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(30 * 1024 * 1024));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-3600 * i), QFileDevice::FileModificationTime));
        planted.append(name);
    }
    test::writeFile(folder + QStringLiteral("/notes.txt"), QByteArray(1, 'n'));
    write(kUri + QStringLiteral("/newest"), kTag, imageBytes(10));
    const QStringList left = folderEntries();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(left.contains(planted[i])) << i;
    }
    EXPECT_FALSE(left.contains(planted[4]));
    EXPECT_TRUE(left.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(QFile::exists(m_cache->imagePath(kAccount, kUri + QStringLiteral("/newest"))));
}

TEST_F(PostImageDiskCacheTest, ClearAccountForgetsTheKeyAndTheFolder)
{
    write(kUri, kTag, imageBytes(50));
    const QString entry = PostImageDiskCache::keyEntry(kAccount);
    const QString firstKey = m_store->values.value(entry);
    EXPECT_EQ(firstKey.size(), 44);
    EXPECT_TRUE(firstKey.endsWith(QLatin1Char('=')));
    test::writeFile(m_cache->imagePath(kAccount, kUri) + QStringLiteral(".partial"), "left by a crash");
    blockingWait(m_cache->clearAccount(kAccount));
    EXPECT_FALSE(m_store->values.contains(entry));
    EXPECT_FALSE(QDir(m_cache->accountFolder(kAccount)).exists());
    EXPECT_FALSE(read(kUri, kTag));
    write(kUri, kTag, imageBytes(50));
    EXPECT_NE(m_store->values.value(entry), firstKey);
    EXPECT_TRUE(read(kUri, kTag));
}

TEST_F(PostImageDiskCacheTest, RemoveDeletesOneImage)
{
    write(kUri, kTag, imageBytes(50));
    write(kUri + QStringLiteral("/2"), kTag, imageBytes(50));
    blockingWait(m_cache->remove(kAccount, kUri));
    blockingWait(m_cache->remove(kAccount, kUri));
    EXPECT_FALSE(read(kUri, kTag));
    EXPECT_TRUE(read(kUri + QStringLiteral("/2"), kTag));
}

// Reads in flight together each get their own image, and finish even when
// the cache that started them is gone meanwhile.
TEST_F(PostImageDiskCacheTest, ReadsInFlightTogetherGetTheirOwnImagesAndOutliveTheCache)
{
    const struct {
        QString uri;
        QString tag;
        QByteArray bytes;
        bool found;
    } cases[] = {
        {kUri + QStringLiteral("/a"), kTag, QByteArray(3 << 20, 'a'), true},
        {kUri + QStringLiteral("/b"), tagOf('b'), QByteArray(1 << 20, 'b'), true},
        {kUri + QStringLiteral("/c"), kTag, QByteArray(2 << 20, 'c'), true},
        {kUri + QStringLiteral("/d"), tagOf('c'), QByteArray(4096, 'd'), false},
        {kUri + QStringLiteral("/e"), kTag, imageBytes(1), true},
    };
    for (const auto& c : cases) {
        // The last but one is stored under another tag than it is read with.
        write(c.uri, c.found ? c.tag : kTag, c.bytes);
    }
    for (const bool dropTheCache : {false, true}) {
        std::vector<QCoro::Task<std::optional<QByteArray>>> reads;
        for (const auto& c : cases) {
            reads.push_back(m_cache->readValidated(kAccount, c.uri, c.tag, always()));
        }
        if (dropTheCache) {
            m_cache.reset();
        }
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const std::optional<QByteArray> back = blockingWait(std::move(reads[i]));
            ASSERT_EQ(back.has_value(), cases[i].found) << i << dropTheCache;
            if (back) {
                EXPECT_EQ(*back, cases[i].bytes) << i << dropTheCache;
            }
        }
    }
}

TEST_F(PostImageDiskCacheTest, UnusableSecureStoreWritesAndReadsNothing)
{
    write(kUri, kTag, imageBytes(50));
    m_store->failReads = true;
    EXPECT_FALSE(read(kUri, kTag));
    write(kUri + QStringLiteral("/2"), kTag, imageBytes(50));
    EXPECT_FALSE(QFile::exists(m_cache->imagePath(kAccount, kUri + QStringLiteral("/2"))));
    m_store->failReads = false;
    m_store->values.clear();
    m_store->failWrites = true;
    write(kUri + QStringLiteral("/3"), kTag, imageBytes(50));
    EXPECT_FALSE(QFile::exists(m_cache->imagePath(kAccount, kUri + QStringLiteral("/3"))));
    EXPECT_EQ(folderEntries(), QStringList{sha256Hex(kUri) + QStringLiteral(".sealed")});
}

TEST_F(PostImageDiskCacheTest, AFolderThatIsALinkIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_dir.path() + QStringLiteral("/vesk_post_images_v1")));
    write(kUri, kTag, imageBytes(50));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_FALSE(read(kUri, kTag));
    EXPECT_FALSE(m_cache->validator(kAccount, kUri));
}

TEST_F(PostImageDiskCacheTest, AFolderOfAnotherUserIsRefused)
{
    write(kUri, kTag, imageBytes(50));
    ASSERT_TRUE(read(kUri, kTag));
    const QString image = m_cache->imagePath(kAccount, kUri);
    const struct {
        const char* what;
        QString folder;
    } cases[] = {{"the account folder", m_cache->accountFolder(kAccount)},
                 {"the folder of every account", m_dir.path() + QStringLiteral("/vesk_post_images_v1")}};
    for (const auto& c : cases) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(c.folder).constData(), &before), 0);
        if (::chown(QFile::encodeName(c.folder).constData(), 65534, 65534) != 0) {
            std::cout << "skipped (cannot arrange): " << c.what << std::endl;
            continue;
        }
        write(kUri + QStringLiteral("/2"), kTag, imageBytes(50));
        EXPECT_EQ(folderEntries(), QStringList{QFileInfo(image).fileName()}) << c.what;
        EXPECT_FALSE(read(kUri, kTag)) << c.what;
        EXPECT_FALSE(m_cache->validator(kAccount, kUri)) << c.what;
        blockingWait(m_cache->remove(kAccount, kUri));
        EXPECT_TRUE(QFile::exists(image)) << c.what;
        ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), before.st_uid, before.st_gid), 0);
        EXPECT_TRUE(read(kUri, kTag)) << c.what;
    }
}

// The folder holds neither the image nor the key, in any usual spelling.
void expectNothingReadable(const QString& folder, const QByteArray& image, const QByteArray& key)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        all += test::fileContent(folder + QLatin1Char('/') + name);
    }
    ASSERT_FALSE(all.isEmpty());
    EXPECT_FALSE(all.contains(image.first(16)));
    ASSERT_EQ(key.size(), 32);
    EXPECT_FALSE(all.contains(key));
    EXPECT_FALSE(all.contains(key.toBase64()));
    EXPECT_FALSE(all.contains(key.toHex()));
}

TEST_F(PostImageDiskCacheTest, TheFolderShowsNoImageMarkerNorTheKey)
{
    const QByteArray bytes = imageBytes(20000);
    write(kUri, kTag, bytes);
    expectNothingReadable(m_cache->accountFolder(kAccount), bytes,
                          QByteArray::fromBase64(m_store->values.value(PostImageDiskCache::keyEntry(kAccount)).toLatin1()));
}

TEST(PostImageDiskCacheKeyring, SealsUnderAKeyKeptInTheKeyring)
{
    VESK_RUN_IN_CHILD_SESSION(test::ChildSession::UnlockedKeyring);
    QTemporaryDir dir;
    const QString storePath = dir.path() + QStringLiteral("/data/") + LinuxSecureStoreComponent::kFileName;
    auto component = std::make_unique<LinuxSecureStoreComponent>(
        QStringLiteral("test.secure_store"), storePath, std::make_unique<secure_store::SecretServiceKeyKeeper>());
    auto store = std::make_shared<PluginSecureStore>(component.get());
    PostImageDiskCache cache({store, nullptr, nullptr, dir.path() + QStringLiteral("/cache")});
    const QByteArray bytes = imageBytes(70000);
    blockingWait(cache.write(kAccount, kUri, kTag, bytes, always()));
    EXPECT_EQ(blockingWait(cache.readValidated(kAccount, kUri, kTag, always())), bytes);
    const std::optional<QString> key = blockingWait(store->read(PostImageDiskCache::keyEntry(kAccount)));
    ASSERT_TRUE(key);
    expectNothingReadable(cache.accountFolder(kAccount), bytes, QByteArray::fromBase64(key->toLatin1()));
    blockingWait(cache.clearAccount(kAccount));
    EXPECT_FALSE(blockingWait(store->read(PostImageDiskCache::keyEntry(kAccount))));
    EXPECT_FALSE(blockingWait(cache.readValidated(kAccount, kUri, kTag, always())));
}

TEST(PostImageDiskCacheKeyring, WithoutASessionBusNothingIsWritten)
{
    VESK_RUN_IN_CHILD_SESSION(test::ChildSession::NoSessionBus);
    QTemporaryDir dir;
    const QString storePath = dir.path() + QStringLiteral("/data/") + LinuxSecureStoreComponent::kFileName;
    auto component = std::make_unique<LinuxSecureStoreComponent>(
        QStringLiteral("test.secure_store"), storePath, std::make_unique<secure_store::SecretServiceKeyKeeper>());
    PostImageDiskCache cache(
        {std::make_shared<PluginSecureStore>(component.get()), nullptr, nullptr, dir.path() + QStringLiteral("/cache")});
    blockingWait(cache.write(kAccount, kUri, kTag, imageBytes(500), always()));
    EXPECT_FALSE(QFile::exists(cache.imagePath(kAccount, kUri)));
    EXPECT_FALSE(QFile::exists(cache.imagePath(kAccount, kUri) + QStringLiteral(".partial")));
    EXPECT_FALSE(blockingWait(cache.readValidated(kAccount, kUri, kTag, always())));
}

} // namespace
} // namespace vesk
