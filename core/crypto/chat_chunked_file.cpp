#include "core/crypto/chat_chunked_file.h"

#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/storage/storage_io_error.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace vesk::chunked_file {

namespace {

constexpr qint64 kFlushBytes = 1'048'576;
constexpr qsizetype kHashBlock = 1'048'576;

const QString kChanged = QStringLiteral("attachment changed during encryption");
const QString kStreamBinding = QStringLiteral("invalid attachment stream binding");
const QString kStreamFrame = QStringLiteral("invalid attachment stream frame");

bool isIntegerFour(const JsonValue& value) { return value.isInt() && value.toInt() == 4; }

bool isText(const JsonValue& value, QStringView text) { return value.isString() && value.toString() == text; }

bool usableKey(const SecureBytes& key)
{
    if (key.size() != Aes256Gcm::kKeySize) {
        return false;
    }
    unsigned char any = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        any |= key.data()[i];
    }
    return any != 0;
}

// The checks shared by whole files and single frames, in their order.
bool commonChecks(const JsonObject& binding, const SecureBytes& key)
{
    return usableKey(key) && isIntegerFour(binding.value(u"version")) && isText(binding.value(u"scheme"), kScheme)
        && isText(binding.value(u"context"), kContext);
}

bool sizesHold(const Layout& layout, qint64 maxPlaintext)
{
    return layout.plaintextSize >= 1 && layout.plaintextSize <= maxPlaintext && layout.chunkSize >= 1
        && layout.chunkSize <= kMaxChunkSize && layout.chunkCount == chunkCountOf(layout.plaintextSize, layout.chunkSize);
}

bool digestShaped(const JsonObject& binding)
{
    const JsonValue& digest = binding.value(u"ciphertext_sha256");
    return digest.isString() && isLowerHexDigest(digest.toString());
}

StorageIoError ioError(const QString& what, const QString& path = {})
{
    return StorageIoError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)), path);
}

// Up to `buffer.size()` bytes, short only at the end of the file.
qsizetype readUpTo(int descriptor, unsigned char* buffer, qsizetype size)
{
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(descriptor, buffer + filled, size_t(size - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ioError(QStringLiteral("Cannot read the attachment"));
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

} // namespace

qint64 chunkCountOf(qint64 plaintextSize, qint64 chunkSize)
{
    if (plaintextSize <= 0 || chunkSize <= 0) {
        return 0;
    }
    return plaintextSize / chunkSize + (plaintextSize % chunkSize != 0 ? 1 : 0);
}

void writeAll(int descriptor, QByteArrayView bytes, const QString& path)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + written, size_t(bytes.size() - written));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ioError(QStringLiteral("Cannot write the attachment"), path);
        }
        written += put;
    }
}

QByteArray encryptFrames(int source, int output, const SecureBytes& key, QByteArrayView prefix,
                         const JsonObject& binding, const Layout& layout, const std::function<void(qint64)>& afterRead)
{
    Sha256 digest;
    // Frames gather here and reach the file once a mebibyte is due.
    QByteArray pending = ChatCryptoService::fileMagic();
    // Room for a full batch and one frame: appends never reallocate.
    pending.reserve(qsizetype(kFlushBytes + layout.chunkSize + 20));
    digest.update(pending);
    // One byte more than a chunk: a source that grew shows in the last read.
    SecureBytes chunk(qsizetype(layout.chunkSize) + 1);
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        const qint64 expected = layout.expectedLength(index);
        const bool last = index + 1 == layout.chunkCount;
        const qsizetype got = readUpTo(source, chunk.data(), qsizetype(layout.chunkSize) + (last ? 1 : 0));
        if (afterRead) {
            afterRead(index);
        }
        if (got != expected) {
            throw FormatError(kChanged);
        }
        const QByteArray nonce = ChatCryptoService::chunkNonce(prefix, index);
        const QByteArrayView plain(reinterpret_cast<const char*>(chunk.data()), got);
        Aes256Gcm::Sealed sealed;
        try {
            sealed = Aes256Gcm::seal(key, nonce, plain, ChatCryptoProtocol::chunkAad(binding, index));
        } catch (...) {
            std::memset(chunk.data(), 0, size_t(chunk.size()));
            throw;
        }
        std::memset(chunk.data(), 0, size_t(got));
        const QByteArray length = ChatCryptoService::uint32(quint32(got));
        for (const QByteArray* piece : std::initializer_list<const QByteArray*>{&length, &sealed.ciphertext, &sealed.tag}) {
            digest.update(*piece);
            pending.append(*piece);
        }
        if (pending.size() >= kFlushBytes) {
            writeAll(output, pending);
            pending.resize(0);
        }
    }
    unsigned char extra = 0;
    if (readUpTo(source, &extra, 1) != 0) {
        throw FormatError(kChanged);
    }
    writeAll(output, pending);
    return digest.finish();
}

