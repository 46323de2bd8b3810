#include "core/storage/json_file_preferences_store.h"
#include "tests/support/private_user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

QString ownRoot()
{
    return qEnvironmentVariable(kPrivateFoldersVariable);
}

// The home of the account running the tests, whatever HOME says.
QString accountHome()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QDir(QString::fromLocal8Bit(entry->pw_dir)).canonicalPath() : QDir::homePath();
}

bool inside(const QString& path, const QString& folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

TEST(PrivateUserFolders, TheDefaultPreferencesFolderLiesInTheProcessFolderNotInTheHome)
{
    const QString root = ownRoot();
    ASSERT_FALSE(root.isEmpty());
    const QString folder = JsonFilePreferencesStore::defaultFolder();
    EXPECT_TRUE(inside(folder, root)) << folder.toStdString() << " not in " << root.toStdString();
    const QString home = accountHome();
    if (!inside(root, home)) {
        EXPECT_FALSE(inside(folder, home)) << folder.toStdString();
    }
    // The process folder is private.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0700));
}

TEST(PrivateUserFolders, EveryWritableUserFolderLiesInTheProcessFolder)
{
    const QString root = ownRoot();
    ASSERT_FALSE(root.isEmpty());
    struct Case {
        const char* name;
        QStandardPaths::StandardLocation location;
    };
    const Case cases[] = {
        {"app data", QStandardPaths::AppDataLocation},       {"app local data", QStandardPaths::AppLocalDataLocation},
        {"generic data", QStandardPaths::GenericDataLocation}, {"config", QStandardPaths::ConfigLocation},
        {"app config", QStandardPaths::AppConfigLocation},     {"generic config", QStandardPaths::GenericConfigLocation},
        {"cache", QStandardPaths::CacheLocation},              {"generic cache", QStandardPaths::GenericCacheLocation},
        {"runtime", QStandardPaths::RuntimeLocation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStandardPaths::writableLocation(c.location);
        EXPECT_TRUE(inside(folder, root)) << folder.toStdString();
    }
    // Qt 6.4 has no state location; programs read the variable themselves.
    EXPECT_TRUE(inside(qEnvironmentVariable("XDG_STATE_HOME"), root));
}

TEST(PrivateUserFolders, AProcessFromOutsideGetsEveryFolderAChildOfATestKeepsWhatItWasGiven)
{
    struct Case {
        const char* name;
        bool childOfTest;
        QStringList replaced;
    };
    const QStringList all{u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_STATE_HOME"_s,
                          u"XDG_RUNTIME_DIR"_s};
    const Case cases[] = {
        {"started from outside: the user's folders are replaced", false, all},
        {"started by a test: its choices stay", true, {u"XDG_CACHE_HOME"_s, u"XDG_STATE_HOME"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        environment.insert(u"XDG_DATA_HOME"_s, u"/home/someone/.local/share"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, u"/home/someone/.config"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, u"/run/user/1000"_s);
        if (c.childOfTest) {
            environment.insert(QString::fromLatin1(kPrivateFoldersVariable), u"/tmp/vesk-test-parent"_s);
        }
        QStringList replaced;
        for (const auto& [name, folder] : privateFolderAssignments(environment, u"/tmp/vesk-test-own"_s)) {
            replaced.append(QString::fromLatin1(name));
            EXPECT_TRUE(inside(folder, u"/tmp/vesk-test-own"_s)) << folder.toStdString();
        }
        EXPECT_EQ(replaced, c.replaced);
    }
}

} // namespace
} // namespace vesk::test
