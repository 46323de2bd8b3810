#include "core/crypto/chat_chunked_file.h"

#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/storage/storage_io_error.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The associated data of every chunk differs only in its index: it is made
// once and the index spliced in. A quote inside a canonical JSON string is
// escaped, so the marker can only be the key itself; the splice is checked
// against the full form and given up if it ever differs.
class ChunkAad {
public:
    ChunkAad(const JsonObject& binding, qint64 chunkCount)
        : m_binding(binding)
    {
        static const QByteArray marker = QByteArrayLiteral("\"chunk_index\":0");
        const QByteArray zero = ChatCryptoProtocol::chunkAad(binding, 0);
        const qsizetype found = zero.indexOf(marker);
        if (found < 0 || zero.indexOf(marker, found + 1) >= 0) {
            return;
        }
        m_head = zero.first(found + marker.size() - 1);
        m_tail = zero.sliced(found + marker.size());
        m_spliced = true;
        for (const qint64 index : {qint64(1), chunkCount - 1}) {
            if (index > 0 && at(index) != ChatCryptoProtocol::chunkAad(binding, index)) {
                m_spliced = false;
            }
        }
    }

    [[nodiscard]] QByteArrayView at(qint64 index)
    {
        if (!m_spliced) {
            m_current = ChatCryptoProtocol::chunkAad(m_binding, index);
            return m_current;
        }
        m_current.resize(0);
        m_current.append(m_head).append(QByteArray::number(index)).append(m_tail);
        return m_current;
    }

private:
    const JsonObject& m_binding;
    QByteArray m_head;
    QByteArray m_tail;
    QByteArray m_current;
    bool m_spliced = false;
};

// The 12-byte nonce of a chunk, written into a reused buffer.
class ChunkNonce {
public:
    explicit ChunkNonce(QByteArrayView prefix)
        : m_bytes(ChatCryptoService::chunkNonce(prefix, 0))
    {
    }

    [[nodiscard]] QByteArrayView at(qint64 index)
    {
        if (index < 0 || index > qint64(std::numeric_limits<quint32>::max())) {
            throw FormatError(QStringLiteral("invalid encrypted attachment nonce"));
        }
        qToBigEndian(quint32(index), m_bytes.data() + m_bytes.size() - 4);
        return m_bytes;
    }

private:
    QByteArray m_bytes;
};

// Frames read out of large blocks of the encrypted file, each block fed to
// the digest (when given) as it arrives: one pass sees every byte once.
class FrameReader {
public:
    FrameReader(int descriptor, qint64 chunkSize, Sha256* digest)
        : m_descriptor(descriptor)
        , m_digest(digest)
        , m_buffer(qsizetype(std::max<qint64>(kReadBlock, chunkSize + 20) + kReadBlock))
    {
    }

    // The next `n` bytes; FormatError "truncated encrypted attachment" when
    // the file ends first.
    [[nodiscard]] const unsigned char* take(qsizetype n)
    {
        if (m_end - m_start < n) {
            fill(n);
        }
        const unsigned char* bytes = m_buffer.data() + m_start;
        m_start += n;
        m_consumed += n;
        return bytes;
    }

    // Reads to the end, hashing; the bytes after what was taken.
    qint64 drain()
    {
        qint64 left = m_end - m_start;
        m_start = m_end = 0;
        for (qsizetype got = 0; (got = readBlock(0)) > 0;) {
            left += got;
        }
        return left;
    }

    [[nodiscard]] qint64 consumed() const { return m_consumed; }

private:
    static constexpr qsizetype kReadBlock = 1'048'576;

    void fill(qsizetype n)
    {
        if (m_start > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, size_t(m_end - m_start));
            m_end -= m_start;
            m_start = 0;
        }
        while (m_end < n) {
            const qsizetype got = readBlock(m_end);
            if (got == 0) {
                throw FormatError(QStringLiteral("truncated encrypted attachment"));
            }
            m_end += got;
        }
    }

    qsizetype readBlock(qsizetype at)
    {
        const qsizetype room = std::min<qsizetype>(kReadBlock, m_buffer.size() - at);
        for (;;) {
            const ssize_t got = ::read(m_descriptor, m_buffer.data() + at, size_t(room));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw ioError(QStringLiteral("Cannot read the encrypted attachment"));
            }
            if (m_digest != nullptr) {
                m_digest->update(QByteArrayView(m_buffer.data() + at, got));
            }
            return qsizetype(got);
        }
    }

    int m_descriptor;
    Sha256* m_digest;
    // Ciphertext only: nothing secret passes through it.
    std::vector<unsigned char> m_buffer;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qint64 m_consumed = 0;
};

