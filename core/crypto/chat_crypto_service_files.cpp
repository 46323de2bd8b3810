#include "core/crypto/chat_crypto_service.h"

#include "core/crypto/chat_chunked_file.h"
#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/crypto_worker.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/storage/storage_io_error.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {

namespace {

// A descriptor closed on every path; close errors are of no interest here.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    Descriptor(Descriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() { close(); }
    [[nodiscard]] int get() const { return m_descriptor; }
    [[nodiscard]] int release() noexcept { return std::exchange(m_descriptor, -1); }
    void close() noexcept
    {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }

private:
    int m_descriptor;
};

StorageIoError ioError(const QString& what, const QString& path)
{
    return StorageIoError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)), path);
}

int openForReading(const QString& path)
{
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw ioError(QStringLiteral("Cannot open the file"), path);
    }
    return descriptor;
}

// A new file only: an existing name, or a link in its place, fails.
int createExclusive(const QString& path)
{
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw ioError(QStringLiteral("Cannot create the file"), path);
    }
    return descriptor;
}

void removeQuietly(const QString& path) { ::unlink(path.toLocal8Bit().constData()); }

} // namespace

QCoro::Task<ChatEncryptedFileV4Payload> ChatCryptoService::encryptFileV4(qint64 chunkSize, QString clientMessageId,
                                                                         QString conversationId, QString messageType,
                                                                         QString sourceFile)
{
    if (chunkSize < 1 || chunkSize > kMaxChunkSize) {
        throw FormatError(QStringLiteral("invalid attachment chunk size"));
    }
    // One descriptor for the length and every read: a rename in between
    // cannot swap the file.
    auto source = std::make_shared<Descriptor>(openForReading(sourceFile));
    struct stat info {};
    if (::fstat(source->get(), &info) != 0) {
        throw ioError(QStringLiteral("Cannot read the attachment"), sourceFile);
    }
    const qint64 size = qint64(info.st_size);
    if (!S_ISREG(info.st_mode) || size < 1) {
        throw FormatError(QStringLiteral("empty attachment"));
    }

    ChatEncryptedFileV4Payload payload;
    payload.fileKey = SecureBytes::random(m_random, Aes256Gcm::kKeySize);
    const SecureBytes nonce = SecureBytes::random(m_random, Aes256Gcm::kNonceSize);
    const QByteArray prefix = nonce.view().first(8).toByteArray();
    const chunked_file::Layout layout{size, chunkSize, chunked_file::chunkCountOf(size, chunkSize)};
    payload.nonceText = QString::fromLatin1(prefix.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    payload.fileBinding = JsonObject{
        {QStringLiteral("version"), 4},
        {QStringLiteral("scheme"), chunked_file::kScheme.toString()},
        {QStringLiteral("context"), chunked_file::kContext.toString()},
        {QStringLiteral("conversation_id"), conversationId},
        {QStringLiteral("client_message_id"), clientMessageId},
        {QStringLiteral("message_type"), messageType},
        {QStringLiteral("file_format"), chunked_file::kFileFormat.toString()},
        {QStringLiteral("plaintext_size"), size},
        {QStringLiteral("chunk_size"), chunkSize},
        {QStringLiteral("chunk_count"), layout.chunkCount},
    };

    QString output;
    try {
        QCoro::Task<QString> folderTask = m_temporaryDirectory();
        const QString folder = co_await std::move(folderTask);
        const QString name = folder + QStringLiteral("/vesk-chat-") + QString::number(m_clock.now().micros()) + u'-'
            + QString::fromLatin1(prefix.toBase64(QByteArray::Base64UrlEncoding)) + QStringLiteral(".e2ee4");
        auto target = std::make_shared<Descriptor>(createExclusive(name));
        output = name;
        auto key = std::make_shared<SecureBytes>(payload.fileKey.copy());
        const JsonObject binding = payload.fileBinding;
        auto work = [source, target, key, prefix, binding, layout, hook = m_sourceReadHook]() {
            return chunked_file::encryptFrames(source->get(), target->get(), *key, prefix, binding, layout, hook);
        };
        QCoro::Task<QByteArray> encrypting = onCryptoWorker<QByteArray>(std::move(work));
        const QByteArray digest = co_await std::move(encrypting);
        source->close();
        if (::close(target->release()) != 0) {
            throw ioError(QStringLiteral("Cannot write the attachment"), output);
        }
        payload.fileBinding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(digest.toHex()));
    } catch (...) {
        payload.destroyKey();
        source->close();
        if (!output.isEmpty()) {
            removeQuietly(output);
        }
        throw;
    }
    payload.encryptedFile = output;
    co_return payload;
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptFileV4(JsonObject binding, SecureBytes fileKey,
                                                                     QString encryptedFile, QString clientMessageId,
                                                                     QString conversationId, QString messageType,
                                                                     QString extension, QString nonceText,
                                                                     qint64 plaintextLifetimeSeconds)
{
    const qint64 generation = temporaryPlaintextGeneration();
    const QByteArray prefix = b64decode(nonceText);
    if (!QFileInfo(encryptedFile).isFile()) {
        co_return std::nullopt;
    }
    const std::optional<chunked_file::Layout> layout = chunked_file::checkedFileLayout(
        binding, fileKey, prefix, {clientMessageId, conversationId, messageType});
    if (!layout) {
        co_return std::nullopt;
    }
    // The whole file is hashed before the first chunk is decrypted, and the
    // same descriptor is read again for the frames, so a rename in between
    // cannot swap the file. A read error while hashing propagates.
    const QByteArray encryptedName = QFile::encodeName(encryptedFile);
    auto input = std::make_shared<Descriptor>(::open(encryptedName.constData(), O_RDONLY | O_CLOEXEC));
    if (input->get() < 0) {
        throw ioError(QStringLiteral("Cannot open the encrypted attachment"), encryptedFile);
    }
    QCoro::Task<QByteArray> hashing
        = onCryptoWorker<QByteArray>([input]() { return chunked_file::sha256OfDescriptor(input->get()); });
    const QByteArray digest = co_await std::move(hashing);
    if (!chunked_file::digestMatchesBinding(digest, binding)) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> creating = createTemporaryPlaintextFile(cleanExtension(extension), generation);
    const std::optional<QString> plaintext = co_await std::move(creating);
    if (!plaintext) {
        co_return std::nullopt;
    }
    auto sharedKey = std::make_shared<SecureBytes>(std::move(fileKey));
    auto work = [input, path = *plaintext, sharedKey, prefix, binding, layout = *layout]() {
        return chunked_file::decryptIntoNew(input->get(), path, *sharedKey, prefix, binding, layout);
    };
    QCoro::Task<bool> decrypting = onCryptoWorker<bool>(std::move(work));
    const bool written = co_await std::move(decrypting);
    input->close();
    if (!written) {
        co_return std::nullopt;
    }
    QCoro::Task<bool> tracking = trackTemporaryPlaintext(*plaintext, generation, plaintextLifetimeSeconds);
    const bool tracked = co_await std::move(tracking);
    co_return tracked ? plaintext : std::nullopt;
}

QCoro::Task<std::optional<QString>> ChatCryptoService::decryptChunkedInto(JsonObject binding, SecureBytes key,
                                                                          QByteArray prefix, QString encryptedFile,
                                                                          QString extension, qint64 generation,
                                                                          qint64 lifetimeSeconds)
{
    QCoro::Task<std::optional<QString>> creating = createTemporaryPlaintextFile(std::move(extension), generation);
    const std::optional<QString> plaintext = co_await std::move(creating);
    if (!plaintext) {
        co_return std::nullopt;
    }
    const chunked_file::Layout layout = chunked_file::declaredLayout(binding);
    bool written = false;
    try {
        auto sharedKey = std::make_shared<SecureBytes>(std::move(key));
        auto work = [encryptedFile, path = *plaintext, sharedKey, prefix, binding, layout]() {
            return chunked_file::decryptInto(encryptedFile, path, *sharedKey, prefix, binding, layout);
        };
        QCoro::Task<bool> decrypting = onCryptoWorker<bool>(std::move(work));
        written = co_await std::move(decrypting);
    } catch (...) {
        // Whatever failed, the partial plaintext must not stay.
        written = false;
    }
    if (!written) {
        m_plaintextStore.deleteOwnedFile(*plaintext);
        co_return std::nullopt;
    }
    QCoro::Task<bool> tracking = trackTemporaryPlaintext(*plaintext, generation, lifetimeSeconds);
    const bool tracked = co_await std::move(tracking);
    co_return tracked ? plaintext : std::nullopt;
}

QCoro::Task<SecureBytes> ChatCryptoService::decryptFileV4Frame(JsonObject binding, SecureBytes fileKey,
                                                               QString clientMessageId, QString conversationId,
                                                               QByteArray frame, qint64 chunkIndex, QString nonceText)
{
    const QByteArray prefix = b64decode(nonceText);
    co_return chunked_file::openStreamFrame(binding, fileKey, prefix,
                                            {clientMessageId, conversationId, QStringLiteral("video")}, frame,
                                            chunkIndex);
}

} // namespace vesk
