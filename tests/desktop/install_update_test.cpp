#include "desktop/app_info_channel.h"
#include "desktop/install_update.h"
#include "desktop/update_directory.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

const QString kName = QStringLiteral("vesk-2.0.62+162-windows-x64-setup.exe");
const char* const kPathMessage = "Installer path did not pass verification";
const char* const kSizeMessage = "Installer size or attributes did not pass verification";
const char* const kHashMessage = "Installer integrity verification failed";
const char* const kIncomplete = "Installer verification data is incomplete";

class InstallUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_folder = updateDirectory(m_home.path());
        ASSERT_TRUE(m_folder.has_value());
        m_content = QByteArray("MZ installer bytes ") + QByteArray(70000, 'x');
        m_installer = write(*m_folder + QLatin1Char('/') + kName, m_content);
    }

    static QString write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    [[nodiscard]] QString hexOf(const QByteArray& bytes) const
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    [[nodiscard]] QVariantMap args(const QString& path) const
    {
        return QVariantMap{
            {QStringLiteral("path"), path},
            {QStringLiteral("installerSha256"), hexOf(m_content)},
            {QStringLiteral("installerSizeBytes"), QVariant::fromValue<qlonglong>(m_content.size())},
        };
    }

    [[nodiscard]] InstallUpdateAnswer call(const QVariant& arguments) const
    {
        return installUpdate(arguments, m_folder);
    }

    static void expectError(const InstallUpdateAnswer& answer, const char* code, const char* message)
    {
        EXPECT_EQ(answer.code, QString::fromLatin1(code));
        EXPECT_EQ(answer.message, QString::fromLatin1(message));
        EXPECT_TRUE(answer.value.isEmpty());
    }

    static void expectVerifiedButNotRun(const InstallUpdateAnswer& answer)
    {
        expectError(answer, "installer_launch_failed", "This platform cannot run the Windows installer");
    }

    QTemporaryDir m_home;
    std::optional<QString> m_folder;
    QByteArray m_content;
    QString m_installer;
};

TEST_F(InstallUpdateTest, AVerifiedInstallerIsNeverRunHere)
{
    const QByteArray before = m_content;
    expectVerifiedButNotRun(call(args(m_installer)));
    QVariantMap upper = args(m_installer);
    upper[QStringLiteral("installerSha256")] = hexOf(m_content).toUpper();
    expectVerifiedButNotRun(call(upper));
    // An int32 size is widened.
    QVariantMap small = args(m_installer);
    small[QStringLiteral("installerSizeBytes")] = int(m_content.size());
    expectVerifiedButNotRun(call(small));
    // The file is left as it was.
    QFile file(m_installer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(m_installer).permissions() & QFileDevice::ExeOwner, QFileDevice::Permissions());
}

TEST_F(InstallUpdateTest, ArgumentErrors)
{
    expectError(call(QVariant()), "invalid_argument", "Expected installer arguments");
    expectError(call(QVariantList{m_installer}), "invalid_argument", "Expected installer arguments");
    expectError(call(m_installer), "invalid_argument", "Expected installer arguments");

    struct Row {
        const char* name;
        const char* key;
        QVariant value; // invalid: the key is removed
    };
    const Row rows[] = {
        {"no path", "path", QVariant()},
        {"path as bytes", "path", m_installer.toUtf8()},
        {"no hash", "installerSha256", QVariant()},
        {"hash of 63 digits", "installerSha256", hexOf(m_content).left(63)},
        {"hash of 65 digits", "installerSha256", hexOf(m_content) + QLatin1Char('0')},
        {"hash not hex", "installerSha256", QString(64, QLatin1Char('g'))},
        {"no size", "installerSizeBytes", QVariant()},
        {"size 0", "installerSizeBytes", QVariant::fromValue<qlonglong>(0)},
        {"size negative", "installerSizeBytes", QVariant::fromValue<qlonglong>(-5)},
        {"size as text", "installerSizeBytes", QString::number(m_content.size())},
        {"size as double", "installerSizeBytes", double(m_content.size())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap map = args(m_installer);
        if (row.value.isValid()) {
            map[QString::fromLatin1(row.key)] = row.value;
        } else {
            map.remove(QString::fromLatin1(row.key));
        }
        expectError(call(map), "invalid_argument", kIncomplete);
    }
}

TEST_F(InstallUpdateTest, PathsThatAreRefused)
{
    const QString folder = *m_folder;
    QDir(folder).mkpath(QStringLiteral("sub"));
    const QString sibling = folder + QStringLiteral("2");
    QDir().mkpath(sibling);
    const QString outside = write(sibling + QLatin1Char('/') + kName, m_content);
    const QString upperName = write(folder + QStringLiteral("/Vesk-2.0.62+162-windows-x64-setup.exe"), m_content);
    const QString noBuild = write(folder + QStringLiteral("/vesk-2.0.62-windows-x64-setup.exe"), m_content);
    const QString tmpSuffix = write(folder + QLatin1Char('/') + kName + QStringLiteral(".tmp"), m_content);
    const QString linkOut = folder + QStringLiteral("/sub/") + kName;
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), linkOut.toUtf8().constData()), 0);
    // A folder link inside that leads out of the update folder.
    const QString linkInDir = folder + QStringLiteral("/linked");
    ASSERT_EQ(::symlink(sibling.toUtf8().constData(), linkInDir.toUtf8().constData()), 0);
    const QString dirNamed = folder + QStringLiteral("/d/") + kName;
    QDir().mkpath(dirNamed);

    struct Row {
        const char* name;
        QString path;
    };
    const Row rows[] = {
        {"capital letter", upperName},
        {"no build number", noBuild},
        {"text after the extension", tmpSuffix},
        {"relative path", kName},
        {"relative with folder", QStringLiteral("Vesk/updates/") + kName},
        {"empty path", QString()},
        {"outside the folder", outside},
        {"escaping with ..", folder + QStringLiteral("/../updates2/") + kName},
        {"link to a file outside", linkOut},
        {"through a folder link leading out", linkInDir + QLatin1Char('/') + kName},
        {"folder in other letter case", folder.left(folder.size() - 7) + QStringLiteral("Updates/") + kName},
        {"missing file", folder + QStringLiteral("/vesk-9.9.9+999-windows-x64-setup.exe")},
        {"a directory", dirNamed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap map = args(row.path);
        expectError(call(map), "installer_rejected", kPathMessage);
    }
    expectError(installUpdate(args(m_installer), std::nullopt), "installer_rejected", kPathMessage);
}

