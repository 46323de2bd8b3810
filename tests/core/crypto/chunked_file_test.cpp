// The chunked attachment file format: byte layout, refusals, whole-file
// decryption into tracked plaintext, single frames, and both directions
// against the Python reference.
#include "core/crypto/chat_chunked_file.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/json/json_writer.h"
#include "core/storage/storage_io_error.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"
#include "tests/core/crypto/chunked_file_fixture.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::test {
namespace {

template <typename T>
QString formatErrorOf(QCoro::Task<T> task)
{
    try {
        (void)blockingWait(std::move(task));
    } catch (const FormatError& error) {
        return error.message();
    }
    return {};
}

using ChunkedFile = ChunkedFileFixture;

TEST_F(ChunkedFile, AOneByteFileIsMagicLengthByteAndTag)
{
    ChatEncryptedFileV4Payload payload = encrypt("z", 65'536);
    const QByteArray stored = readAll(payload.encryptedFile);
    ASSERT_EQ(stored.size(), 29);
    EXPECT_EQ(stored.first(8), "VESKE3F1");
    EXPECT_EQ(stored.sliced(8, 4), QByteArray::fromHex("00000001"));
    EXPECT_EQ(payload.fileBinding.value(u"chunk_count").toInt(), 1);
    EXPECT_EQ(payload.fileBinding.value(u"ciphertext_sha256").toString(),
              QString::fromLatin1(sha256(stored).toHex()));
    EXPECT_EQ(payload.nonceText.size(), 11);
    EXPECT_EQ(payload.fileKey.size(), 32);
    const QFileInfo info(payload.encryptedFile);
    EXPECT_EQ(info.absolutePath(), QFileInfo(folder.path()).canonicalFilePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("vesk-chat-1800000000000000-")));
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral("=.e2ee4")));
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(payload.encryptedFile).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    payload.destroyKey();
    EXPECT_TRUE(payload.fileKey.isEmpty());
}

TEST_F(ChunkedFile, AnExactMultipleEndsWithAFullFrame)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(2 * 4096, 1), 4096);
    const QByteArray stored = readAll(payload.encryptedFile);
    EXPECT_EQ(stored.size(), 8 + 2 * (4096 + 20));
    EXPECT_EQ(stored.sliced(8 + 4096 + 20, 4), QByteArray::fromHex("00001000"));
    EXPECT_EQ(payload.fileBinding.value(u"chunk_count").toInt(), 2);
}

TEST_F(ChunkedFile, ChunkSizesOutsideTheirRangeAreRefusedBeforeTheSourceIsRead)
{
    for (const qint64 size : {qint64(0), qint64(1'048'577)}) {
        EXPECT_EQ(formatErrorOf(service.encryptFileV4(size, QStringLiteral("m"), QStringLiteral("c"),
                                                      QStringLiteral("file"), folder.filePath(QStringLiteral("none")))),
                  QStringLiteral("invalid attachment chunk size"))
            << size;
    }
    EXPECT_EQ(formatErrorOf(service.encryptFileV4(16, QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("file"),
                                                  writeSource({}))),
              QStringLiteral("empty attachment"));
    EXPECT_TRUE(encryptedFiles().isEmpty());
}

struct SourceChange {
    const char* name;
    qint64 size;
    qint64 atChunk;
    qint64 newSize; // appended to when larger, cut when smaller
};

class ChangingSource : public ChunkedFileFixture, public ::testing::WithParamInterface<SourceChange> {};

