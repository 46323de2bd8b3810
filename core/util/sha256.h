#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace vesk {

// SHA-256 over data fed in pieces (a file read chunk by chunk); the digest
// equals that of the pieces joined. Throws StateError when OpenSSL fails.
class Sha256 {
public:
    static constexpr qsizetype kDigestSize = 32;

    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(QByteArrayView data);
    // The digest of everything fed since construction or the last finish;
    // the object then starts over, empty.
    [[nodiscard]] QByteArray finish();

private:
    struct Deleter {
        void operator()(EVP_MD_CTX* context) const noexcept;
    };
    std::unique_ptr<EVP_MD_CTX, Deleter> m_context;
};

// The 32-byte SHA-256 digest.
[[nodiscard]] QByteArray sha256(QByteArrayView data);

// The stable key of a text used in cache names and stored keys: 64 lower-case
// hex digits of the SHA-256 of its UTF-8 bytes (lone surrogates as U+FFFD).
[[nodiscard]] QString sha256Hex(QStringView text);

} // namespace vesk