TEST_F(InstallUpdateTest, LinkToAnInstallerInsideIsRefusedToo)
{
    const QString link = *m_folder + QStringLiteral("/vesk-2.0.63+163-windows-x64-setup.exe");
    ASSERT_EQ(::symlink(m_installer.toUtf8().constData(), link.toUtf8().constData()), 0);
    expectError(call(args(link)), "installer_rejected", kPathMessage);
}

TEST_F(InstallUpdateTest, SubfoldersAndDotSegmentsInsideAreAccepted)
{
    QDir(*m_folder).mkpath(QStringLiteral("sub"));
    const QString nested = write(*m_folder + QStringLiteral("/sub/") + kName, m_content);
    expectVerifiedButNotRun(call(args(nested)));
    expectVerifiedButNotRun(call(args(*m_folder + QStringLiteral("/sub/../") + kName)));
}

TEST_F(InstallUpdateTest, SizeAndIntegrity)
{
    QVariantMap shorter = args(m_installer);
    shorter[QStringLiteral("installerSizeBytes")] = QVariant::fromValue<qlonglong>(m_content.size() - 1);
    expectError(call(shorter), "installer_rejected", kSizeMessage);

    write(m_installer, m_content + 'x');
    expectError(call(args(m_installer)), "installer_rejected", kSizeMessage);

    QByteArray changed = m_content;
    changed[5] = 'y';
    write(m_installer, changed);
    expectError(call(args(m_installer)), "installer_rejected", kHashMessage);
}

TEST_F(InstallUpdateTest, AFileThatCannotBeOpenedForReading)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads a file of mode 0000";
    }
    ASSERT_EQ(::chmod(m_installer.toUtf8().constData(), 0), 0);
    expectError(call(args(m_installer)), "installer_rejected", "Installer could not be opened safely");
}

TEST_F(InstallUpdateTest, Sha256OfOpenFileReadsFromTheStart)
{
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"empty", QByteArray()},
        {"abc", QByteArray("abc")},
        {"exactly one chunk", QByteArray(65536, 'q')},
        {"several chunks", QByteArray(3 * 65536 + 17, 'z')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = write(m_home.path() + QStringLiteral("/hash"), row.bytes);
        const int fd = ::open(path.toUtf8().constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // A descriptor moved away from the start still hashes the whole file.
        ::lseek(fd, 0, SEEK_END);
        EXPECT_EQ(sha256OfOpenFile(fd), hexOf(row.bytes));
        ::close(fd);
    }
    EXPECT_EQ(sha256OfOpenFile(-1), std::nullopt);
    EXPECT_EQ(hexOf("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(InstallUpdateTest, TheAppInfoChannelServesInstallUpdate)
{
    VeskEngine engine;
    const std::optional<QString> folder = m_folder;
    const AppInfoChannel channel(engine.messenger(), AppInfoSources{
                                                         .updateDirectory = [folder] { return folder; },
                                                         .systemProxy = [] { return QVariantMap(); },
                                                     });
    const QString name = QString(host_channels::kAppInfo);
    const test::ChannelAnswer verified = test::callChannel(engine, name, QStringLiteral("installUpdate"), args(m_installer));
    ASSERT_EQ(verified.kind, test::ChannelAnswer::Kind::Error);
    EXPECT_EQ(verified.code, QStringLiteral("installer_launch_failed"));
    EXPECT_EQ(verified.message, QStringLiteral("This platform cannot run the Windows installer"));
    EXPECT_FALSE(verified.details.isValid() && !verified.details.isNull());

    const test::ChannelAnswer notAMap = test::callChannel(engine, name, QStringLiteral("installUpdate"), QVariant());
    ASSERT_EQ(notAMap.kind, test::ChannelAnswer::Kind::Error);
    EXPECT_EQ(notAMap.code, QStringLiteral("invalid_argument"));
    EXPECT_EQ(notAMap.message, QStringLiteral("Expected installer arguments"));
}

} // namespace
} // namespace vesk
