// Feeds each input to both conversions, as a WAV to encode and as an Ogg
// Opus file to decode, and checks what the library promises about outputs:
// none on failure, a consistent WAV on a decoding success.
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& workFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vesk-voice-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return folder;
}

struct MemoryFile {
    int fd = -1;
    std::string path;

    MemoryFile(const uint8_t* data, size_t size)
    {
        fd = ::memfd_create("vesk-voice-fuzz-input", MFD_CLOEXEC);
        if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))) {
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile() { ::close(fd); }
};

off_t sizeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "voice fuzz: %s\n", what);
        std::abort();
    }
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

void checkDecodedWav(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    check(file != nullptr, "decoded output unreadable");
    uint8_t header[44] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    check(got == sizeof header, "decoded output shorter than its header");
    check(std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0, "not RIFF/WAVE");
    const uint32_t dataBytes = le32(header + 40);
    check(le32(header + 4) == 36 + dataBytes, "RIFF size");
    check(le32(header + 24) == 48000, "rate");
    check(dataBytes > 0 && static_cast<off_t>(44 + uint64_t{dataBytes}) == sizeOf(path), "data size vs file size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile input(data, size);
    const std::string output = workFolder() + "/out";
    ::unlink(output.c_str());

    const int32_t decoded = vesk_voice_decode(input.path.c_str(), output.c_str());
    check(decoded >= 0 && decoded <= 7, "decode status out of range");
    if (decoded == 0) {
        checkDecodedWav(output);
    } else {
        check(sizeOf(output) < 0, "failed decode left an output");
    }
    ::unlink(output.c_str());

    // A slice chosen by the input's last byte, so slicing paths are reached too.
    const int64_t endMs = size > 0 && (data[size - 1] & 1) != 0 ? 40 : -1;
    const int32_t encoded = vesk_voice_encode_slice(input.path.c_str(), output.c_str(), 32000, 0, endMs);
    check(encoded >= 0 && encoded <= 7, "encode status out of range");
    check((encoded == 0) == (sizeOf(output) > 0), "encode output exists exactly on success");
    ::unlink(output.c_str());
    return 0;
}