// Every frame of `reader` decrypted into `output`, one chunk of plaintext in
// a buffer that is wiped after each write.
void decryptFramesFrom(FrameReader& reader, int output, const SecureBytes& key, QByteArrayView prefix,
                       const JsonObject& binding, const Layout& layout)
{
    if (!ChatCryptoService::bytesEqual(
            QByteArrayView(reinterpret_cast<const char*>(reader.take(8)), 8), ChatCryptoService::fileMagic())) {
        throw FormatError(QStringLiteral("invalid encrypted attachment header"));
    }
    Aes256GcmKeyed cipher(key, false);
    ChunkAad aad(binding, layout.chunkCount);
    ChunkNonce nonce(prefix);
    SecureBytes plain(qsizetype(layout.chunkSize));
    qint64 total = 0;
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        const qint64 length = qint64(qFromBigEndian<quint32>(reader.take(4)));
        if (length != layout.expectedLength(index) || length > layout.chunkSize) {
            throw FormatError(QStringLiteral("invalid encrypted attachment frame"));
        }
        const unsigned char* frame = reader.take(qsizetype(length) + Aes256Gcm::kTagSize);
        cipher.open(nonce.at(index), aad.at(index), frame, qsizetype(length), frame + length, plain.data());
        try {
            writeAll(output, QByteArrayView(plain.data(), qsizetype(length)));
        } catch (...) {
            std::memset(plain.data(), 0, size_t(length));
            throw;
        }
        std::memset(plain.data(), 0, size_t(length));
        total += length;
    }
    if (total != layout.plaintextSize || reader.drain() != 0) {
        throw FormatError(QStringLiteral("encrypted attachment size mismatch"));
    }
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
    Aes256GcmKeyed cipher(key, true);
    ChunkAad aad(binding, layout.chunkCount);
    ChunkNonce nonce(prefix);
    const QByteArray magic = ChatCryptoService::fileMagic();
    // Frames are sealed where they lie in the batch that goes to the file
    // once a mebibyte is due: room for a full batch, one frame and the byte
    // that shows a source that grew. A chunk is plaintext only between its
    // read and its sealing, and is wiped if anything fails in between.
    SecureBytes batch(qsizetype(kFlushBytes + layout.chunkSize + 21));
    std::memcpy(batch.data(), magic.constData(), size_t(magic.size()));
    digest.update(magic);
    qsizetype pending = magic.size();
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        const qint64 expected = layout.expectedLength(index);
        const bool last = index + 1 == layout.chunkCount;
        unsigned char* frame = batch.data() + pending;
        unsigned char* chunk = frame + 4;
        qsizetype got = 0;
        try {
            got = readUpTo(source, chunk, qsizetype(layout.chunkSize) + (last ? 1 : 0));
            if (afterRead) {
                afterRead(index);
            }
            if (got != expected) {
                throw FormatError(kChanged);
            }
            cipher.seal(nonce.at(index), aad.at(index), chunk, got, chunk + got);
        } catch (...) {
            std::memset(chunk, 0, size_t(layout.chunkSize) + 1);
            throw;
        }
        qToBigEndian(quint32(got), frame);
        const qsizetype frameSize = got + 4 + Aes256Gcm::kTagSize;
        digest.update(QByteArrayView(frame, frameSize));
        pending += frameSize;
        if (pending >= kFlushBytes) {
            writeAll(output, QByteArrayView(batch.data(), pending));
            pending = 0;
        }
    }
    unsigned char extra = 0;
    if (readUpTo(source, &extra, 1) != 0) {
        extra = 0;
        throw FormatError(kChanged);
    }
    writeAll(output, QByteArrayView(batch.data(), pending));
    return digest.finish();
}

void decryptFrames(int input, int output, const SecureBytes& key, QByteArrayView prefix, const JsonObject& binding,
                   const Layout& layout)
{
    FrameReader reader(input, layout.chunkSize, nullptr);
    decryptFramesFrom(reader, output, key, prefix, binding, layout);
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

namespace {

// An unnamed 0600 file in `folder`, or -1 where the file system has none.
int openUnnamed(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Gives the unnamed file its name; never over an existing one.
bool nameUnnamed(int descriptor, const QByteArray& target)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

Verified decryptVerified(const QString& input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                         const JsonObject& binding, const Layout& layout)
{
    const QString expected = binding.value(u"ciphertext_sha256").toString();
    const int sink = openUnnamed(QFileInfo(output).path());
    if (sink < 0) {
        // Two passes where unnamed files are missing: the digest first.
        if (sha256HexOfFile(input) != expected) {
            return Verified::DigestMismatch;
        }
        return decryptInto(input, output, key, prefix, binding, layout) ? Verified::Written : Verified::Failed;
    }
    const int source = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        ::close(sink);
        throw ioError(QStringLiteral("Cannot open the encrypted attachment"), input);
    }
    Sha256 digest;
    FrameReader reader(source, layout.chunkSize, &digest);
    bool decrypted = false;
    try {
        decryptFramesFrom(reader, sink, key, prefix, binding, layout);
        decrypted = true;
    } catch (...) {
        // A failed frame or write fails the output; the digest still reads
        // to the end, so a read error reaches the caller as when hashing.
        try {
            reader.drain();
        } catch (...) {
            ::close(source);
            ::close(sink);
            throw;
        }
    }
    ::close(source);
    const bool matches = QString::fromLatin1(digest.finish().toHex()) == expected;
    // The plaintext gets its name only once every byte it came from matched
    // the digest; otherwise the unnamed file goes with its descriptor.
    const bool named = matches && decrypted && nameUnnamed(sink, QFile::encodeName(output));
    if (::close(sink) != 0 && named) {
        ::unlink(QFile::encodeName(output).constData());
        return Verified::Failed;
    }
    if (!matches) {
        return Verified::DigestMismatch;
    }
    return named ? Verified::Written : Verified::Failed;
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
