#include "core/util/files/file_safety.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using test::fileMode;

class FileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_rootFd.reset(::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(m_rootFd.isOpen());
    }

    QString path(const QString& name) const { return m_root + u'/' + name; }

    QString file(const QString& name, const QByteArray& bytes = QByteArrayLiteral("bytes")) const
    {
        return test::writeFile(path(name), bytes);
    }

    QString fifo(const QString& name) const
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }

    static bool giveAway(const QString& folder)
    {
        return ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    }

    QTemporaryDir m_dir;
    QString m_root;
    FileDescriptor m_rootFd;
};

TEST_F(FileSafetyTest, AChildFolderIsMadePrivateAndOpened)
{
    QString reason;
    const FileDescriptor made = openOwnChildFolder(m_rootFd.get(), QStringLiteral("made"), FolderRules{}, &reason);
    ASSERT_TRUE(made.isOpen()) << reason.toStdString();
    EXPECT_EQ(fileMode(path(QStringLiteral("made"))), 0700u);
    EXPECT_EQ(pathOfDescriptor(made.get()), path(QStringLiteral("made")));

    // Ours but open to others: narrowed, unless the rules keep it.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("open"))));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("open"))).constData(), 0777), 0);
    EXPECT_TRUE(openOwnChildFolder(m_rootFd.get(), QStringLiteral("open"), FolderRules{.ownerOnly = false}).isOpen());
    EXPECT_EQ(fileMode(path(QStringLiteral("open"))), 0777u);
    EXPECT_TRUE(openOwnChildFolder(m_rootFd.get(), QStringLiteral("open"), FolderRules{}).isOpen());
    EXPECT_EQ(fileMode(path(QStringLiteral("open"))), 0700u);

    // A public folder is made with the umask's say.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(openOwnChildFolder(m_rootFd.get(), QStringLiteral("public"), FolderRules{.createMode = 0777, .ownerOnly = false})
                    .isOpen());
    ::umask(mask);
    EXPECT_EQ(fileMode(path(QStringLiteral("public"))), 0755u);

    EXPECT_FALSE(openOwnChildFolder(m_rootFd.get(), QStringLiteral("made"), FolderRules{.mustBeNew = true}, &reason).isOpen());
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(FileSafetyTest, AChildFolderIsRefusedWhenSomethingElseStandsThere)
{
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("missing")), path(QStringLiteral("dangling"))));
    file(QStringLiteral("file"));
    fifo(QStringLiteral("fifo"));
    struct Row {
        const char* name;
        QString child;
    };
    const Row rows[] = {
        {"link to a folder", QStringLiteral("link")},
        {"dangling link", QStringLiteral("dangling")},
        {"file", QStringLiteral("file")},
        {"FIFO", QStringLiteral("fifo")},
        {"two components", QStringLiteral("elsewhere/inner")},
        {"dot", QStringLiteral(".")},
        {"dot dot", QStringLiteral("..")},
        {"empty", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString reason;
        EXPECT_FALSE(openOwnChildFolder(m_rootFd.get(), row.child, FolderRules{}, &reason).isOpen());
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing"))));
    EXPECT_EQ(fileMode(elsewhere), 0755u);

    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("foreign"))));
    if (!giveAway(path(QStringLiteral("foreign")))) {
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    QString reason;
    EXPECT_FALSE(openOwnChildFolder(m_rootFd.get(), QStringLiteral("foreign"), FolderRules{}, &reason).isOpen());
    EXPECT_EQ(reason, QStringLiteral("the folder belongs to another user"));
}

