#include "desktop/update_directory.h"

#include "core/util/files/file_safety.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using test::fileMode;

class UpdateDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    [[nodiscard]] QString home() const { return m_home.path(); }
    [[nodiscard]] QString canonicalHome() const { return QFileInfo(m_home.path()).canonicalFilePath(); }

private:
    QTemporaryDir m_home;
};

TEST_F(UpdateDirectoryTest, AFreshDataHomeGetsPrivateVeskAndUpdatesFolders)
{
    const QString dataHome = home() + QStringLiteral("/share");
    const auto folder = updateDirectory(dataHome);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, canonicalHome() + QStringLiteral("/share/Vesk/updates"));
    EXPECT_TRUE(QFileInfo(*folder).isDir());
    EXPECT_EQ(fileMode(dataHome + QStringLiteral("/Vesk")), 0700u);
    EXPECT_EQ(fileMode(dataHome + QStringLiteral("/Vesk/updates")), 0700u);
    // A second call finds what the first made.
    EXPECT_EQ(updateDirectory(dataHome), folder);
}

TEST_F(UpdateDirectoryTest, AnUpdatesLinkIsRefusedAndLeftAlone)
{
    const QString elsewhere = home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Vesk")));
    ASSERT_TRUE(QFile::link(elsewhere, home() + QStringLiteral("/Vesk/updates")));
    EXPECT_FALSE(updateDirectory(home()).has_value());
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/Vesk/updates")).isSymLink());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(UpdateDirectoryTest, AVeskLinkIsRefusedAndNothingIsCreatedThroughIt)
{
    const QString elsewhere = home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, home() + QStringLiteral("/Vesk")));
    EXPECT_FALSE(updateDirectory(home()).has_value());
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/updates")));
}

TEST_F(UpdateDirectoryTest, ADanglingLinkInPlaceOfUpdatesIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Vesk")));
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/missing"), home() + QStringLiteral("/Vesk/updates")));
    EXPECT_FALSE(updateDirectory(home()).has_value());
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/missing")));
}

TEST_F(UpdateDirectoryTest, AFileInPlaceOfUpdatesIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Vesk")));
    QFile file(home() + QStringLiteral("/Vesk/updates"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(updateDirectory(home()).has_value());
}

TEST_F(UpdateDirectoryTest, AnExistingOpenFolderIsNarrowedToPrivate)
{
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Vesk/updates")));
    ASSERT_EQ(::chmod(QFile::encodeName(home() + QStringLiteral("/Vesk/updates")).constData(), 0777), 0);
    ASSERT_TRUE(updateDirectory(home()).has_value());
    EXPECT_EQ(fileMode(home() + QStringLiteral("/Vesk/updates")), 0700u);
}

TEST_F(UpdateDirectoryTest, ALinkedDataHomeIsFollowedAndTheAnswerIsCanonical)
{
    const QString real = home() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, home() + QStringLiteral("/linked")));
    const auto folder = updateDirectory(home() + QStringLiteral("/linked/./"));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, canonicalHome() + QStringLiteral("/real/Vesk/updates"));
}

TEST_F(UpdateDirectoryTest, AnUncreatableDataHomeIsAbsent)
{
    QFile blocker(home() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(updateDirectory(home() + QStringLiteral("/file/share")).has_value());
}

TEST(IsStrictlyInside, ComparesWholeComponentsCaseSensitively)
{
    const QString base = QStringLiteral("/home/u/.local/share/Vesk/updates");
    struct Row {
        const char* candidate;
        bool inside;
    };
    const Row rows[] = {
        {"/home/u/.local/share/Vesk/updates/vesk-2.0.62.exe", true},
        {"/home/u/.local/share/Vesk/updates/a/b.exe", true},
        {"/home/u/.local/share/Vesk/updates", false},
        {"/home/u/.local/share/Vesk/updates/", false},
        {"/home/u/.local/share/Vesk/updates-old/x.exe", false},
        {"/home/u/.local/share/Vesk/updatesx.exe", false},
        {"/home/u/.local/share/Vesk", false},
        {"/home/u/.local/share/vesk/updates/x.exe", false},
        {"/home/u/.local/share/Vesk/UPDATES/x.exe", false},
        {"home/u/.local/share/Vesk/updates/x.exe", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.candidate);
        EXPECT_EQ(isStrictlyInside(QString::fromLatin1(row.candidate), base), row.inside);
    }
    EXPECT_TRUE(isStrictlyInside(base + QStringLiteral("/x"), base + QStringLiteral("/")));
    EXPECT_FALSE(isStrictlyInside(QStringLiteral("/x"), QString()));
}

} // namespace
} // namespace vesk
