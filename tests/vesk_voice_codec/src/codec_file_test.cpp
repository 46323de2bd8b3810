// The file wrapper: exclusive creation that never touches what is already
// at the path, and removal of unfinished output only while it is ours.
#include "tests/vesk_voice_codec/support/voice_test_files.h"
#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/codec_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace vesk::voice {
namespace {

using test::Bytes;

int32_t statusOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.code;
    }
    return status::kOk;
}

class CodecFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static QByteArray utf8(const QString& s) { return s.toUtf8(); }

    QTemporaryDir m_dir;
};

TEST_F(CodecFileTest, CreatesANewFileForOwnerOnly)
{
    const QString out = path("new.bin");
    {
        CodecFile file = CodecFile::createForWriting(utf8(out).constData());
        file.write("abc", 3);
        file.complete();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(utf8(out).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::readBytes(out), (Bytes{'a', 'b', 'c'}));
}

TEST_F(CodecFileTest, UnfinishedOutputIsRemoved)
{
    const QString out = path("partial.bin");
    {
        CodecFile file = CodecFile::createForWriting(utf8(out).constData());
        file.write("abc", 3);
        EXPECT_TRUE(test::fileExists(out));
    }
    EXPECT_FALSE(test::fileExists(out));
}

TEST_F(CodecFileTest, ExistingEntriesAreNeverTouched)
{
    const QString victim = path("victim.txt");
    const Bytes content{'m', 'i', 'n', 'e'};
    test::writeBytes(victim, content);

    const QString existing = path("existing.bin");
    test::writeBytes(existing, content);
    const QString link = path("link.bin");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString dangling = path("dangling.bin");
    const QString danglingTarget = path("not-there.bin");
    ASSERT_TRUE(QFile::link(danglingTarget, dangling));

    for (const QString& target : {existing, link, dangling, m_dir.path()}) {
        EXPECT_EQ(statusOf([&] { (void)CodecFile::createForWriting(utf8(target).constData()); }),
                  status::kOutputNotCreated)
            << target.toStdString();
    }
    EXPECT_EQ(test::readBytes(existing), content);
    EXPECT_EQ(test::readBytes(victim), content);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(test::fileExists(danglingTarget)) << "no file created through a dangling link";
}

TEST_F(CodecFileTest, RemovalLeavesAReplacementAlone)
{
    const QString out = path("out.bin");
    const QString moved = path("moved.bin");
    const Bytes replacement{'o', 't', 'h', 'e', 'r'};
    {
        CodecFile file = CodecFile::createForWriting(utf8(out).constData());
        file.write("ours", 4);
        // Someone moves our file away and puts their own at the path.
        ASSERT_TRUE(QFile::rename(out, moved));
        test::writeBytes(out, replacement);
    }
    EXPECT_EQ(test::readBytes(out), replacement);
    EXPECT_TRUE(test::fileExists(moved));
}

TEST_F(CodecFileTest, RemovalLeavesAPlantedLinkAlone)
{
    const QString out = path("out.bin");
    const QString victim = path("victim.txt");
    test::writeBytes(victim, Bytes{'v'});
    {
        CodecFile file = CodecFile::createForWriting(utf8(out).constData());
        ASSERT_TRUE(QFile::remove(out));
        ASSERT_TRUE(QFile::link(victim, out));
    }
    EXPECT_TRUE(QFileInfo(out).isSymLink());
    EXPECT_EQ(test::readBytes(victim), Bytes{'v'});
}

TEST_F(CodecFileTest, OnlyRegularFilesAreInputs)
{
    const QString fifo = path("pipe");
    ASSERT_EQ(::mkfifo(utf8(fifo).constData(), 0600), 0);
    // Opening a FIFO must neither hang nor succeed.
    EXPECT_EQ(statusOf([&] { (void)CodecFile::openForReading(utf8(fifo).constData()); }), status::kFileIo);
    EXPECT_EQ(statusOf([&] { (void)CodecFile::openForReading(utf8(m_dir.path()).constData()); }), status::kFileIo);
    EXPECT_EQ(statusOf([&] { (void)CodecFile::openForReading(utf8(path("missing")).constData()); }), status::kFileIo);
    EXPECT_EQ(statusOf([&] { (void)CodecFile::openForReading(nullptr); }), status::kFileIo);
}

TEST_F(CodecFileTest, InputSizeBoundIs2GiBInclusive)
{
    const QString input = path("sparse.bin");
    test::writeBytes(input, Bytes{1});
    ASSERT_TRUE(QFile::resize(input, qint64{2147483648}));
    {
        CodecFile file = CodecFile::openForReading(utf8(input).constData());
        EXPECT_EQ(file.sizeOnDisk(), qint64{2147483648});
        EXPECT_EQ(file.position(), 0);
        // 64-bit positions past 2 GiB - 1.
        file.seek(qint64{2147483647});
        uint8_t byte = 1;
        EXPECT_EQ(file.read(&byte, 1), 1u);
        EXPECT_EQ(byte, 0);
        EXPECT_TRUE(file.atCleanEnd());
    }
    ASSERT_TRUE(QFile::resize(input, qint64{2147483649}));
    EXPECT_EQ(statusOf([&] { (void)CodecFile::openForReading(utf8(input).constData()); }), status::kLimit);
}

TEST_F(CodecFileTest, ReadsAreExactOrMalformed)
{
    const QString input = path("three.bin");
    test::writeBytes(input, Bytes{1, 2, 3});
    CodecFile file = CodecFile::openForReading(utf8(input).constData());
    uint8_t buffer[4] = {};
    EXPECT_EQ(statusOf([&] { file.readExact(buffer, 4); }), status::kMalformed);
    file.seek(1);
    file.readExact(buffer, 2);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 3);
    EXPECT_TRUE(file.atCleanEnd());
    EXPECT_EQ(statusOf([&] { file.seek(-1); }), status::kFileIo);
}

