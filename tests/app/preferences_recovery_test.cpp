#include "app/preferences_recovery.h"
#include "core/storage/json_file_preferences_store.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr qint64 kNow = 1'765'000'000'123'456;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class PreferencesRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    [[nodiscard]] QString path() const { return JsonFilePreferencesStore::filePathIn(m_dir.path()); }
    [[nodiscard]] QString damaged() const { return path() + QStringLiteral(".corrupt-") + QString::number(kNow); }
    [[nodiscard]] QString recovery() const { return path() + QStringLiteral(".recovery-") + QString::number(kNow); }
    [[nodiscard]] QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    [[nodiscard]] bool recover(const PreferencesRecoveryHooks& hooks = {}) const
    {
        return recoverZeroFilledPreferencesNow(path(), m_clock, hooks);
    }

    QTemporaryDir m_dir;
    FakeClock m_clock{Instant::fromMicros(kNow)};
};

TEST_F(PreferencesRecoveryTest, SixteenMebibytesOfZerosAreSetAsideAndTheNextLoadStartsSignedOut)
{
    const QByteArray zeros(kMaxRecoverablePreferencesBytes, '\0');
    writeFile(path(), zeros);
    EXPECT_TRUE(recover());
    EXPECT_EQ(readFile(damaged()), zeros);
    EXPECT_EQ(readFile(path()), QByteArrayLiteral(R"({"vesk.vesk_session_logout_pending_v1":true})"));
    EXPECT_EQ(files().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(recovery()));

    const auto store = JsonFilePreferencesStore::open(path());
    EXPECT_EQ(store->keys(), QStringList{QStringLiteral("vesk_session_logout_pending_v1")});
    EXPECT_EQ(store->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    EXPECT_TRUE(store->setAsidePath().isEmpty());
}

TEST_F(PreferencesRecoveryTest, FilesThatAreNotZeroFilledOrTooLongAreLeftAlone)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray spaceFirst(4096, '\0');
    spaceFirst[0] = ' ';
    QByteArray spaceLast(4096, '\0');
    spaceLast[4095] = ' ';
    QByteArray spaceInside(200'000, '\0');
    spaceInside[131'072] = ' ';
    const Case cases[] = {
        {"empty", QByteArray()},
        {"one byte over the limit", QByteArray(kMaxRecoverablePreferencesBytes + 1, '\0')},
        {"a blank first", spaceFirst},
        {"a blank last", spaceLast},
        {"a blank inside a later chunk", spaceInside},
        {"valid preferences", QByteArrayLiteral(R"({"vesk.x":true})")},
    };
    for (const Case& c : cases) {
        writeFile(path(), c.bytes);
        EXPECT_FALSE(recover()) << c.name;
        EXPECT_EQ(readFile(path()), c.bytes) << c.name;
        EXPECT_EQ(files(), QStringList{JsonFilePreferencesStore::kFileName}) << c.name;
    }
}

TEST_F(PreferencesRecoveryTest, NoFileOrAFolderInItsPlaceIsNoRepair)
{
    EXPECT_FALSE(recover());
    EXPECT_TRUE(files().isEmpty());
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_FALSE(recover());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(PreferencesRecoveryTest, AFileThatChangesBeforeTheRenamesIsLeftAloneAndTheRecoveryFileDeleted)
{
    writeFile(path(), QByteArray(64, '\0'));
    PreferencesRecoveryHooks hooks;
    hooks.beforeRecheck = [this] {
        EXPECT_TRUE(QFileInfo::exists(recovery()));
        writeFile(path(), QByteArrayLiteral(R"({"vesk.written":"meanwhile"})"));
    };
    EXPECT_FALSE(recover(hooks));
    EXPECT_EQ(readFile(path()), QByteArrayLiteral(R"({"vesk.written":"meanwhile"})"));
    EXPECT_EQ(files(), QStringList{JsonFilePreferencesStore::kFileName});
}

TEST_F(PreferencesRecoveryTest, AFileThatGrowsBeforeTheRenamesIsLeftAlone)
{
    writeFile(path(), QByteArray(64, '\0'));
    PreferencesRecoveryHooks hooks;
    hooks.beforeRecheck = [this] { writeFile(path(), QByteArray(65, '\0')); };
    EXPECT_FALSE(recover(hooks));
    EXPECT_EQ(readFile(path()), QByteArray(65, '\0'));
    EXPECT_EQ(files(), QStringList{JsonFilePreferencesStore::kFileName});
}

TEST_F(PreferencesRecoveryTest, AFailedSecondRenameMovesTheDamagedFileBackAndReportsTheError)
{
    writeFile(path(), QByteArray(64, '\0'));
    PreferencesRecoveryHooks hooks;
    // The recovery file vanishes: the second rename must fail.
    hooks.beforeSecondRename = [this] { ASSERT_TRUE(QFile::remove(recovery())); };
    EXPECT_THROW((void)recover(hooks), StorageIoError);
    EXPECT_EQ(readFile(path()), QByteArray(64, '\0'));
    EXPECT_EQ(files(), QStringList{JsonFilePreferencesStore::kFileName});
}

TEST_F(PreferencesRecoveryTest, AFailedSecondRenameLeavesTheDamagedCopyWhenTheNameIsTaken)
{
    writeFile(path(), QByteArray(64, '\0'));
    PreferencesRecoveryHooks hooks;
    hooks.beforeSecondRename = [this] {
        writeFile(path(), QByteArrayLiteral("{}"));
        ASSERT_TRUE(QFile::remove(recovery()));
    };
    EXPECT_THROW((void)recover(hooks), StorageIoError);
    EXPECT_EQ(readFile(path()), QByteArrayLiteral("{}"));
    EXPECT_EQ(readFile(damaged()), QByteArray(64, '\0'));
    EXPECT_FALSE(QFileInfo::exists(recovery()));
}

TEST_F(PreferencesRecoveryTest, AnUnwritableRecoveryFileReportsTheError)
{
    writeFile(path(), QByteArray(8, '\0'));
    // A folder already stands where the recovery file would go.
    ASSERT_TRUE(QDir().mkpath(recovery()));
    EXPECT_THROW((void)recover(), StorageIoError);
    EXPECT_EQ(readFile(path()), QByteArray(8, '\0'));
}

TEST_F(PreferencesRecoveryTest, TheStartUpFormRepairsTheStoresOwnFile)
{
    writeFile(path(), QByteArray(3, '\0'));
    EXPECT_TRUE(blockingWait(recoverWindowsPreferences(m_dir.path())));
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->getBool(QStringLiteral("vesk_session_logout_pending_v1")), true);
    EXPECT_FALSE(blockingWait(recoverWindowsPreferences(m_dir.path())));
    // Another file name in the folder is not ours to repair.
    writeFile(m_dir.path() + QStringLiteral("/other.json"), QByteArray(3, '\0'));
    EXPECT_FALSE(blockingWait(recoverZeroFilledPreferences(path())));
    EXPECT_EQ(readFile(m_dir.path() + QStringLiteral("/other.json")), QByteArray(3, '\0'));
}

} // namespace
} // namespace vesk
