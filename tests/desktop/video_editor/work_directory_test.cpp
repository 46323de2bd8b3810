#include "desktop/video_editor/work_directory.h"
#include "desktop/video_editor/work_directory_remover.h"

#include "core/util/files/private_temporary_root.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::video_editor {
namespace {

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

class WorkDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_base = canonical(m_dir.path());
        m_video = vesk::test::writeFile(m_base + QStringLiteral("/clips/a.mp4"), QByteArrayLiteral("video bytes"));
    }

    QTemporaryDir m_dir;
    QString m_base;
    QString m_video;
};

struct SourceCase {
    const char* name;
    // Makes the path to open inside base and answers it.
    std::function<QString(const QString& base, const QString& video)> make;
    // The final path expected, relative to base; empty when refused.
    const char* finalPath;
};

const SourceCase kSourceCases[] = {
    {"regular_file", [](const QString&, const QString& video) { return video; }, "/clips/a.mp4"},
    {"dot_dot_components",
     [](const QString& base, const QString&) {
         EXPECT_TRUE(QDir().mkpath(base + QStringLiteral("/other")));
         return base + QStringLiteral("/other/../clips/./a.mp4");
     },
     "/clips/a.mp4"},
    {"link_in_a_folder_above",
     [](const QString& base, const QString&) {
         EXPECT_TRUE(QFile::link(base + QStringLiteral("/clips"), base + QStringLiteral("/linked")));
         return base + QStringLiteral("/linked/a.mp4");
     },
     "/clips/a.mp4"},
    {"link_as_source",
     [](const QString& base, const QString& video) {
         EXPECT_TRUE(QFile::link(video, base + QStringLiteral("/link.mp4")));
         return base + QStringLiteral("/link.mp4");
     },
     ""},
    {"directory", [](const QString& base, const QString&) { return base + QStringLiteral("/clips"); }, ""},
    {"fifo",
     [](const QString& base, const QString&) {
         const QString path = base + QStringLiteral("/pipe.mp4");
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
     },
     ""},
    {"missing", [](const QString& base, const QString&) { return base + QStringLiteral("/none.mp4"); }, ""},
    {"relative", [](const QString&, const QString&) { return QStringLiteral("clips/a.mp4"); }, ""},
    {"empty", [](const QString&, const QString&) { return QString(); }, ""},
};

class OpenVerifiedSourceTest : public WorkDirectoryTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(OpenVerifiedSourceTest, OpensOnlyALocalRegularFileAndGivesItsFinalPath)
{
    const SourceCase& c = GetParam();
    const std::optional<VerifiedSource> source = openVerifiedSource(c.make(m_base, m_video));
    if (*c.finalPath == '\0') {
        EXPECT_FALSE(source.has_value());
        return;
    }
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->path, m_base + QString::fromLatin1(c.finalPath));
    char first = 0;
    EXPECT_EQ(::pread(source->fd.get(), &first, 1, 0), 1);
    EXPECT_EQ(first, 'v');
}

INSTANTIATE_TEST_SUITE_P(Sources, OpenVerifiedSourceTest, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkDirectoryTest, DescriptorKeepsTheCheckedFileWhenItsNameIsReplaced)
{
    const std::optional<VerifiedSource> source = openVerifiedSource(m_video);
    ASSERT_TRUE(source.has_value());
    const QString other = vesk::test::writeFile(m_base + QStringLiteral("/clips/other.mp4"), QByteArrayLiteral("swapped"));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_video).constData()), 0);
    QByteArray bytes(11, '\0');
    ASSERT_EQ(::pread(source->fd.get(), bytes.data(), bytes.size(), 0), 11);
    EXPECT_EQ(bytes, QByteArrayLiteral("video bytes"));
}

TEST_F(WorkDirectoryTest, WorkDirectoryIsNewPrivateAndInTheTemporaryRoot)
{
    const std::optional<QString> root = privateTemporaryRoot();
    ASSERT_TRUE(root.has_value());
    const QString first = createWorkDirectory();
    const QString second = createWorkDirectory();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("vesk-video-editor-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")));
    for (const QString& made : {first, second}) {
        const QFileInfo info(made);
        EXPECT_EQ(info.absolutePath(), *root);
        EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
        EXPECT_EQ(vesk::test::fileMode(made), mode_t(0700));
        EXPECT_EQ(canonical(made), made);
        removeWorkDirectory(made);
        EXPECT_FALSE(QFileInfo::exists(made));
    }
}

struct RemovalCase {
    const char* name;
    // Makes what is to be removed inside base and answers the path to pass.
    std::function<QString(const QString& base)> make;
    // What must be gone afterwards and what must still be there, relative to base.
    QStringList gone;
    QStringList kept;
};

