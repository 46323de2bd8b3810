// One open file of one conversion. An output this wrapper created and that
// was not completed is removed when the wrapper goes away, but only while the
// path still names the very file we created (device and inode).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vesk::voice {

class CodecFile {
public:
    // Input as a regular file, opened for binary reading, size at most 2 GiB.
    [[nodiscard]] static CodecFile openForReading(const char* utf8Path);
    // A new, empty output created exclusively (never through a link), mode 0600.
    [[nodiscard]] static CodecFile createForWriting(const char* utf8Path);

    CodecFile(CodecFile&& other) noexcept;
    CodecFile& operator=(CodecFile&&) = delete;
    CodecFile(const CodecFile&) = delete;
    CodecFile& operator=(const CodecFile&) = delete;
    ~CodecFile();

    // Reads up to n bytes; a read error counts as a short read.
    [[nodiscard]] size_t read(void* buffer, size_t n);
    // Reads exactly n bytes, else Error 4.
    void readExact(void* buffer, size_t n);
    // True when the next read reports end of file and no read error.
    [[nodiscard]] bool atCleanEnd();
    // Absolute seek; failure -> Error 1.
    void seek(int64_t offset);
    // Current position; failure -> Error 1.
    [[nodiscard]] int64_t position();
    // The file system's size of the open file; failure throws std::system_error.
    [[nodiscard]] int64_t sizeOnDisk() const;
    // One write call; fewer bytes written -> Error 1.
    void write(const void* data, size_t n);
    // Flush and close (either failure -> Error 1), then keep the file.
    void complete();

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

private:
    CodecFile(std::FILE* stream, std::string path, bool created, dev_t device, ino_t inode) noexcept;
    void release() noexcept;

    std::FILE* m_stream = nullptr;
    std::string m_path;
    bool m_created = false;
    bool m_completed = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace vesk::voice
