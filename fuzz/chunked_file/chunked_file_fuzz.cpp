// A downloaded attachment and its binding come from the sender: whole-file
// decryption takes any bytes, never crashes, and leaves a plaintext file
// only when it is the declared size and the digest matched. Input: one flag byte (1: put the
// bytes' real digest into the binding, so the frames are reached), the
// binding's JSON up to the first line feed, then the file.
#include "core/crypto/chat_chunked_file.h"
#include "core/json/json_parser.h"
#include "core/util/sha256.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFolder()
{
    static const QString folder = [] {
        QByteArray pattern("/tmp/vesk-fuzz-chunked-XXXXXX");
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) {
            std::abort();
        }
        return QString::fromLocal8Bit(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    if (size < 1) {
        return 0;
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool realDigest = (bytes[0] & 1) != 0;
    // The binding's JSON sits between the flag byte and the first line feed.
    const qsizetype end = bytes.indexOf('\n');
    if (end < 1) {
        return 0;
    }
    const QByteArrayView file = bytes.sliced(end + 1);
    const std::optional<JsonValue> parsed = tryParseJson(bytes.sliced(1, end - 1));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    JsonObject binding = parsed->toObject();
    if (realDigest) {
        binding.insert(QStringLiteral("ciphertext_sha256"), QString::fromLatin1(sha256(file).toHex()));
    }
    const SecureBytes key(QByteArray(32, '\x42'));
    const QByteArray prefix("prefix08");
    const std::optional<chunked_file::Layout> layout = chunked_file::checkedFileLayout(
        binding, key, prefix, {QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("file")});
    if (!layout) {
        return 0;
    }
    const QString input = scratchFolder() + QStringLiteral("/input.e2ee4");
    const QString output = scratchFolder() + QStringLiteral("/output.bin");
    QFile::remove(input);
    QFile::remove(output);
    {
        QFile written(input);
        if (!written.open(QIODevice::WriteOnly) || written.write(file.data(), file.size()) != file.size()) {
            std::abort();
        }
    }
    const bool digestMatches = chunked_file::sha256HexOfFile(input) == binding.value(u"ciphertext_sha256").toString();
    bool twoPasses = false;
    if (digestMatches) {
        twoPasses = chunked_file::decryptInto(input, output, key, prefix, binding, *layout);
        if (!twoPasses && QFileInfo::exists(output)) {
            std::fprintf(stderr, "chunked fuzz: a partial plaintext survived\n");
            std::abort();
        }
        if (twoPasses && QFileInfo(output).size() != layout->plaintextSize) {
            std::fprintf(stderr, "chunked fuzz: a plaintext of another size than declared\n");
            std::abort();
        }
        QFile::remove(output);
    }
    // The one-pass form answers as the digest and then the frames do.
    const chunked_file::Verified verified = chunked_file::decryptVerified(input, output, key, prefix, binding, *layout);
    const chunked_file::Verified expected = !digestMatches ? chunked_file::Verified::DigestMismatch
        : twoPasses                                        ? chunked_file::Verified::Written
                                                           : chunked_file::Verified::Failed;
    if (verified != expected) {
        std::fprintf(stderr, "chunked fuzz: one pass and two passes disagree\n");
        std::abort();
    }
    if ((verified == chunked_file::Verified::Written) != QFileInfo::exists(output)) {
        std::fprintf(stderr, "chunked fuzz: a plaintext named without a matching digest, or missing\n");
        std::abort();
    }
    QFile::remove(input);
    QFile::remove(output);
    return 0;
}