TEST_F(FileSafetyTest, AFolderChainFollowsLinksOfTheBaseOnly)
{
    const QString real = path(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkdir(real));
    ASSERT_TRUE(QFile::link(real, path(QStringLiteral("base"))));
    const auto chain = openOwnFolderChain(path(QStringLiteral("base/./")), {QStringLiteral("a"), QStringLiteral("b")},
                                          FolderRules{});
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->path, real + QStringLiteral("/a/b"));
    EXPECT_EQ(pathOfDescriptor(chain->fd.get()), chain->path);

    // A base that does not exist yet is made.
    const auto fresh = openOwnFolderChain(path(QStringLiteral("new/base")), {QStringLiteral("c")}, FolderRules{});
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->path, path(QStringLiteral("new/base/c")));

    ASSERT_TRUE(QFile::link(real, real + QStringLiteral("/a/linked")));
    QString reason;
    EXPECT_FALSE(openOwnFolderChain(real, {QStringLiteral("a"), QStringLiteral("linked")}, FolderRules{}, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(openOwnFolderChain(file(QStringLiteral("plain")), {QStringLiteral("a")}, FolderRules{}));
    EXPECT_FALSE(openOwnFolderChain(QString(), {QStringLiteral("a")}, FolderRules{}));
}

TEST_F(FileSafetyTest, OpeningAFifoWithoutAWriterNeverBlocks)
{
    const QString pipe = fifo(QStringLiteral("pipe"));
    auto opened = std::async(std::launch::async, [&] { return openWithoutBlocking(pipe, FinalLink::Refuse); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Unblock the stuck open() so the test can end, then fail.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        opened.wait();
        ::close(writer);
        FAIL() << "open() waited for a writer";
    }
    const FileDescriptor fd = opened.get();
    ASSERT_TRUE(fd.isOpen());
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd.get(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    ASSERT_TRUE(QFile::link(file(QStringLiteral("target")), path(QStringLiteral("link"))));
    EXPECT_FALSE(openWithoutBlocking(path(QStringLiteral("link")), FinalLink::Refuse).isOpen());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(openWithoutBlocking(path(QStringLiteral("link")), FinalLink::Follow).isOpen());
}

TEST_F(FileSafetyTest, OnlyRegularFilesOpenAsRegularFiles)
{
    const QString regular = file(QStringLiteral("regular.mp4"), QByteArrayLiteral("12345"));
    ASSERT_TRUE(QFile::link(regular, path(QStringLiteral("link.mp4"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("missing")), path(QStringLiteral("dangling.mp4"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder.mp4"))));
    struct Row {
        const char* name;
        QString path;
        FinalLink links;
        bool opens;
    };
    const Row rows[] = {
        {"regular", regular, FinalLink::Refuse, true},
        {"link followed", path(QStringLiteral("link.mp4")), FinalLink::Follow, true},
        {"link refused", path(QStringLiteral("link.mp4")), FinalLink::Refuse, false},
        {"dangling link", path(QStringLiteral("dangling.mp4")), FinalLink::Follow, false},
        {"folder", path(QStringLiteral("folder.mp4")), FinalLink::Follow, false},
        {"FIFO", fifo(QStringLiteral("fifo.mp4")), FinalLink::Follow, false},
        {"device", QStringLiteral("/dev/zero"), FinalLink::Follow, false},
        {"missing", path(QStringLiteral("missing")), FinalLink::Follow, false},
        {"empty", QString(), FinalLink::Follow, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat info {};
        const FileDescriptor fd = openRegularFile(row.path, row.links, &info);
        EXPECT_EQ(fd.isOpen(), row.opens);
        if (row.opens) {
            EXPECT_EQ(info.st_size, 5);
        }
    }
}

TEST_F(FileSafetyTest, NewFilesAreOnlyEverNew)
{
    const FileDescriptor created = createNewFile(m_rootFd.get(), QStringLiteral("new.txt"), 0600);
    ASSERT_TRUE(created.isOpen());
    EXPECT_EQ(fileMode(path(QStringLiteral("new.txt"))), 0600u);

    const QString existing = file(QStringLiteral("existing.txt"), QByteArrayLiteral("keep"));
    EXPECT_FALSE(createNewFile(m_rootFd.get(), QStringLiteral("existing.txt"), 0600).isOpen());
    EXPECT_EQ(errno, EEXIST);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("keep"));

    // A dangling link is a name taken; nothing is made where it points.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target.txt")), path(QStringLiteral("link.txt"))));
    EXPECT_TRUE(entryExists(m_rootFd.get(), QStringLiteral("link.txt")));
    EXPECT_FALSE(createNewFile(m_rootFd.get(), QStringLiteral("link.txt"), 0600).isOpen());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("target.txt"))));
    EXPECT_FALSE(entryExists(m_rootFd.get(), QStringLiteral("target.txt")));
    EXPECT_FALSE(createNewFile(m_rootFd.get(), QStringLiteral("../escape.txt"), 0600).isOpen());
}

TEST_F(FileSafetyTest, CopiesWholeFilesAndStopsWhenCancelled)
{
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype((3 << 20) + 7)}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i) {
            bytes[i] = char(i * 31 % 251);
        }
        const QString name = QStringLiteral("copy-") + QString::number(size);
        const FileDescriptor source = openRegularFile(file(name + QStringLiteral(".in"), bytes), FinalLink::Refuse);
        ASSERT_TRUE(source.isOpen());
        // Read from the start even when the descriptor has moved on.
        ::lseek(source.get(), 0, SEEK_END);
        FileDescriptor target = createNewFile(m_rootFd.get(), name + QStringLiteral(".out"), 0600);
        ASSERT_TRUE(copyFileContents(source.get(), target.get()));
        ASSERT_TRUE(target.close());
        QFile copy(path(name + QStringLiteral(".out")));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);
    }
    const FileDescriptor source = openRegularFile(file(QStringLiteral("c.in")), FinalLink::Refuse);
    const FileDescriptor target = createNewFile(m_rootFd.get(), QStringLiteral("c.out"), 0600);
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(copyFileContents(source.get(), target.get(), &cancelled));
    EXPECT_EQ(errno, ECANCELED);
}

TEST_F(FileSafetyTest, RegularFilesInsideAFolder)
{
    const QString base = path(QStringLiteral("base"));
    file(QStringLiteral("base/a.txt"));
    file(QStringLiteral("base/sub/b.txt"));
    const QString outside = file(QStringLiteral("outside.txt"));
    file(QStringLiteral("base2/c.txt"));
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/out.txt")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/a.txt"), base + QStringLiteral("/in.txt")));
    struct Row {
        const char* name;
        QString path;
        QString answer; // empty: none
    };
    const Row rows[] = {
        {"file", base + QStringLiteral("/a.txt"), base + QStringLiteral("/a.txt")},
        {"in a subfolder", base + QStringLiteral("/sub/b.txt"), base + QStringLiteral("/sub/b.txt")},
        {"dot segments", base + QStringLiteral("/sub/../a.txt"), base + QStringLiteral("/a.txt")},
        {"link staying inside", base + QStringLiteral("/in.txt"), base + QStringLiteral("/a.txt")},
        {"link leading out", base + QStringLiteral("/out.txt"), QString()},
        {"sibling with the same prefix", path(QStringLiteral("base2/c.txt")), QString()},
        {"escaping", base + QStringLiteral("/../outside.txt"), QString()},
        {"the folder itself", base, QString()},
        {"a subfolder", base + QStringLiteral("/sub"), QString()},
        {"missing", base + QStringLiteral("/missing.txt"), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> inside = regularFileInside(row.path, base);
        EXPECT_EQ(inside.value_or(QString()), row.answer);
    }
}

