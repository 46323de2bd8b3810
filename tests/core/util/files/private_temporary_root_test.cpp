#include "core/util/files/private_temporary_root.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using test::fileMode;

class PrivateTemporaryRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        ASSERT_FALSE(m_cache.isEmpty());
        // The test process has private folders: the cache is not the user's.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"));
        ASSERT_TRUE(m_cache.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
        QDir(tmp()).removeRecursively();
        QFile::remove(tmp());
    }

    void TearDown() override
    {
        QFile::remove(tmp());
        QDir(tmp()).removeRecursively();
    }

    [[nodiscard]] QString tmp() const { return m_cache + QStringLiteral("/tmp"); }

    QString m_cache;
};

TEST_F(PrivateTemporaryRootTest, IsTmpInTheCacheFolderAndPrivate)
{
    const std::optional<QString> root = privateTemporaryRoot();
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(*root, QFileInfo(m_cache).canonicalFilePath() + QStringLiteral("/tmp"));
    EXPECT_EQ(fileMode(tmp()), 0700u);
    // Not the small runtime tmpfs.
    EXPECT_FALSE(root->startsWith(QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).canonicalFilePath()));
    // Opened, it names the same folder.
    const std::optional<CheckedFolder> opened = openPrivateTemporaryRoot();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(pathOfDescriptor(opened->fd.get()), root);
}

TEST_F(PrivateTemporaryRootTest, IsCheckedOnEveryUse)
{
    ASSERT_TRUE(privateTemporaryRoot().has_value());
    ASSERT_TRUE(QDir(tmp()).removeRecursively());

    // A link planted in its place afterwards is refused; nothing is made
    // through it.
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), tmp()));
    QString reason;
    EXPECT_FALSE(privateTemporaryRoot(&reason).has_value());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    ASSERT_TRUE(QFile::remove(tmp()));

    // Opened up by someone: narrowed again.
    ASSERT_TRUE(QDir().mkpath(tmp()));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp()).constData(), 0777), 0);
    ASSERT_TRUE(privateTemporaryRoot().has_value());
    EXPECT_EQ(fileMode(tmp()), 0700u);

    if (::chown(QFile::encodeName(tmp()).constData(), 65534, 65534) != 0) {
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    EXPECT_FALSE(privateTemporaryRoot().has_value());
}

} // namespace
} // namespace vesk
