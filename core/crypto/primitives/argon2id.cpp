#include "core/crypto/primitives/argon2id.h"

#include "core/util/errors.h"

#include <argon2.h>

#include <limits>

namespace vesk {

namespace {

constexpr qsizetype kMaxInput = std::numeric_limits<quint32>::max();

} // namespace

SecureBytes argon2id(QByteArrayView password, QByteArrayView salt, const Argon2idParameters& parameters)
{
    if (parameters.outputLength < 4 || parameters.outputLength > kMaxInput || password.size() > kMaxInput
        || salt.size() > kMaxInput || parameters.secret.size() > kMaxInput
        || parameters.associatedData.size() > kMaxInput) {
        throw ArgumentError(QStringLiteral("Argon2id input out of range"));
    }
    // libargon2 takes mutable buffers; give it copies that are wiped after.
    SecureBytes ownPassword(password);
    SecureBytes ownSalt(salt);
    SecureBytes ownSecret(parameters.secret);
    SecureBytes ownData(parameters.associatedData);
    SecureBytes output(parameters.outputLength);
    argon2_context context{};
    context.out = output.data();
    context.outlen = quint32(output.size());
    context.pwd = ownPassword.data();
    context.pwdlen = quint32(ownPassword.size());
    context.salt = ownSalt.data();
    context.saltlen = quint32(ownSalt.size());
    context.secret = ownSecret.data();
    context.secretlen = quint32(ownSecret.size());
    context.ad = ownData.data();
    context.adlen = quint32(ownData.size());
    context.t_cost = parameters.iterations;
    context.m_cost = parameters.memoryKiB;
    context.lanes = parameters.parallelism;
    context.threads = parameters.parallelism;
    context.version = ARGON2_VERSION_13;
    context.flags = ARGON2_DEFAULT_FLAGS;
    const int result = argon2_ctx(&context, Argon2_id);
    if (result == ARGON2_MEMORY_ALLOCATION_ERROR) {
        throw StateError(QString::fromLatin1(argon2_error_message(result)));
    }
    if (result != ARGON2_OK) {
        throw ArgumentError(QString::fromLatin1(argon2_error_message(result)));
    }
    return output;
}

} // namespace vesk