TEST_F(FileSafetyTest, PathsOfDescriptorsAndCanonicalForms)
{
    const QString name = file(QStringLiteral("gone.txt"));
    const FileDescriptor fd = openRegularFile(name, FinalLink::Refuse);
    EXPECT_EQ(pathOfDescriptor(fd.get()), name);
    ASSERT_TRUE(QFile::remove(name));
    EXPECT_EQ(pathOfDescriptor(fd.get()), std::nullopt);
    EXPECT_EQ(pathOfDescriptor(-1), std::nullopt);

    EXPECT_EQ(weaklyCanonicalPath(m_root + QStringLiteral("/x/../y/./z")), m_root + QStringLiteral("/y/z"));
    EXPECT_EQ(weaklyCanonicalPath(QString()), std::nullopt);

    // A name that is no UTF-8 has no text form that would name it again.
    const QByteArray latin1 = QFile::encodeName(m_root) + "/caf\xE9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0700), 0);
    const FileDescriptor folder(::open(latin1.constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.isOpen());
    EXPECT_EQ(pathOfDescriptor(folder.get()), std::nullopt);
    ASSERT_EQ(::symlink(latin1.constData(), QFile::encodeName(path(QStringLiteral("to-cafe"))).constData()), 0);
    EXPECT_EQ(weaklyCanonicalPath(path(QStringLiteral("to-cafe"))), std::nullopt);
}

} // namespace
} // namespace vesk
