// The private plaintext store against real processes and real files: the
// lease held by a child process, the orphan sweep and its cursor, the
// markers it trusts, the container checks and what the store accepts as
// its own. What the cross-process test saw goes to artifacts/crypto/plaintext.
#include "core/crypto/chat_plaintext_markers.h"
#include "core/crypto/chat_plaintext_store.h"
#include "core/json/json_writer.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

const char* const kHelperRoot = "VESK_PLAINTEXT_HELPER_ROOT";

ChatPlaintextStore::FolderProvider folderAt(QString path)
{
    return [path]() -> QCoro::Task<QString> { co_return path; };
}

QString realPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

void writeFile(const QString& path, const QByteArray& bytes = "plain")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QString modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0 ? QString::number(info.st_mode & 07777, 8) : u"-"_s;
}

// Run only as the child of CrossProcess: holds a store and a plaintext
// file until it is killed.
TEST(PlaintextStoreHelper, HoldsAStoreUntilKilled)
{
    const QString root = qEnvironmentVariable(kHelperRoot);
    if (root.isEmpty()) {
        GTEST_SKIP() << "helper of the cross-process test";
    }
    ChatPlaintextStore store(folderAt(root), SecureRandom::secure(), QCoreApplication::applicationPid());
    const QString file = blockingWait(store.allocate(QStringLiteral("wav"), QStringLiteral("vesk-chat-clear")));
    writeFile(file);
    std::cout << "READY " << file.toStdString() << std::endl;
    for (;;) {
        QThread::sleep(1);
    }
}

struct StoreFixture {
    QTemporaryDir temp;
    QString root = realPath(temp.path());
    QString container = root + QStringLiteral("/vesk-chat-plaintext-v1");
    SeededRandom random{11};
    ChatPlaintextStore store{folderAt(root), random, QCoreApplication::applicationPid()};

    [[nodiscard]] QString allocate(const QString& extension = QStringLiteral("bin"))
    {
        return blockingWait(store.allocate(extension, QStringLiteral("vesk-dm-plain")));
    }

    // An owner folder as another process leaves it: marker, unlocked lease
    // and one plaintext file.
    QString orphan(const QString& name, const QByteArray& marker) const
    {
        const QString folder = container + u'/' + name;
        EXPECT_EQ(::mkdir(folder.toLocal8Bit().constData(), 0700), 0);
        writeFile(folder + QStringLiteral("/owner.json"), marker);
        writeFile(folder + QStringLiteral("/lease.lock"), {});
        writeFile(folder + QStringLiteral("/vesk-chat-clear-") + QString(32, u'e'));
        return folder;
    }
};

QByteArray markerOf(const QString& owner, qint64 processId)
{
    return writeJson(JsonObject{{QStringLiteral("schema"), QStringLiteral("vesk-chat-plaintext-owner-v1")},
                                {QStringLiteral("owner"), owner},
                                {QStringLiteral("process_id"), processId}});
}

TEST(PlaintextStore, ALivingChildIsSkippedAndItsFolderIsSweptOnceItIsKilled)
{
    StoreFixture f;
    (void)f.allocate();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHelperRoot), f.root);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PlaintextStoreHelper.*")});
    QString childFile;
    while (childFile.isEmpty() && child.waitForReadyRead(20000)) {
        for (const QByteArray& line : child.readAll().split('\n')) {
            if (line.startsWith("READY ")) {
                childFile = QString::fromLocal8Bit(line.mid(6));
            }
        }
    }
    ASSERT_FALSE(childFile.isEmpty()) << child.readAllStandardError().toStdString();
    const QString childFolder = QFileInfo(childFile).path();

    QStringList seen;
    seen << u"container mode %1"_s.arg(modeOf(f.container))
         << u"child folder %1 mode %2"_s.arg(QFileInfo(childFolder).fileName(), modeOf(childFolder))
         << u"lease mode %1, marker mode %2"_s.arg(modeOf(childFolder + u"/lease.lock"_s),
                                                    modeOf(childFolder + u"/owner.json"_s));
    EXPECT_EQ(modeOf(f.container), u"700"_s);
    EXPECT_EQ(modeOf(childFolder), u"700"_s);
    EXPECT_EQ(modeOf(childFolder + u"/lease.lock"_s), u"600"_s);

    blockingWait(f.store.reapOrphans());
    EXPECT_TRUE(QFile::exists(childFile));
    seen << u"while alive: %1"_s.arg(QFile::exists(childFile) ? u"skipped"_s : u"swept"_s);

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    blockingWait(f.store.reapOrphans());
    EXPECT_FALSE(QFile::exists(childFile));
    EXPECT_FALSE(QFileInfo::exists(childFolder));
    EXPECT_TRUE(QFileInfo(*f.store.ownerFolder()).isDir());
    seen << u"after SIGKILL: %1"_s.arg(QFileInfo::exists(childFolder) ? u"skipped"_s : u"swept"_s);
    test::writeCryptoArtifact(QStringLiteral("plaintext/cross_process.txt"), seen.join(u'\n').toUtf8());
}

