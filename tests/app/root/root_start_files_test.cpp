#include "tests/app/root/root_harness.h"

#include "app/preferences_recovery.h"
#include "core/storage/json_file_preferences_store.h"
#include "core/util/async/blocking_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

TEST(RootStartFiles, AZeroFilledPreferencesFileIsRepairedAndTheAppStartsSignedOut)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = JsonFilePreferencesStore::filePathIn(folder.path());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\0'));
    }
    // As the entry does it: the repair, then the store and the appearance.
    ASSERT_TRUE(blockingWait(recoverWindowsPreferences(folder.path())));
    std::shared_ptr<JsonFilePreferencesStore> store = JsonFilePreferencesStore::open(path);
    const AppAppearancePreferences appearance = AppAppearancePreferences::fromPreferences(*store);
    EXPECT_EQ(appearance.themePreference, AppThemePreference::System);

    RootHarness::Options options;
    options.preferencesStore = store;
    options.appearance = appearance;
    // A session left in the secure store is not taken back.
    options.beforeCreate = [](RootHarness& harness) {
        blockingWait(harness.secure->write(u"tolvane_token"_s, u"old-token"_s));
    };
    RootHarness root(options);
    ASSERT_TRUE(root.waitLoaded());
    EXPECT_FALSE(root->state().token().has_value() && !root->state().token()->isEmpty());
    EXPECT_EQ(root->home(), RootHome::EmailAuth);
    const QStringList kept = QDir(folder.path()).entryList({u"*.corrupt-*"_s}, QDir::Files);
    EXPECT_EQ(kept.size(), 1) << "the damaged file is kept beside it";
}

} // namespace
} // namespace vesk::test