// The same guarantees through the exports.
TEST_F(CodecFileTest, ExportsLeaveExistingOutputsAndLinksUntouched)
{
    const QString wav = path("in.wav");
    test::writeBytes(wav, test::pcmWav(48000, 1, test::sineSamples(48000, 1, 9600, 440)));
    const QString ogg = path("in.ogg");
    ASSERT_EQ(test::encodeFile(wav, ogg), status::kOk);

    const Bytes content{'o', 'l', 'd'};
    const QString existing = path("existing.out");
    test::writeBytes(existing, content);
    const QString victim = path("victim.txt");
    test::writeBytes(victim, content);
    const QString link = path("planted.out");
    ASSERT_TRUE(QFile::link(victim, link));
    const QDateTime modified = QFileInfo(existing).lastModified();

    for (const QString& out : {existing, link}) {
        EXPECT_EQ(test::encodeFile(wav, out), status::kOutputNotCreated);
        EXPECT_EQ(test::decodeFile(ogg, out), status::kOutputNotCreated);
    }
    EXPECT_EQ(test::readBytes(existing), content);
    EXPECT_EQ(QFileInfo(existing).lastModified(), modified);
    EXPECT_EQ(test::readBytes(victim), content);
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // Same file in and out: refused, input unchanged.
    const Bytes original = test::readBytes(wav);
    EXPECT_EQ(test::encodeFile(wav, wav), status::kOutputNotCreated);
    EXPECT_EQ(test::readBytes(wav), original);
}

TEST_F(CodecFileTest, FailureAfterCreationLeavesNoOutput)
{
    const QString wav = path("in.wav");
    test::writeBytes(wav, test::pcmWav(48000, 1, test::sineSamples(48000, 1, 48000, 440)));
    const QString ogg = path("in.ogg");
    ASSERT_EQ(test::encodeFile(wav, ogg), status::kOk);
    Bytes truncated = test::readBytes(ogg);
    truncated.resize(truncated.size() / 2);
    const QString broken = path("broken.ogg");
    test::writeBytes(broken, truncated);
    const QString out = path("out.wav");
    EXPECT_EQ(test::decodeFile(broken, out), status::kMalformed);
    EXPECT_FALSE(test::fileExists(out));
}

} // namespace
} // namespace vesk::voice