void decryptFrames(int input, int output, const SecureBytes& key, QByteArrayView prefix, const JsonObject& binding,
                   const Layout& layout)
{
    if (!ChatCryptoService::bytesEqual(ChatCryptoService::readExact(input, 8), ChatCryptoService::fileMagic())) {
        throw FormatError(QStringLiteral("invalid encrypted attachment header"));
    }
    qint64 position = 8;
    qint64 total = 0;
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        const QByteArray field = ChatCryptoService::readExact(input, 4);
        const qint64 length = qint64(qFromBigEndian<quint32>(field.constData()));
        if (length != layout.expectedLength(index) || length > layout.chunkSize) {
            throw FormatError(QStringLiteral("invalid encrypted attachment frame"));
        }
        const QByteArray ciphertext = ChatCryptoService::readExact(input, length);
        const QByteArray tag = ChatCryptoService::readExact(input, 16);
        position += 4 + length + 16;
        const QByteArray nonce = ChatCryptoService::chunkNonce(prefix, index);
        SecureBytes plain = Aes256Gcm::open(key, nonce, ciphertext, tag, ChatCryptoProtocol::chunkAad(binding, index));
        writeAll(output, plain.view());
        total += plain.size();
    }
    struct stat info {};
    if (::fstat(input, &info) != 0) {
        throw ioError(QStringLiteral("Cannot read the attachment"));
    }
    if (total != layout.plaintextSize || position != qint64(info.st_size)) {
        throw FormatError(QStringLiteral("encrypted attachment size mismatch"));
    }
}

QString sha256HexOfFile(const QString& path)
{
    const QByteArray local = path.toLocal8Bit();
    const int descriptor = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw ioError(QStringLiteral("Cannot open the encrypted attachment"), path);
    }
    Sha256 digest;
    QByteArray block(kHashBlock, Qt::Uninitialized);
    try {
        for (;;) {
            const qsizetype got = readUpTo(descriptor, reinterpret_cast<unsigned char*>(block.data()), block.size());
            digest.update(QByteArrayView(block.constData(), got));
            if (got < block.size()) {
                break;
            }
        }
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
    return QString::fromLatin1(digest.finish().toHex());
}

Layout declaredLayout(const JsonObject& binding)
{
    return {ChatCryptoService::positiveInt(binding.value(u"plaintext_size")),
            ChatCryptoService::positiveInt(binding.value(u"chunk_size")),
            ChatCryptoService::positiveInt(binding.value(u"chunk_count"))};
}

std::optional<Layout> checkedFileLayout(const JsonObject& binding, const SecureBytes& key, QByteArrayView prefix,
                                        const Expectation& expected)
{
    const Layout layout = declaredLayout(binding);
    if (!commonChecks(binding, key) || !isText(binding.value(u"conversation_id"), expected.conversationId)
        || !isText(binding.value(u"client_message_id"), expected.clientMessageId)
        || !isText(binding.value(u"message_type"), expected.messageType)
        || !isText(binding.value(u"file_format"), kFileFormat)
        || !sizesHold(layout, std::numeric_limits<qint64>::max()) || prefix.size() != 8 || !digestShaped(binding)) {
        return std::nullopt;
    }
    return layout;
}

bool decryptInto(const QString& input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                 const JsonObject& binding, const Layout& layout)
{
    const int source = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    const QByteArray target = QFile::encodeName(output);
    const int sink = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (sink < 0) {
        ::close(source);
        return false;
    }
    bool done = false;
    try {
        decryptFrames(source, sink, key, prefix, binding, layout);
        done = true;
    } catch (...) {
        done = false;
    }
    ::close(source);
    if (::close(sink) != 0) {
        done = false;
    }
    if (!done) {
        ::unlink(target.constData());
    }
    return done;
}

SecureBytes openStreamFrame(const JsonObject& binding, const SecureBytes& key, QByteArrayView prefix,
                            const Expectation& expected, QByteArrayView frame, qint64 index)
{
    const Layout layout = declaredLayout(binding);
    if (!commonChecks(binding, key) || !isText(binding.value(u"file_format"), kFileFormat)
        || !isText(binding.value(u"conversation_id"), expected.conversationId)
        || !isText(binding.value(u"client_message_id"), expected.clientMessageId)
        || !isText(binding.value(u"message_type"), expected.messageType)
        || !sizesHold(layout, kMaxStreamPlaintextSize) || index < 0 || index >= layout.chunkCount
        || prefix.size() != 8 || !digestShaped(binding)) {
        throw FormatError(kStreamBinding);
    }
    const qint64 length = layout.expectedLength(index);
    if (frame.size() != length + 20 || qint64(qFromBigEndian<quint32>(frame.data())) != length) {
        throw FormatError(kStreamFrame);
    }
    return Aes256Gcm::open(key, ChatCryptoService::chunkNonce(prefix, index), frame.sliced(4, length),
                           frame.sliced(4 + length, Aes256Gcm::kTagSize), ChatCryptoProtocol::chunkAad(binding, index));
}

bool isLowerHexDigest(const QString& text)
{
    if (text.size() != 64) {
        return false;
    }
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace vesk::chunked_file