TEST_P(ChangingSource, FailsAndLeavesNoOutput)
{
    const SourceChange change = GetParam();
    const QString source = writeSource(seededBytes(change.size, 3));
    service.setSourceReadHookForTesting([&](qint64 index) {
        if (index == change.atChunk) {
            ASSERT_EQ(::truncate(QFile::encodeName(source).constData(), change.newSize), 0);
        }
    });
    EXPECT_EQ(formatErrorOf(service.encryptFileV4(1000, QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("file"),
                                                  source)),
              QStringLiteral("attachment changed during encryption"));
    EXPECT_TRUE(encryptedFiles().isEmpty()) << encryptedFiles().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangingSource,
                         ::testing::Values(SourceChange{"grows", 5500, 1, 6000},
                                           SourceChange{"grows_by_one_after_the_last", 5000, 4, 5001},
                                           SourceChange{"grows_in_the_last_chunk", 5500, 4, 5600},
                                           SourceChange{"shrinks", 5500, 1, 3000},
                                           // Many batches in flight: the change comes while earlier
                                           // batches are still being hashed and written.
                                           SourceChange{"grows_after_many_batches", 3'000'000, 1500, 3'100'000},
                                           SourceChange{"shrinks_after_many_batches", 3'000'000, 2000, 1'000'000},
                                           SourceChange{"grows_in_the_last_of_many", 3'000'000, 2999, 3'000'001}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChunkedFile, RoundTripsIntoATrackedPlaintextWithTheCleanedExtension)
{
    const QByteArray plain = seededBytes(10'000, 4);
    const ChatEncryptedFileV4Payload payload = encrypt(plain, 4096);
    const std::optional<QString> file = decrypt(payload, payload.fileBinding, QStringLiteral(" tar.gz "));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->endsWith(QStringLiteral(".targz"))) << file->toStdString();
    EXPECT_TRUE(readAll(*file) == plain);
    EXPECT_TRUE(service.canonicalTemporaryPlaintext(*file).has_value());
    const std::optional<QString> bare = decrypt(payload, payload.fileBinding, QStringLiteral("abcdefghijklmnopq"));
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(QFileInfo(*bare).fileName().contains(u'.')) << bare->toStdString();
}

// Watches one file for being opened.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    [[nodiscard]] bool opened() const
    {
        char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

TEST_F(ChunkedFile, AVersionOfTextFourAnswersNothingWithoutReadingTheFile)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(300, 5), 100);
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("version"), QStringLiteral("4"));
    {
        const OpenWatch watch(payload.encryptedFile);
        EXPECT_EQ(decrypt(payload, binding), std::nullopt);
        EXPECT_FALSE(watch.opened());
    }
    const OpenWatch watch(payload.encryptedFile);
    EXPECT_TRUE(decrypt(payload, payload.fileBinding).has_value());
    EXPECT_TRUE(watch.opened()) << "the sound binding does read the file";
}

struct BindingChange {
    const char* name;
    const char* key;
    JsonValue value;
};

class RefusedBinding : public ChunkedFileFixture, public ::testing::WithParamInterface<BindingChange> {};

TEST_P(RefusedBinding, AnswersNothingAndMakesNoPlaintext)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(1000, 6), 300);
    JsonObject binding = payload.fileBinding;
    binding.insert(QString::fromLatin1(GetParam().key), GetParam().value);
    EXPECT_EQ(decrypt(payload, binding), std::nullopt);
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBinding,
    ::testing::Values(BindingChange{"scheme", "scheme", QStringLiteral("aes-256-gcm-chunked-v3")},
                      BindingChange{"context", "context", QStringLiteral("vesk-chat-attachment-v3")},
                      BindingChange{"conversation", "conversation_id", QStringLiteral("c-2")},
                      BindingChange{"format", "file_format", QStringLiteral("other")},
                      BindingChange{"count", "chunk_count", qint64(3)},
                      BindingChange{"chunk_too_large", "chunk_size", qint64(1'048'577)},
                      BindingChange{"upper_case_digest", "ciphertext_sha256", QString(64, u'A')},
                      BindingChange{"wrong_digest", "ciphertext_sha256", QString(64, u'a')},
                      // Numeric texts pass the checks, but the tags were made
                      // over the integers.
                      BindingChange{"size_as_text", "plaintext_size", QStringLiteral("1000")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChunkedFile, ABadKeyAnswersNothing)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(1000, 7), 300);
    for (const QByteArray& key : {QByteArray(32, '\0'), QByteArray(31, 'k'), QByteArray(32, 'k')}) {
        EXPECT_EQ(blockingWait(service.decryptFileV4(payload.fileBinding, SecureBytes(key), payload.encryptedFile,
                                                     QStringLiteral("m-1"), QStringLiteral("c-1"),
                                                     QStringLiteral("file"), {}, payload.nonceText)),
                  std::nullopt);
    }
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(ChunkedFile, AnUndecodableNonceAndAMissingFolderPropagate)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(100, 8), 64);
    EXPECT_THROW((void)blockingWait(service.decryptFileV4(payload.fileBinding, payload.fileKey.copy(),
                                                          payload.encryptedFile, QStringLiteral("m-1"),
                                                          QStringLiteral("c-1"), QStringLiteral("file"), {},
                                                          QStringLiteral("!!!"))),
                 FormatError);
}