QString workDirectoryIn(const QString& base, const char* name = "vesk-video-editor-{0A}")
{
    const QString path = base + u'/' + QString::fromLatin1(name);
    vesk::test::writeFile(path + QStringLiteral("/output.mp4"), QByteArrayLiteral("encoded"));
    vesk::test::writeFile(path + QStringLiteral("/thumb-00.png"), QByteArrayLiteral("picture"));
    return path;
}

const RemovalCase kRemovalCases[] = {
    {"work_directory", [](const QString& base) { return workDirectoryIn(base); },
     {QStringLiteral("vesk-video-editor-{0A}")}, {}},
    {"name_without_the_brace", [](const QString& base) { return workDirectoryIn(base, "vesk-video-editor-0A"); },
     {}, {QStringLiteral("vesk-video-editor-0A/output.mp4")}},
    {"relative_path",
     [](const QString& base) {
         workDirectoryIn(base);
         EXPECT_TRUE(QDir::setCurrent(base));
         return QStringLiteral("vesk-video-editor-{0A}");
     },
     {}, {QStringLiteral("vesk-video-editor-{0A}/output.mp4")}},
    {"path_through_dot_dot",
     [](const QString& base) {
         workDirectoryIn(base);
         EXPECT_TRUE(QDir().mkpath(base + QStringLiteral("/x")));
         return base + QStringLiteral("/x/../vesk-video-editor-{0A}");
     },
     {}, {QStringLiteral("vesk-video-editor-{0A}/output.mp4")}},
    {"link_named_like_a_work_directory",
     [](const QString& base) {
         const QString target = workDirectoryIn(base, "target");
         EXPECT_TRUE(QFile::link(target, base + QStringLiteral("/vesk-video-editor-{0B}")));
         return base + QStringLiteral("/vesk-video-editor-{0B}");
     },
     {}, {QStringLiteral("vesk-video-editor-{0B}"), QStringLiteral("target/output.mp4"), QStringLiteral("target/thumb-00.png")}},
    {"work_directory_with_a_subdirectory",
     [](const QString& base) {
         const QString path = workDirectoryIn(base);
         vesk::test::writeFile(path + QStringLiteral("/inner/kept.bin"), QByteArrayLiteral("inner"));
         EXPECT_TRUE(QFile::link(base + QStringLiteral("/outside.bin"), path + QStringLiteral("/link.bin")));
         return path;
     },
     {QStringLiteral("vesk-video-editor-{0A}/output.mp4"), QStringLiteral("vesk-video-editor-{0A}/thumb-00.png"),
      QStringLiteral("vesk-video-editor-{0A}/link.bin")},
     {QStringLiteral("vesk-video-editor-{0A}/inner/kept.bin"), QStringLiteral("outside.bin")}},
};

class RemoveWorkDirectoryTest : public WorkDirectoryTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemoveWorkDirectoryTest, RemovesOnlyTheFilesOfAWorkDirectory)
{
    const RemovalCase& c = GetParam();
    vesk::test::writeFile(m_base + QStringLiteral("/outside.bin"), QByteArrayLiteral("outside"));
    const QString previous = QDir::currentPath();
    const QString path = c.make(m_base);
    removeWorkDirectory(path);
    QDir::setCurrent(previous);
    for (const QString& gone : c.gone) {
        QFileInfo info(m_base + u'/' + gone);
        EXPECT_FALSE(info.exists() || info.isSymLink()) << gone.toStdString();
    }
    for (const QString& kept : c.kept) {
        QFileInfo info(m_base + u'/' + kept);
        EXPECT_TRUE(info.exists() || info.isSymLink()) << kept.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RemoveWorkDirectoryTest, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkDirectoryTest, RemoverEndsAfterItsQueueIsDone)
{
    QStringList made;
    {
        WorkDirectoryRemover remover;
        for (int i = 0; i < 5; ++i) {
            const QString path = createWorkDirectory();
            ASSERT_FALSE(path.isEmpty());
            vesk::test::writeFile(path + QStringLiteral("/output.mp4"), QByteArray(64 * 1024, 'x'));
            made.append(path);
            remover.removeInBackground(path);
        }
        remover.removeInBackground(QString());
    }
    for (const QString& path : made) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
}

TEST_F(WorkDirectoryTest, RemoverWorksWhileTheChannelLives)
{
    WorkDirectoryRemover remover;
    const QString path = createWorkDirectory();
    ASSERT_FALSE(path.isEmpty());
    remover.removeInBackground(path);
    EXPECT_TRUE(vesk::test::waitUntil([&] { return !QFileInfo::exists(path); }));
}

} // namespace
} // namespace vesk::video_editor