TEST(PlaintextStore, SweepsOnlyMarkersThatAreExactlyAnotherProcesssOwn)
{
    StoreFixture f;
    (void)f.allocate();
    const auto name = [](char c) { return QStringLiteral("owner-") + QString(32, QLatin1Char(c)); };
    const QString swept = f.orphan(name('1'), markerOf(QString(32, u'1'), 999999));
    struct Kept {
        const char* what;
        QString folder;
    };
    QByteArray fourthKey = markerOf(QString(32, u'2'), 999999);
    fourthKey.insert(fourthKey.size() - 1, ",\"extra\":1");
    const Kept kept[] = {
        {"fourth key", f.orphan(name('2'), fourthKey)},
        {"process 0", f.orphan(name('3'), markerOf(QString(32, u'3'), 0))},
        {"another owner", f.orphan(name('4'), markerOf(QString(32, u'5'), 999999))},
        {"our own process", f.orphan(name('6'), markerOf(QString(32, u'6'), QCoreApplication::applicationPid()))},
        {"over 1024 bytes", f.orphan(name('7'), markerOf(QString(32, u'7'), 999999) + QByteArray(1100, ' '))},
    };
    blockingWait(f.store.reapOrphans());
    EXPECT_FALSE(QFileInfo::exists(swept));
    for (const Kept& k : kept) {
        EXPECT_TRUE(QFile::exists(k.folder + QStringLiteral("/vesk-chat-clear-") + QString(32, u'e'))) << k.what;
    }
}