TEST_F(ChunkedFile, OneExtraByteAnswersNothingAndLeavesNoPlaintext)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(1000, 9), 300);
    {
        QFile file(payload.encryptedFile);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("x");
    }
    EXPECT_EQ(decrypt(payload, payload.fileBinding), std::nullopt) << "the digest no longer matches";
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256(readAll(payload.encryptedFile)).toHex()));
    EXPECT_EQ(decrypt(payload, binding), std::nullopt) << "the final size check";
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(ChunkedFile, ATamperedFrameWithAMatchingDigestLeavesNoPlaintext)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(1000, 10), 300);
    QByteArray stored = readAll(payload.encryptedFile);
    stored[8 + 2 * 320 + 10] ^= 1; // the third frame: two were written already
    test::writeFile(payload.encryptedFile, stored);
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256(stored).toHex()));
    EXPECT_EQ(decrypt(payload, binding), std::nullopt);
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

TEST_F(ChunkedFile, AClearDuringDecryptionAnswersNothing)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(100'000, 12), 1000);
    QCoro::Task<std::optional<QString>> decrypting = service.decryptFileV4(
        payload.fileBinding, payload.fileKey.copy(), payload.encryptedFile, QStringLiteral("m-1"),
        QStringLiteral("c-1"), QStringLiteral("file"), {}, payload.nonceText);
    QCoro::Task<void> clearing = service.clearTemporaryPlaintextFiles();
    EXPECT_EQ(blockingWait(std::move(decrypting)), std::nullopt);
    blockingWait(std::move(clearing));
    EXPECT_TRUE(plaintextFiles().isEmpty());
}

