#include "core/crypto/chat_legacy_public_jwk.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/primitives/p256.h"
#include "core/crypto/primitives/p256_point_check.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"

#include <QRegularExpression>

namespace vesk::legacy_jwk {

namespace {

QString memberText(const JsonValue& value) { return value.isString() ? value.toString() : QString(); }

QString canonicalCoordinate(const JsonValue& value)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString text = memberText(value).trimmed();
    if (pattern.match(text).hasMatch()) {
        const QByteArray bytes = b64decodeLoose(text);
        if (bytes.size() == 32 && b64(bytes) == text) {
            return text;
        }
    }
    throw FormatError(QStringLiteral("invalid public key coordinate"));
}

} // namespace

QByteArray b64decode(QStringView text) { return b64decodeLoose(text); }

JsonObject asMap(const JsonValue& value)
{
    if (value.isObject()) {
        return value.toObject();
    }
    if (value.isString() && !value.toString().trimmed().isEmpty()) {
        const auto parsed = tryParseJson(value.toString().toUtf8());
        if (parsed && parsed->isObject()) {
            return parsed->toObject();
        }
    }
    return {};
}

JsonObject normalizePublicJwk(const JsonObject& jwk)
{
    if (memberText(jwk.value(u"kty")).trimmed() != u"EC" || memberText(jwk.value(u"crv")).trimmed() != u"P-256") {
        throw FormatError(QStringLiteral("unsupported public key"));
    }
    if (const JsonValue* ext = jwk.find(u"ext"); ext && !(ext->isBool() && ext->toBool())) {
        throw FormatError(QStringLiteral("invalid public key usage"));
    }
    if (const JsonValue* ops = jwk.find(u"key_ops"); ops && !ops->isNull() && !(ops->isArray() && ops->toArray().isEmpty())) {
        throw FormatError(QStringLiteral("invalid public key usage"));
    }
    const QString x = canonicalCoordinate(jwk.value(u"x"));
    const QString y = canonicalCoordinate(jwk.value(u"y"));
    validateP256Point(b64decodeLoose(x), b64decodeLoose(y));
    return JsonObject{{QStringLiteral("crv"), QStringLiteral("P-256")},
                      {QStringLiteral("ext"), true},
                      {QStringLiteral("key_ops"), JsonArray{}},
                      {QStringLiteral("kty"), QStringLiteral("EC")},
                      {QStringLiteral("x"), x},
                      {QStringLiteral("y"), y}};
}

QString publicFingerprint(const JsonObject& jwk)
{
    return QString::fromLatin1(sha256(writeJson(normalizePublicJwk(jwk))).toHex());
}

P256PublicKey publicFromJwk(const JsonObject& jwk)
{
    const JsonObject normal = normalizePublicJwk(jwk);
    return P256PublicKey::fromCoordinates(b64decodeLoose(normal.value(u"x").toString()),
                                          b64decodeLoose(normal.value(u"y").toString()));
}

JsonObject extractPublicJwk(const JsonObject& reference)
{
    const JsonObject inner = asMap(reference.value(u"public_key_jwk"));
    return inner.isEmpty() ? reference : inner;
}

QString keyFingerprint(const JsonObject& reference)
{
    try {
        const QString fingerprint = publicFingerprint(extractPublicJwk(reference));
        const QString stated = memberText(reference.value(u"public_key_fingerprint")).trimmed();
        return !stated.isEmpty() && stated != fingerprint ? QString() : fingerprint;
    } catch (const VeskError&) {
        return {};
    }
}

} // namespace vesk::legacy_jwk
