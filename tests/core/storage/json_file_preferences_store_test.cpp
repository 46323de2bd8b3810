#include "core/json/json_parser.h"
#include "core/storage/json_file_preferences_store.h"
#include "core/storage/storage_io_error.h"
#include "core/util/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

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

struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

class JsonFilePreferencesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    [[nodiscard]] QString folder() const { return m_dir.path() + QStringLiteral("/data"); }
    [[nodiscard]] QString path() const { return JsonFilePreferencesStore::filePathIn(folder()); }

    QTemporaryDir m_dir;
};

TEST_F(JsonFilePreferencesStoreTest, MissingFileGivesAnEmptyStoreAndCreatesNothing)
{
    const auto store = JsonFilePreferencesStore::open(path());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_FALSE(store->getString(QStringLiteral("a")).has_value());
    EXPECT_TRUE(store->remove(QStringLiteral("a")));
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(store->setAsidePath().isEmpty());
    EXPECT_FALSE(store->startedFromDamagedFile());
}

TEST_F(JsonFilePreferencesStoreTest, EveryTypeAndAwkwardKeysSurviveAReload)
{
    const QStringList keys{
        QStringLiteral("vesk_saved_vesks_v1:id:42"),
        QStringLiteral("notification_presented_v1.user%2F7"),
        QStringLiteral("a/b/c"),
        QStringLiteral("{\"json\":[1,2]}"),
        QStringLiteral("ключ с пробелом"),
        QString(),
        QString(QChar(0xD800)) + QStringLiteral("lone"),
    };
    const QString lone = QString(QChar(0xDC00)) + QStringLiteral(" \"quoted\"\n");
    {
        const auto store = JsonFilePreferencesStore::open(path());
        for (const QString& key : keys) {
            ASSERT_TRUE(store->setString(key, key + lone)) << key.toStdString();
        }
        ASSERT_TRUE(store->setBool(QStringLiteral("flag"), true));
        ASSERT_TRUE(store->setInt(QStringLiteral("big"), std::numeric_limits<qint64>::min()));
        ASSERT_TRUE(store->setDouble(QStringLiteral("width"), 320.0));
        ASSERT_TRUE(store->setDouble(QStringLiteral("tiny"), 5e-324));
        ASSERT_TRUE(store->setStringList(QStringLiteral("list"), {QStringLiteral("x"), QString(), QStringLiteral("я")}));
        ASSERT_TRUE(store->setStringList(QStringLiteral("empty list"), {}));
    }
    const auto store = JsonFilePreferencesStore::open(path());
    for (const QString& key : keys) {
        EXPECT_EQ(store->getString(key), key + lone) << key.toStdString();
    }
    EXPECT_EQ(store->getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(store->getInt(QStringLiteral("big")), std::numeric_limits<qint64>::min());
    // A whole double stays a double, not an integer.
    EXPECT_EQ(store->getDouble(QStringLiteral("width")), 320.0);
    EXPECT_FALSE(store->getInt(QStringLiteral("width")).has_value());
    EXPECT_EQ(store->getDouble(QStringLiteral("tiny")), 5e-324);
    EXPECT_EQ(store->getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("x"), QString(), QStringLiteral("я")}));
    EXPECT_EQ(store->getStringList(QStringLiteral("empty list")), QStringList());
    EXPECT_EQ(store->keys().size(), keys.size() + 6);
}

TEST_F(JsonFilePreferencesStoreTest, MembersCarryThePrefixAndForeignMembersAreKept)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeFile(path(), QByteArrayLiteral(R"({"other":{"x":1},"vesk.kept":"yes","vesk.odd":{"a":null}})"));
    const auto store = JsonFilePreferencesStore::open(path());
    EXPECT_EQ(store->getString(QStringLiteral("kept")), QStringLiteral("yes"));
    // Members of no preference type are neither listed nor readable.
    EXPECT_EQ(store->keys(), QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(store->contains(QStringLiteral("odd")));
    EXPECT_FALSE(store->contains(QStringLiteral("other")));
    ASSERT_TRUE(store->setBool(QStringLiteral("new"), false));
    EXPECT_EQ(readFile(path()),
              QByteArrayLiteral(R"({"other":{"x":1},"vesk.kept":"yes","vesk.odd":{"a":null},"vesk.new":false})"));
}

TEST_F(JsonFilePreferencesStoreTest, TypedReadsRefuseOtherTypes)
{
    const auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setString(QStringLiteral("s"), QStringLiteral("1")));
    ASSERT_TRUE(store->setInt(QStringLiteral("i"), 7));
    ASSERT_TRUE(store->setBool(QStringLiteral("b"), false));
    EXPECT_FALSE(store->getInt(QStringLiteral("s")).has_value());
    EXPECT_FALSE(store->getBool(QStringLiteral("s")).has_value());
    EXPECT_FALSE(store->getStringList(QStringLiteral("s")).has_value());
    EXPECT_FALSE(store->getString(QStringLiteral("i")).has_value());
    EXPECT_FALSE(store->getBool(QStringLiteral("i")).has_value());
    EXPECT_EQ(store->getDouble(QStringLiteral("i")), 7.0);
    EXPECT_FALSE(store->getInt(QStringLiteral("b")).has_value());
    EXPECT_EQ(store->getBool(QStringLiteral("b")), false);
}