// Watches one folder for names that appear in it.
class NameWatch {
public:
    explicit NameWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~NameWatch() { ::close(m_fd); }
    [[nodiscard]] bool named() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

TEST_F(ChunkedFile, APlaintextIsNamedOnlyAfterItsDigestMatched)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(200'000, 14), 65'536);
    const std::optional<QString> first = decrypt(payload, payload.fileBinding);
    ASSERT_TRUE(first.has_value());
    const QString ownerFolder = QFileInfo(*first).path();
    blockingWait(service.discardTemporaryPlaintext(*first));
    // Sound frames under another digest: every frame opens, the digest is
    // the only thing that fails, and it is only known at the end.
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256("another file").toHex()));
    {
        const NameWatch watch(ownerFolder);
        EXPECT_EQ(decrypt(payload, binding), std::nullopt);
        EXPECT_FALSE(watch.named()) << "no name ever pointed at the unverified plaintext";
    }
    EXPECT_TRUE(plaintextFiles().isEmpty());
    const NameWatch watch(ownerFolder);
    const std::optional<QString> second = decrypt(payload, payload.fileBinding);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(watch.named());
    EXPECT_EQ(readAll(*second), seededBytes(200'000, 14));
    EXPECT_EQ(QFileInfo(*second).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
}

// The digest and then the frames of a file, called directly: what it
// answers and what it leaves, for the digest, the frames and the target name.
struct OnePassCase {
    const char* name;
    bool tamperFrame;    // flip a ciphertext byte of the second frame
    bool digestOfStored; // the binding's digest is that of the stored bytes
    bool targetExists;
    chunked_file::Verified expected;
};

class OnePass : public ChunkedFileFixture, public ::testing::WithParamInterface<OnePassCase> {};

TEST_P(OnePass, AnswersAndLeavesAPlaintextOnlyWhenAllHolds)
{
    const OnePassCase& c = GetParam();
    const QByteArray plain = seededBytes(150'000, 15);
    const ChatEncryptedFileV4Payload payload = encrypt(plain, 65'536);
    QByteArray stored = readAll(payload.encryptedFile);
    if (c.tamperFrame) {
        stored[8 + 65'556 + 4 + 7] ^= 1;
        test::writeFile(payload.encryptedFile, stored);
    }
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"),
                   QString::fromLatin1((c.digestOfStored ? sha256(stored) : sha256("other")).toHex()));
    const QString target = folder.filePath(QStringLiteral("plain.bin"));
    if (c.targetExists) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const chunked_file::Layout layout = chunked_file::declaredLayout(binding);
    const QByteArray prefix = ChatCryptoService::b64decode(payload.nonceText);
    EXPECT_EQ(chunked_file::decryptVerified(payload.encryptedFile, target, payload.fileKey, prefix, binding, layout),
              c.expected);
    if (c.targetExists) {
        EXPECT_EQ(readAll(target), QByteArray("kept")) << "an existing name is never replaced";
    } else if (c.expected == chunked_file::Verified::Written) {
        EXPECT_EQ(readAll(target), plain);
    } else {
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    const bool targetAfter = c.targetExists || c.expected == chunked_file::Verified::Written;
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2 + (targetAfter ? 1 : 0))
        << "the source, the encrypted file and at most the target";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnePass,
    ::testing::Values(OnePassCase{"sound", false, true, false, chunked_file::Verified::Written},
                      OnePassCase{"other_digest", false, false, false, chunked_file::Verified::DigestMismatch},
                      OnePassCase{"tampered_frame_matching_digest", true, true, false, chunked_file::Verified::Failed},
                      OnePassCase{"tampered_frame_stale_digest", true, false, false, chunked_file::Verified::DigestMismatch},
                      OnePassCase{"target_exists", false, true, true, chunked_file::Verified::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aes256GcmKeyed, ManyMessagesUnderOneKeyEqualOneShotSealing)
{
    const SecureBytes key(QByteArray(32, '\x5a'));
    Aes256GcmKeyed sealer(key, true);
    Aes256GcmKeyed opener(key, false);
    for (int i = 0; i < 4; ++i) {
        const QByteArray nonce = QByteArray("nonce-prefix").left(8) + QByteArray::number(1000 + i);
        const QByteArray aad = QByteArray("aad-") + QByteArray::number(i);
        const QByteArray plain = seededBytes(1000 * i + 1, quint32(i));
        const Aes256Gcm::Sealed once = Aes256Gcm::seal(key, nonce, plain, aad);
        QByteArray data = plain;
        unsigned char tag[16];
        sealer.seal(nonce, aad, reinterpret_cast<unsigned char*>(data.data()), data.size(), tag);
        EXPECT_EQ(data, once.ciphertext);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(tag), 16), once.tag);
        QByteArray opened(data.size(), Qt::Uninitialized);
        opener.open(nonce, aad, reinterpret_cast<const unsigned char*>(data.constData()), data.size(), tag,
                    reinterpret_cast<unsigned char*>(opened.data()));
        EXPECT_EQ(opened, plain);
        tag[0] ^= 1;
        EXPECT_THROW(opener.open(nonce, aad, reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                                 tag, reinterpret_cast<unsigned char*>(opened.data())),
                     AeadAuthenticationError);
        EXPECT_EQ(opened, QByteArray(data.size(), '\0')) << "a refused plaintext is wiped";
    }
}

// --- Frames ---

class Frames : public ChunkedFileFixture {
protected:
    Frames() : payload(encrypt(plain, 65'536, QStringLiteral("video"))), stored(readAll(payload.encryptedFile)) {}

    QCoro::Task<SecureBytes> frame(const JsonObject& binding, qint64 index, QByteArray bytes = {})
    {
        if (bytes.isNull()) {
            const qint64 start = 8 + index * (65'536 + 20);
            bytes = stored.sliced(start, std::min<qint64>(65'556, stored.size() - start));
        }
        return service.decryptFileV4Frame(binding, payload.fileKey.copy(), QStringLiteral("m-1"), QStringLiteral("c-1"),
                                          bytes, index, payload.nonceText);
    }

    QByteArray plain = seededBytes(100'000, 13);
    ChatEncryptedFileV4Payload payload;
    QByteArray stored;
};

TEST_F(Frames, TheLastFrameOfAHundredThousandBytesCarries34464)
{
    ASSERT_EQ(stored.size(), 100'048);
    const QByteArray last = stored.sliced(8 + 65'556);
    EXPECT_EQ(last.size(), 34'464 + 20);
    EXPECT_EQ(last.first(4), QByteArray::fromHex("000086a0"));
    const SecureBytes first = blockingWait(frame(payload.fileBinding, 0));
    EXPECT_TRUE(first.view() == plain.first(65'536));
    const SecureBytes second = blockingWait(frame(payload.fileBinding, 1));
    EXPECT_TRUE(second.view() == plain.sliced(65'536));
}

TEST_F(Frames, RefusalsOfTheBindingTheFrameAndTheTag)
{
    EXPECT_EQ(formatErrorOf(frame(payload.fileBinding, 2, stored.sliced(8 + 65'556))),
              QStringLiteral("invalid attachment stream binding"));
    EXPECT_EQ(formatErrorOf(frame(payload.fileBinding, -1, stored.first(100))),
              QStringLiteral("invalid attachment stream binding"));
    JsonObject notVideo = payload.fileBinding;
    notVideo.insert(QStringLiteral("message_type"), QStringLiteral("file"));
    EXPECT_EQ(formatErrorOf(frame(notVideo, 0)), QStringLiteral("invalid attachment stream binding"));
    JsonObject huge = payload.fileBinding;
    huge.insert(QStringLiteral("plaintext_size"), qint64(2'147'483'649));
    huge.insert(QStringLiteral("chunk_count"), qint64(32'769));
    EXPECT_EQ(formatErrorOf(frame(huge, 0)), QStringLiteral("invalid attachment stream binding"));
    huge.insert(QStringLiteral("plaintext_size"), qint64(2'147'483'648));
    huge.insert(QStringLiteral("chunk_count"), qint64(32'768));
    EXPECT_THROW((void)blockingWait(frame(huge, 0)), AeadAuthenticationError) << "2 GiB itself is allowed";

    QByteArray shortFrame = stored.sliced(8, 65'555);
    EXPECT_EQ(formatErrorOf(frame(payload.fileBinding, 0, shortFrame)), QStringLiteral("invalid attachment stream frame"));
    QByteArray wrongField = stored.sliced(8, 65'556);
    wrongField[3] = 1;
    EXPECT_EQ(formatErrorOf(frame(payload.fileBinding, 0, wrongField)), QStringLiteral("invalid attachment stream frame"));
    QByteArray tampered = stored.sliced(8, 65'556);
    tampered[100] ^= 1;
    EXPECT_THROW((void)blockingWait(frame(payload.fileBinding, 0, tampered)), AeadAuthenticationError);
}

// --- Threads of a whole-file operation ---

TEST_F(ChunkedFile, AWrongDigestAnswersBeforeAPlaintextNameIsAskedFor)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(300'000, 16), 65'536);
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256("another file").toHex()));
    EXPECT_EQ(decrypt(payload, binding), std::nullopt);
    // The store's folder comes with the first plaintext name: the digest
    // failed before anything was decrypted or named.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("vesk-chat-plaintext-v1"))));
    EXPECT_TRUE(decrypt(payload, payload.fileBinding).has_value());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("vesk-chat-plaintext-v1"))));
}

// Damage late in a file of many blocks, under a digest that matches the
// damaged bytes: the frames, not the digest, refuse it, after the reading
// thread has run ahead.
struct LateDamage {
    const char* name;
    qint64 chunk;
    qint64 flipAt;   // a byte to flip, or -1
    qint64 truncate; // bytes cut from the end
    bool append;     // one byte added at the end
};

class LateDamageOfAFile : public ChunkedFileFixture, public ::testing::WithParamInterface<LateDamage> {};

TEST_P(LateDamageOfAFile, AnswersNothingAndLeavesNoPlaintext)
{
    const LateDamage& c = GetParam();
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(3'000'000, 17), c.chunk);
    QByteArray stored = readAll(payload.encryptedFile);
    if (c.flipAt >= 0) {
        stored[c.flipAt] = char(stored[c.flipAt] ^ 1);
    }
    stored.chop(c.truncate);
    if (c.append) {
        stored.append('x');
    }
    test::writeFile(payload.encryptedFile, stored);
    JsonObject binding = payload.fileBinding;
    binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256(stored).toHex()));
    EXPECT_EQ(decrypt(payload, binding), std::nullopt);
    EXPECT_TRUE(plaintextFiles().isEmpty()) << plaintextFiles().join(u' ').toStdString();
    QStringList left;
    QDirIterator any(folder.filePath(QStringLiteral("vesk-chat-plaintext-v1")), QDir::Files | QDir::Hidden,
                     QDirIterator::Subdirectories);
    while (any.hasNext()) {
        const QString file = any.next();
        const QString name = QFileInfo(file).fileName();
        if (name != u"owner.json" && name != u"lease.lock") {
            left.append(file);
        }
    }
    EXPECT_TRUE(left.isEmpty()) << "nothing but the store's own files: " << left.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateDamageOfAFile,
    ::testing::Values(LateDamage{"tag_of_frame_40", 65'536, 8 + 41 * 65'556 - 3, 0, false},
                      LateDamage{"ciphertext_of_the_last_frame", 65'536, 3'000'000 + 8 + 46 * 20 - 30, 0, false},
                      LateDamage{"length_field_of_frame_9", 262'144, 8 + 9 * 262'164 + 1, 0, false},
                      LateDamage{"cut_inside_the_last_frame", 262'144, -1, 10, false},
                      LateDamage{"cut_at_a_frame_boundary", 1'048'576, -1, 3'000'000 - 2 * 1'048'576 + 20, false},
                      LateDamage{"one_byte_too_many", 1'048'576, -1, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure in any thread of an encryption comes back from it, after every
// thread has stopped.
enum class Fails { Writing, Sealing, Reading };

struct LaneFailure {
    const char* name;
    Fails where;
    qint64 chunk;
};

class FailingLane : public ChunkedFileFixture, public ::testing::WithParamInterface<LaneFailure> {};

TEST_P(FailingLane, ComesBackAsTheError)
{
    const LaneFailure& c = GetParam();
    const qint64 size = 4'000'000;
    const QString source = writeSource(seededBytes(size, 18));
    const int input = c.where == Fails::Reading ? ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY)
                                                : ::open(QFile::encodeName(source).constData(), O_RDONLY);
    ASSERT_GE(input, 0);
    // Writes to /dev/full fail with ENOSPC, as on a full disk.
    const QString target = c.where == Fails::Writing ? QStringLiteral("/dev/full") : folder.filePath(QStringLiteral("out.e2ee4"));
    const int output = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(output, 0);
    const chunked_file::Layout layout{size, c.chunk, chunked_file::chunkCountOf(size, c.chunk)};
    const SecureBytes key(QByteArray(32, 'k'));
    const JsonObject binding{{QStringLiteral("chunk_size"), c.chunk}};
    qint64 reads = 0;
    const auto afterRead = [&](qint64 index) {
        reads = index + 1;
        if (c.where == Fails::Sealing && index == layout.chunkCount / 2) {
            throw std::runtime_error("sealing stopped");
        }
    };
    bool storage = false;
    bool sealing = false;
    try {
        (void)chunked_file::encryptFrames(input, output, key, QByteArray("prefix08"), binding, layout, afterRead);
    } catch (const StorageIoError&) {
        storage = true;
    } catch (const std::runtime_error& error) {
        sealing = std::string(error.what()) == "sealing stopped";
    }
    ::close(input);
    ::close(output);
    EXPECT_EQ(storage, c.where != Fails::Sealing);
    EXPECT_EQ(sealing, c.where == Fails::Sealing);
    if (c.where == Fails::Writing) {
        EXPECT_LT(reads, layout.chunkCount) << "a failed write stops the reading";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingLane,
    ::testing::Values(LaneFailure{"writing_small_chunks", Fails::Writing, 4096},
                      LaneFailure{"writing_large_chunks", Fails::Writing, 1'048'576},
                      LaneFailure{"sealing_midway", Fails::Sealing, 65'536},
                      LaneFailure{"reading_a_folder", Fails::Reading, 65'536}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChunkedFile, AReadErrorWhileHashingPropagatesAndWhileDecryptingLeavesNothing)
{
    const ChatEncryptedFileV4Payload payload = encrypt(seededBytes(10'000, 19), 4096);
    const JsonObject& binding = payload.fileBinding;
    const chunked_file::Layout layout = chunked_file::declaredLayout(binding);
    const QByteArray prefix = ChatCryptoService::b64decode(payload.nonceText);
    // A folder opens for reading, and every read of it fails.
    const int folderDescriptor = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY);
    ASSERT_GE(folderDescriptor, 0);
    EXPECT_THROW((void)chunked_file::sha256OfDescriptor(folderDescriptor), StorageIoError);
    const QString target = folder.filePath(QStringLiteral("plain.bin"));
    EXPECT_FALSE(chunked_file::decryptIntoNew(folderDescriptor, target, payload.fileKey, prefix, binding, layout));
    ::close(folderDescriptor);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_THROW((void)chunked_file::decryptVerified(folder.path(), target, payload.fileKey, prefix, binding, layout),
                 StorageIoError);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(chunked_file::decryptVerified(payload.encryptedFile, target, payload.fileKey, prefix, binding, layout),
              chunked_file::Verified::Written);
    EXPECT_EQ(readAll(target), seededBytes(10'000, 19));
}

// --- Against the reference ---

struct SizeCase {
    qint64 chunk;
    qint64 size;
};

class ReferenceFiles : public ChunkedFileFixture, public ::testing::WithParamInterface<SizeCase> {
protected:
    QString artifact(const QString& name) const
    {
        return vesk::test::artifactFolder() + QStringLiteral("/files/") + QString::number(GetParam().chunk) + u'-'
            + QString::number(GetParam().size) + u'-' + name;
    }
};

TEST_P(ReferenceFiles, BothDirectionsAgree)
{
    const auto [chunk, size] = GetParam();
    const QByteArray plain = seededBytes(size, quint32(chunk + size));
    writeCryptoArtifact(QStringLiteral("files/.keep"), {});

    // Ours, read by the reference.
    ChatEncryptedFileV4Payload ours = blockingWait(service.encryptFileV4(
        chunk, QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("video"), writeSource(plain)));
    const QString oursCopy = artifact(QStringLiteral("ours.e2ee4"));
    QFile::remove(oursCopy);
    ASSERT_TRUE(QFile::copy(ours.encryptedFile, oursCopy));
    const QByteArray keyHex = ours.fileKey.view().toByteArray().toHex();
    writeCryptoArtifact(QStringLiteral("files/") + QFileInfo(oursCopy).fileName() + QStringLiteral(".json"),
                        writeJson(JsonObject{{QStringLiteral("binding"), ours.fileBinding},
                                             {QStringLiteral("key_hex"), QString::fromLatin1(keyHex)},
                                             {QStringLiteral("nonce_text"), ours.nonceText}}));
    const JsonObject read = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("decrypt_file_v4")},
        {QStringLiteral("binding"), ours.fileBinding},
        {QStringLiteral("key_hex"), QString::fromLatin1(keyHex)},
        {QStringLiteral("nonce_text"), ours.nonceText},
        {QStringLiteral("file"), oursCopy},
        {QStringLiteral("output"), artifact(QStringLiteral("ours.plain"))},
        {QStringLiteral("conversation_id"), QStringLiteral("c-1")},
        {QStringLiteral("client_message_id"), QStringLiteral("m-1")},
        {QStringLiteral("message_type"), QStringLiteral("video")},
    });
    EXPECT_EQ(read.value(u"refused").toString(), QString());
    EXPECT_EQ(read.value(u"plaintext_sha256").toString(), QString::fromLatin1(sha256(plain).toHex()));

    // The reference's, read by us.
    const QString theirs = artifact(QStringLiteral("theirs.e2ee4"));
    const JsonObject made = askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("encrypt_file_v4")},
        {QStringLiteral("source"), writeSource(plain, QStringLiteral("reference-source.bin"))},
        {QStringLiteral("output"), theirs},
        {QStringLiteral("chunk_size"), chunk},
        {QStringLiteral("conversation_id"), QStringLiteral("c-1")},
        {QStringLiteral("client_message_id"), QStringLiteral("m-1")},
        {QStringLiteral("message_type"), QStringLiteral("video")},
    });
    writeCryptoArtifact(QStringLiteral("files/") + QFileInfo(theirs).fileName() + QStringLiteral(".json"),
                        writeJson(made));
    const JsonObject binding = made.value(u"binding").toObject();
    const SecureBytes key(QByteArray::fromHex(made.value(u"key_hex").toString().toLatin1()));
    const std::optional<QString> file = blockingWait(service.decryptFileV4(
        binding, key.copy(), theirs, QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("video"),
        QStringLiteral("mp4"), made.value(u"nonce_text").toString()));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(readAll(*file) == plain);
    const qint64 last = (size - 1) / chunk;
    const QByteArray stored = readAll(theirs);
    const SecureBytes lastFrame = blockingWait(service.decryptFileV4Frame(
        binding, key.copy(), QStringLiteral("m-1"), QStringLiteral("c-1"), stored.sliced(8 + last * (chunk + 20)), last,
        made.value(u"nonce_text").toString()));
    EXPECT_TRUE(lastFrame.view() == plain.sliced(last * chunk));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferenceFiles,
                         ::testing::Values(SizeCase{65'536, 1}, SizeCase{65'536, 65'535}, SizeCase{65'536, 65'536},
                                           SizeCase{65'536, 65'537}, SizeCase{65'536, 131'072},
                                           SizeCase{262'144, 262'143}, SizeCase{262'144, 262'145},
                                           SizeCase{262'144, 524'288}, SizeCase{1'048'576, 1'048'575},
                                           SizeCase{1'048'576, 1'048'576}, SizeCase{1'048'576, 2'097'153},
                                           // Enough frames to go round every ring of buffers several times.
                                           SizeCase{65'536, 3'000'001}, SizeCase{262'144, 4'194'304},
                                           SizeCase{1'048'576, 9'437'185}),
                         [](const auto& info) {
                             return std::to_string(info.param.chunk) + "_" + std::to_string(info.param.size);
                         });

} // namespace
} // namespace vesk::test
