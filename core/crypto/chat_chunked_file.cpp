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
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace vesk::chunked_file {

namespace {

// Encrypted frames go to the file in batches of about this size, and are
// read back in blocks of about this size.
constexpr qint64 kBatchBytes = 262'144;
constexpr qsizetype kReadBlock = 262'144;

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

// Ciphertext read ahead of its consumer by a thread of its own: blocks in
// file order, read with pread from the start so one descriptor serves both
// passes of a decryption. Each block is read whole, so only the last one
// (at the end of the file) comes out short. The reader is woken only once
// half the ring is free, and the consumer only when it waits: a wake-up
// costs more than a small block takes to read. Nothing secret passes here.
class ReadAhead {
public:
    ReadAhead(int descriptor, qsizetype firstBlock, qsizetype block)
        : m_descriptor(descriptor)
        , m_firstBlock(firstBlock)
        , m_block(block)
        , m_count(std::max<qsizetype>(kMinBuffers, kRingBytes / std::max(firstBlock, block)))
        , m_buffers(size_t(m_count))
        , m_sizes(size_t(m_count))
    {
        for (auto& buffer : m_buffers) {
            buffer.resize(size_t(std::max(firstBlock, block)));
        }
        m_thread = std::thread([this] { run(); });
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    ~ReadAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_readerWake.notify_one();
        m_thread.join();
    }

    // The next block; the one before it goes back to the reader. Empty at
    // the end of the file. StorageIoError when a read failed.
    [[nodiscard]] std::span<const unsigned char> next()
    {
        std::unique_lock lock(m_mutex);
        if (m_taken > m_released) {
            ++m_released;
            if (m_readerWaiting && m_released + m_count - m_produced >= (m_count + 1) / 2) {
                m_readerWaiting = false;
                m_readerWake.notify_one();
            }
        }
        while (m_produced == m_taken && !m_ended && !m_error) {
            m_consumerWaiting = true;
            m_consumerWake.wait(lock);
        }
        m_consumerWaiting = false;
        if (m_produced == m_taken) {
            if (m_error) {
                std::rethrow_exception(m_error);
            }
            return {};
        }
        const size_t slot = size_t(m_taken % m_count);
        ++m_taken;
        return {m_buffers[slot].data(), size_t(m_sizes[slot])};
    }

private:
    static constexpr qsizetype kRingBytes = 524'288;
    static constexpr qsizetype kMinBuffers = 2;

    void run()
    {
        qint64 offset = 0;
        for (qint64 index = 0;; ++index) {
            {
                std::unique_lock lock(m_mutex);
                while (index >= m_released + m_count && !m_stopping) {
                    m_readerWaiting = true;
                    m_readerWake.wait(lock);
                }
                if (m_stopping) {
                    return;
                }
            }
            const size_t slot = size_t(index % m_count);
            const qsizetype want = index == 0 ? m_firstBlock : m_block;
            qsizetype got = 0;
            try {
                got = readAt(m_buffers[slot].data(), want, offset);
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                m_error = std::current_exception();
                m_consumerWake.notify_one();
                return;
            }
            offset += got;
            const std::lock_guard lock(m_mutex);
            m_sizes[slot] = got;
            m_produced = index + 1;
            m_ended = got < want;
            if (m_consumerWaiting) {
                m_consumerWake.notify_one();
            }
            if (m_ended) {
                return;
            }
        }
    }

    qsizetype readAt(unsigned char* buffer, qsizetype size, qint64 offset) const
    {
        qsizetype filled = 0;
        while (filled < size) {
            const ssize_t got = ::pread(m_descriptor, buffer + filled, size_t(size - filled), off_t(offset + filled));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw ioError(QStringLiteral("Cannot read the encrypted attachment"));
            }
            if (got == 0) {
                break;
            }
            filled += got;
        }
        return filled;
    }

    const int m_descriptor;
    const qsizetype m_firstBlock;
    const qsizetype m_block;
    const qsizetype m_count;
    std::vector<std::vector<unsigned char>> m_buffers;
    std::vector<qsizetype> m_sizes;
    std::mutex m_mutex;
    std::condition_variable m_readerWake;
    std::condition_variable m_consumerWake;
    qint64 m_produced = 0;
    qint64 m_taken = 0;
    qint64 m_released = 0;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_readerWaiting = false;
    bool m_consumerWaiting = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// Whole frames per block of about kReadBlock, so no frame spans two blocks.
qsizetype framesPerBlock(qint64 chunkSize)
{
    return qsizetype(std::max<qint64>(1, kReadBlock / (chunkSize + 20)));
}

// Every frame of the file behind `descriptor`, read from its start and
// decrypted into `output`: one chunk of plaintext in a buffer that is wiped
// after each write.
void decryptFramesFrom(int descriptor, int output, const SecureBytes& key, QByteArrayView prefix,
                       const JsonObject& binding, const Layout& layout)
{
    if (layout.chunkSize < 1 || layout.chunkSize > kMaxChunkSize) {
        throw FormatError(QStringLiteral("invalid encrypted attachment length"));
    }
    const qsizetype perBlock = framesPerBlock(layout.chunkSize);
    const qsizetype blockBytes = perBlock * qsizetype(layout.chunkSize + 20);
    const QByteArray magic = ChatCryptoService::fileMagic();
    ReadAhead reader(descriptor, magic.size() + blockBytes, blockBytes);
    std::span<const unsigned char> block = reader.next();
    if (block.size() < size_t(magic.size())
        || !ChatCryptoService::bytesEqual(QByteArrayView(block.data(), magic.size()), magic)) {
        throw FormatError(QStringLiteral("invalid encrypted attachment header"));
    }
    Aes256GcmKeyed cipher(key, false);
    ChunkAad aad(binding, layout.chunkCount);
    ChunkNonce nonce(prefix);
    SecureBytes plain(qsizetype(layout.chunkSize));
    size_t at = size_t(magic.size());
    qint64 total = 0;
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        if (index > 0 && index % perBlock == 0) {
            block = reader.next();
            at = 0;
        }
        if (block.size() - at < 4) {
            throw FormatError(QStringLiteral("truncated encrypted attachment"));
        }
        const qint64 length = qint64(qFromBigEndian<quint32>(block.data() + at));
        if (length != layout.expectedLength(index) || length > layout.chunkSize) {
            throw FormatError(QStringLiteral("invalid encrypted attachment frame"));
        }
        if (block.size() - at - 4 < size_t(length) + Aes256Gcm::kTagSize) {
            throw FormatError(QStringLiteral("truncated encrypted attachment"));
        }
        const unsigned char* frame = block.data() + at + 4;
        cipher.open(nonce.at(index), aad.at(index), frame, qsizetype(length), frame + length, plain.data());
        try {
            writeAll(output, QByteArrayView(plain.data(), qsizetype(length)));
        } catch (...) {
            std::memset(plain.data(), 0, size_t(length));
            throw;
        }
        std::memset(plain.data(), 0, size_t(length));
        total += length;
        at += 4 + size_t(length) + Aes256Gcm::kTagSize;
    }
    if (total != layout.plaintextSize || at != block.size() || !reader.next().empty()) {
        throw FormatError(QStringLiteral("encrypted attachment size mismatch"));
    }
}

// A ring of buffers filled in order by the calling thread and handed to
// every lane, each lane a thread of its own that sees them in order; a
// buffer is filled again only once every lane is done with it. The first
// failure of a lane stops the others and comes back through acquire or
// finish.
class Pipeline {
public:
    using Work = std::function<void(const unsigned char*, qsizetype)>;

    Pipeline(qsizetype capacity, std::vector<Work> lanes)
        : m_lanes(std::move(lanes))
    {
        for (SecureBytes& buffer : m_buffers) {
            buffer = SecureBytes(capacity);
        }
        try {
            for (size_t lane = 0; lane < m_lanes.size(); ++lane) {
                m_threads.emplace_back([this, lane] { run(lane); });
            }
        } catch (...) {
            // No destructor runs for a half-made pipeline: stop what started.
            {
                const std::lock_guard lock(m_mutex);
                m_aborted = true;
            }
            m_changed.notify_all();
            join();
            throw;
        }
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    ~Pipeline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_aborted = true;
        }
        m_changed.notify_all();
        join();
    }

    // The next buffer to fill, once every lane gave it back.
    [[nodiscard]] unsigned char* acquire()
    {
        std::unique_lock lock(m_mutex);
        const size_t slot = size_t(m_published % kBuffers);
        m_changed.wait(lock, [&] { return m_users[slot] == 0 || m_error; });
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_buffers[slot].data();
    }

    // Hands the first `size` bytes of the acquired buffer to every lane.
    void publish(qsizetype size)
    {
        {
            const std::lock_guard lock(m_mutex);
            const size_t slot = size_t(m_published % kBuffers);
            m_sizes[slot] = size;
            m_users[slot] = int(m_lanes.size());
            ++m_published;
        }
        m_changed.notify_all();
    }

    // Waits until every lane has seen every buffer.
    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        join();
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    // Filling, hashing and writing can each hold one.
    static constexpr int kBuffers = 3;

    void run(size_t lane)
    {
        for (qint64 seen = 0;; ++seen) {
            const size_t slot = size_t(seen % kBuffers);
            qsizetype size = 0;
            bool skip = false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return seen < m_published || m_closing || m_aborted; });
                if (m_aborted || seen == m_published) {
                    return;
                }
                size = m_sizes[slot];
                skip = bool(m_error);
            }
            if (!skip) {
                try {
                    m_lanes[lane](m_buffers[slot].data(), size);
                } catch (...) {
                    const std::lock_guard lock(m_mutex);
                    if (!m_error) {
                        m_error = std::current_exception();
                    }
                }
            }
            {
                const std::lock_guard lock(m_mutex);
                --m_users[slot];
            }
            m_changed.notify_all();
        }
    }

    void join()
    {
        for (std::thread& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    std::vector<Work> m_lanes;
    std::array<SecureBytes, kBuffers> m_buffers;
    std::array<qsizetype, kBuffers> m_sizes{};
    std::array<int, kBuffers> m_users{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_published = 0;
    bool m_closing = false;
    bool m_aborted = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_threads;
};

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
    if (layout.chunkSize < 1 || layout.chunkSize > kMaxChunkSize) {
        throw FormatError(QStringLiteral("invalid attachment chunk size"));
    }
    Aes256GcmKeyed cipher(key, true);
    ChunkAad aad(binding, layout.chunkCount);
    ChunkNonce nonce(prefix);
    const QByteArray magic = ChatCryptoService::fileMagic();
    // Frames are sealed where they lie in a batch of whole frames; while
    // this thread reads and seals the next batch, one lane hashes and
    // another writes the batches before it. Room for the magic, the frames
    // and the byte that shows a source that grew. A chunk is plaintext only
    // between its read and its sealing, and is wiped if anything fails in
    // between.
    const qsizetype perBatch = qsizetype(std::max<qint64>(1, kBatchBytes / (layout.chunkSize + 20)));
    Sha256 digest;
    Pipeline pipeline(magic.size() + perBatch * qsizetype(layout.chunkSize + 20) + 1,
                      {[&digest](const unsigned char* bytes, qsizetype size) {
                           digest.update(QByteArrayView(bytes, size));
                       },
                       [output](const unsigned char* bytes, qsizetype size) {
                           writeAll(output, QByteArrayView(bytes, size));
                       }});
    unsigned char* batch = pipeline.acquire();
    std::memcpy(batch, magic.constData(), size_t(magic.size()));
    qsizetype pending = magic.size();
    for (qint64 index = 0; index < layout.chunkCount; ++index) {
        if (index > 0 && index % perBatch == 0) {
            pipeline.publish(pending);
            batch = pipeline.acquire();
            pending = 0;
        }
        const qint64 expected = layout.expectedLength(index);
        const bool last = index + 1 == layout.chunkCount;
        unsigned char* frame = batch + pending;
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
        pending += got + 4 + Aes256Gcm::kTagSize;
    }
    unsigned char extra = 0;
    if (readUpTo(source, &extra, 1) != 0) {
        extra = 0;
        throw FormatError(kChanged);
    }
    pipeline.publish(pending);
    pipeline.finish();
    return digest.finish();
}

void decryptFrames(int input, int output, const SecureBytes& key, QByteArrayView prefix, const JsonObject& binding,
                   const Layout& layout)
{
    decryptFramesFrom(input, output, key, prefix, binding, layout);
}

QByteArray sha256OfDescriptor(int descriptor)
{
    Sha256 digest;
    ReadAhead reader(descriptor, kReadBlock, kReadBlock);
    for (std::span<const unsigned char> block; !(block = reader.next()).empty();) {
        digest.update(QByteArrayView(block.data(), qsizetype(block.size())));
    }
    return digest.finish();
}

QString sha256HexOfFile(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw ioError(QStringLiteral("Cannot open the encrypted attachment"), path);
    }
    QByteArray digest;
    try {
        digest = sha256OfDescriptor(descriptor);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
    return QString::fromLatin1(digest.toHex());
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

bool decryptIntoNew(int input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                    const JsonObject& binding, const Layout& layout)
{
    const QByteArray target = QFile::encodeName(output);
    // The plaintext is written into an unnamed file where there are such,
    // so not even a crash leaves a partial one behind a name.
    int sink = openUnnamed(QFileInfo(output).path());
    const bool unnamed = sink >= 0;
    if (!unnamed) {
        sink = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (sink < 0) {
            return false;
        }
    }
    bool done = false;
    try {
        decryptFramesFrom(input, sink, key, prefix, binding, layout);
        done = true;
    } catch (...) {
        done = false;
    }
    if (done && unnamed) {
        done = nameUnnamed(sink, target);
    }
    if (::close(sink) != 0 && done) {
        done = false;
        ::unlink(target.constData());
    }
    if (!done && !unnamed) {
        ::unlink(target.constData());
    }
    return done;
}

bool decryptInto(const QString& input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                 const JsonObject& binding, const Layout& layout)
{
    const int source = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    const bool done = decryptIntoNew(source, output, key, prefix, binding, layout);
    ::close(source);
    return done;
}

bool digestMatchesBinding(const QByteArray& digest, const JsonObject& binding)
{
    return QString::fromLatin1(digest.toHex()) == binding.value(u"ciphertext_sha256").toString();
}

Verified decryptVerified(const QString& input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                         const JsonObject& binding, const Layout& layout)
{
    const int source = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        throw ioError(QStringLiteral("Cannot open the encrypted attachment"), input);
    }
    QByteArray digest;
    try {
        digest = sha256OfDescriptor(source);
    } catch (...) {
        ::close(source);
        throw;
    }
    // Nothing is decrypted, and no plaintext file made, before the whole
    // file matched its digest; the same descriptor is then read again.
    if (!digestMatchesBinding(digest, binding)) {
        ::close(source);
        return Verified::DigestMismatch;
    }
    const bool written = decryptIntoNew(source, output, key, prefix, binding, layout);
    ::close(source);
    return written ? Verified::Written : Verified::Failed;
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