TEST(PlaintextStore, ThreeHundredLivingOwnersAreLookedAtOnePageAtATime)
{
    StoreFixture f;
    (void)f.allocate();
    QStringList names;
    std::vector<int> leases;
    for (int i = 0; i < 300; ++i) {
        const QString owner = QString::fromLatin1(QByteArray::number(i).toHex()).rightJustified(32, u'0');
        names << QStringLiteral("owner-") + owner;
        const QString folder = f.orphan(names.last(), markerOf(owner, 999999));
        // Another open file description holds the lease, as a living owner would.
        const int fd = ::open((folder + QStringLiteral("/lease.lock")).toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_len = 1;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        leases.push_back(fd);
    }
    names << QFileInfo(*f.store.ownerFolder()).fileName();
    std::sort(names.begin(), names.end());
    const QString expected[] = {names.at(255), names.last(), names.at(255)};
    for (const QString& cursor : expected) {
        blockingWait(f.store.reapOrphans());
        EXPECT_EQ(f.store.sweepCursor(), cursor);
        QFile saved(f.container + QStringLiteral("/sweep.json"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(plaintext_markers::readSweepCursor(saved.readAll()), cursor);
    }
    EXPECT_EQ(QDir(f.container).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 301);
    for (const int fd : leases) {
        ::close(fd);
    }
}

TEST(PlaintextStore, AnUnsafeContainerFailsEveryAllocation)
{
    struct Case {
        const char* what;
        std::function<bool(const QString& root, const QString& container)> make;
    };
    const Case cases[] = {
        {"symbolic link", [](const QString& root, const QString& container) {
             QDir(root).mkdir(QStringLiteral("elsewhere"));
             return ::chmod((root + u"/elsewhere"_s).toLocal8Bit().constData(), 0700) == 0
                    && QFile::link(root + u"/elsewhere"_s, container);
         }},
        {"mode 0777", [](const QString&, const QString& container) {
             return QDir().mkdir(container) && ::chmod(container.toLocal8Bit().constData(), 0777) == 0;
         }},
        {"another uid", [](const QString&, const QString& container) {
             return QDir().mkdir(container) && ::chmod(container.toLocal8Bit().constData(), 0700) == 0
                    && ::chown(container.toLocal8Bit().constData(), ::geteuid() + 1, ::getegid()) == 0;
         }},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        if (!c.make(f.root, f.container)) {
            std::cout << "skipped (cannot arrange): " << c.what << std::endl;
            continue;
        }
        try {
            (void)f.allocate();
            ADD_FAILURE() << c.what << " was used";
        } catch (const StorageIoError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unsafe chat plaintext container")) << c.what;
        }
    }
}

TEST(PlaintextStore, AcceptsOnlyRealPlaintextFilesOfItsOwnFolder)
{
    StoreFixture f;
    const QString file = f.allocate();
    writeFile(file);
    const QString folder = *f.store.ownerFolder();
    const QString nonce(32, u'a');
    QDir(folder).mkdir(QStringLiteral("sub"));
    writeFile(folder + u"/sub/vesk-dm-plain-"_s + nonce);
    QFile::link(file, folder + u"/vesk-dm-plain-"_s + QString(32, u'b'));
    writeFile(folder + u"/vesk-dm-plain-"_s + nonce.toUpper());
    writeFile(folder + u"/vesk-dm-plain-"_s + nonce + u".abcdefghijklmnopq"_s);
    writeFile(folder + u"/VESK-DM-PLAIN-"_s + nonce);
    writeFile(f.root + u"/vesk-dm-plain-"_s + nonce);
    const QString sixteen = folder + u"/vesk-chat-clear-"_s + nonce + u".abcdefghijklmnoP"_s;
    writeFile(sixteen);
    struct Case {
        QString path;
        bool accepted;
    };
    const Case cases[] = {
        {file, true},
        {sixteen, true},
        {folder + u"/sub/vesk-dm-plain-"_s + nonce, false},
        {folder + u"/vesk-dm-plain-"_s + QString(32, u'b'), false},
        {folder + u"/vesk-dm-plain-"_s + nonce.toUpper(), false},
        {folder + u"/vesk-dm-plain-"_s + nonce + u".abcdefghijklmnopq"_s, false},
        {folder + u"/VESK-DM-PLAIN-"_s + nonce, false},
        {f.root + u"/vesk-dm-plain-"_s + nonce, false},
        {folder + u"/vesk-dm-plain-"_s + QString(32, u'c'), false},
        {folder + u"/./"_s + QFileInfo(file).fileName(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.store.canonicalOwnedFile(c.path).has_value(), c.accepted) << c.path.toStdString();
    }

    QDir(folder).rmdir(QStringLiteral("sub"));
    blockingWait(f.store.close());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(QFileInfo(folder).isDir()) << "foreign entries keep the folder";
    const QString left = folder + u"/vesk-chat-clear-"_s + QString(32, u'd');
    writeFile(left);
    EXPECT_FALSE(f.store.canonicalOwnedFile(left).has_value());
    f.store.deleteOwnedFile(left);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_THROW((void)f.allocate(), StateError);
    EXPECT_THROW((void)blockingWait(f.store.allocate(QStringLiteral("a.b"), QStringLiteral("vesk-dm-plain"))),
                 ArgumentError);
}

TEST(PlaintextStore, TwoStoresOfOneProcessNeverSweepEachOther)
{
    StoreFixture f;
    ChatPlaintextStore other(folderAt(f.root), f.random, QCoreApplication::applicationPid());
    const QString mine = f.allocate();
    writeFile(mine);
    const QString theirs = blockingWait(other.allocate(QString(), QStringLiteral("vesk-chat-clear")));
    writeFile(theirs);
    writeFile(*other.ownerFolder() + u"/keep.txt"_s);
    blockingWait(other.close());
    const QString left = *other.ownerFolder() + u"/vesk-chat-clear-"_s + QString(32, u'f');
    writeFile(left);
    blockingWait(f.store.reapOrphans());
    EXPECT_TRUE(QFile::exists(left));
    blockingWait(other.reapOrphans());
    EXPECT_TRUE(QFile::exists(mine));
}

TEST(PlaintextStore, ConcurrentFirstAllocationsShareOneOwnerFolder)
{
    QTemporaryDir temp;
    const auto gate = std::make_shared<OneShot<void>>();
    SeededRandom random(3);
    ChatPlaintextStore store([gate, path = realPath(temp.path())]() -> QCoro::Task<QString> {
        co_await gate->wait();
        co_return path;
    }, random, QCoreApplication::applicationPid());
    QCoro::Task<QString> first = store.allocate(QStringLiteral("json"), QStringLiteral("vesk-chat-clear"));
    QCoro::Task<QString> second = store.allocate(QString(), QStringLiteral("vesk-dm-plain"));
    gate->complete();
    const QString a = blockingWait(std::move(first));
    const QString b = blockingWait(std::move(second));
    EXPECT_EQ(QFileInfo(a).path(), QFileInfo(b).path());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(u".json"_s));
}

} // namespace
} // namespace vesk