TEST_F(JsonFilePreferencesStoreTest, ArrayWithANonTextIsNoStringList)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeFile(path(), QByteArrayLiteral(R"({"vesk.mixed":["a",1],"vesk.texts":["a","b"]})"));
    const auto store = JsonFilePreferencesStore::open(path());
    EXPECT_FALSE(store->getStringList(QStringLiteral("mixed")).has_value());
    EXPECT_EQ(store->getStringList(QStringLiteral("texts")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(JsonFilePreferencesStoreTest, NonFiniteDoublesAreRefusedAndChangeNothing)
{
    const auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setDouble(QStringLiteral("w"), 1.5));
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(store->setDouble(QStringLiteral("w"), bad));
        EXPECT_EQ(store->getDouble(QStringLiteral("w")), 1.5);
    }
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->getDouble(QStringLiteral("w")), 1.5);
}

TEST_F(JsonFilePreferencesStoreTest, RemovalIsWrittenThrough)
{
    {
        const auto store = JsonFilePreferencesStore::open(path());
        ASSERT_TRUE(store->setString(QStringLiteral("tolvane_token"), QStringLiteral("legacy")));
        ASSERT_TRUE(store->setString(QStringLiteral("keep"), QStringLiteral("k")));
        ASSERT_TRUE(store->remove(QStringLiteral("tolvane_token")));
        EXPECT_FALSE(store->contains(QStringLiteral("tolvane_token")));
    }
    EXPECT_FALSE(readFile(path()).contains("legacy"));
    const auto store = JsonFilePreferencesStore::open(path());
    EXPECT_EQ(store->keys(), QStringList{QStringLiteral("keep")});
}

TEST_F(JsonFilePreferencesStoreTest, FolderIsPrivateAndFileOwnerOnly)
{
    const auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setBool(QStringLiteral("x"), true));
    EXPECT_EQ(statOf(folder()).st_mode & 07777, 0700u);
    EXPECT_EQ(statOf(path()).st_mode & 07777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{JsonFilePreferencesStore::kFileName});
}

TEST_F(JsonFilePreferencesStoreTest, AFailedWriteReportsFalseAndKeepsTheOldValue)
{
    const auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setString(QStringLiteral("k"), QStringLiteral("old")));
    const QByteArray before = readFile(path());
    // Make the rename target impossible: a folder now stands at the path.
    ASSERT_TRUE(QFile::rename(path(), path() + QStringLiteral(".moved")));
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/child")));
    EXPECT_FALSE(store->setString(QStringLiteral("k"), QStringLiteral("new")));
    EXPECT_FALSE(store->remove(QStringLiteral("k")));
    EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("old"));
    ASSERT_TRUE(QDir(path()).removeRecursively());
    ASSERT_TRUE(QFile::rename(path() + QStringLiteral(".moved"), path()));
    EXPECT_EQ(readFile(path()), before);
    EXPECT_TRUE(store->setString(QStringLiteral("k"), QStringLiteral("new")));
    EXPECT_EQ(JsonFilePreferencesStore::open(path())->getString(QStringLiteral("k")), QStringLiteral("new"));
}

TEST_F(JsonFilePreferencesStoreTest, AFolderThatCannotBeCreatedFailsTheWrite)
{
    writeFile(m_dir.path() + QStringLiteral("/blocker"), QByteArrayLiteral("x"));
    const auto store = JsonFilePreferencesStore::open(
        JsonFilePreferencesStore::filePathIn(m_dir.path() + QStringLiteral("/blocker/data")));
    EXPECT_FALSE(store->setBool(QStringLiteral("x"), true));
    EXPECT_FALSE(store->contains(QStringLiteral("x")));
}

TEST_F(JsonFilePreferencesStoreTest, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    const QList<QByteArray> damaged{
        QByteArrayLiteral("{\"vesk.a\":"), QByteArrayLiteral("[1,2]"), QByteArrayLiteral("\"text\""),
        QByteArray(5, '\0'), QByteArrayLiteral("\xff\xfe{}"), QByteArray(),
    };
    qint64 micros = 1'700'000'000'000'000;
    for (const QByteArray& bytes : damaged) {
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeFile(path(), bytes);
        FakeClock clock(Instant::fromMicros(micros));
        const auto store = JsonFilePreferencesStore::open(path(), clock);
        const QString aside = path() + QStringLiteral(".corrupt-") + QString::number(micros);
        EXPECT_EQ(store->setAsidePath(), aside) << bytes.toHex().toStdString();
        EXPECT_TRUE(store->startedFromDamagedFile());
        EXPECT_TRUE(store->keys().isEmpty());
        EXPECT_EQ(readFile(aside), bytes);
        EXPECT_FALSE(QFileInfo::exists(path()));
        ASSERT_TRUE(store->setBool(QStringLiteral("x"), true));
        EXPECT_EQ(readFile(path()), QByteArrayLiteral(R"({"vesk.x":true})"));
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ++micros;
    }
}

TEST_F(JsonFilePreferencesStoreTest, AnUnreadableFileThrows)
{
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_THROW((void)JsonFilePreferencesStore::open(path()), StorageIoError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(JsonFilePreferencesStoreTest, RewritingTheSameValueKeepsTheFile)
{
    const auto store = JsonFilePreferencesStore::open(path());
    ASSERT_TRUE(store->setInt(QStringLiteral("n"), 1));
    const ino_t inode = statOf(path()).st_ino;
    ASSERT_TRUE(store->setInt(QStringLiteral("n"), 1));
    EXPECT_EQ(statOf(path()).st_ino, inode);
    // Another type is another value.
    ASSERT_TRUE(store->setDouble(QStringLiteral("n"), 1.0));
    EXPECT_EQ(readFile(path()), QByteArrayLiteral(R"({"vesk.n":1.0})"));
}

} // namespace
} // namespace vesk
