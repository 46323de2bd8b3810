#include "vesk_voice_codec/src/codec_file.h"

#include "vesk_voice_codec/src/codec_error.h"
#include "vesk_voice_codec/src/utf8_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vesk::voice {

namespace {

constexpr int64_t kMaxInputBytes = int64_t{2147483648};

// Removes path only while it still is the file we created.
bool removeIfOurs(const std::string& path, dev_t device, ino_t inode) noexcept
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != device || st.st_ino != inode) {
        return true; // someone else's entry now: leave it alone
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace

CodecFile::CodecFile(std::FILE* stream, std::string path, bool created, dev_t device, ino_t inode) noexcept
    : m_stream(stream)
    , m_path(std::move(path))
    , m_created(created)
    , m_device(device)
    , m_inode(inode)
{
}

CodecFile::CodecFile(CodecFile&& other) noexcept
    : m_stream(std::exchange(other.m_stream, nullptr))
    , m_path(std::move(other.m_path))
    , m_created(std::exchange(other.m_created, false))
    , m_completed(other.m_completed)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
}

CodecFile::~CodecFile()
{
    release();
}

void CodecFile::release() noexcept
{
    if (m_stream != nullptr) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (m_created && !m_completed) {
        removeIfOurs(m_path, m_device, m_inode);
        m_created = false;
    }
}

CodecFile CodecFile::openForReading(const char* utf8Path)
{
    std::string path = checkedPath(utf8Path);
    // O_NONBLOCK keeps a FIFO from hanging the open; only regular files pass.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fail(status::kFileIo);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(status::kFileIo);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fail(status::kFileIo);
    }
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        fail(status::kFileIo);
    }
    CodecFile file(stream, std::move(path), false, st.st_dev, st.st_ino);
    if (::fseeko(stream, 0, SEEK_END) != 0) {
        fail(status::kFileIo);
    }
    const int64_t size = ::ftello(stream);
    if (size < 0 || size > kMaxInputBytes) {
        fail(status::kLimit);
    }
    file.seek(0);
    return file;
}

CodecFile CodecFile::createForWriting(const char* utf8Path)
{
    std::string path = checkedPath(utf8Path);
    // O_EXCL with O_NOFOLLOW: an existing file or any link at the path fails
    // the create, and nothing at the path is touched.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        fail(status::kOutputNotCreated);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Without its identity the new file cannot be told apart from a
        // replacement, so it is not removed.
        ::close(fd);
        fail(status::kFileIo);
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        if (!removeIfOurs(path, st.st_dev, st.st_ino)) {
            throw std::system_error(errno, std::generic_category(), "remove unfinished output");
        }
        fail(status::kFileIo);
    }
    return CodecFile(stream, std::move(path), true, st.st_dev, st.st_ino);
}

size_t CodecFile::read(void* buffer, size_t n)
{
    if (n == 0) {
        return 0;
    }
    return std::fread(buffer, 1, n, m_stream);
}

void CodecFile::readExact(void* buffer, size_t n)
{
    if (read(buffer, n) != n) {
        fail(status::kMalformed);
    }
}

bool CodecFile::atCleanEnd()
{
    const int c = std::fgetc(m_stream);
    return c == EOF && std::feof(m_stream) != 0 && std::ferror(m_stream) == 0;
}

void CodecFile::seek(int64_t offset)
{
    if (offset < 0 || ::fseeko(m_stream, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fail(status::kFileIo);
    }
}

int64_t CodecFile::position()
{
    const off_t at = ::ftello(m_stream);
    if (at < 0) {
        fail(status::kFileIo);
    }
    return at;
}

int64_t CodecFile::sizeOnDisk() const
{
    struct stat st {};
    if (::fstat(::fileno(m_stream), &st) != 0) {
        throw std::system_error(errno, std::generic_category(), "file size");
    }
    return st.st_size;
}

void CodecFile::write(const void* data, size_t n)
{
    if (std::fwrite(data, 1, n, m_stream) != n) {
        fail(status::kFileIo);
    }
}

void CodecFile::complete()
{
    const bool flushed = std::fflush(m_stream) == 0;
    const bool closed = std::fclose(std::exchange(m_stream, nullptr)) == 0;
    if (!flushed || !closed) {
        fail(status::kFileIo);
    }
    m_completed = true;
}

} // namespace vesk::voice
