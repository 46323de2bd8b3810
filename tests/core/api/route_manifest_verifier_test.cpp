#include "core/api/manifest/base64url.h"
#include "core/api/manifest/vesk_route_manifest_verifier.h"
#include "core/api/routes/verified_route_manifest.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "tests/core/api/envelope_signer.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

using test::EnvelopeSigner;

constexpr qint64 kNow = 1'800'000'000;

FakeClock& clock()
{
    static FakeClock instance(Instant::fromSeconds(kNow));
    return instance;
}

const VeskRouteManifestVerifier& verifier()
{
    static const VeskRouteManifestVerifier instance = *VeskRouteManifestVerifier::fromEnvironment(clock());
    return instance;
}

QString refusal(const JsonObject& envelope, qint64 floor = 0)
{
    try {
        (void)verifier().verify(envelope, floor);
        return QStringLiteral("accepted");
    } catch (const FormatError& error) {
        return error.message();
    }
}

JsonObject withField(JsonObject envelope, const char16_t* key, const QString& value)
{
    envelope.insert(QString::fromUtf16(key), value);
    return envelope;
}

QByteArray payload(qint64 sequence = 5, qint64 issued = kNow - 10, qint64 expires = kNow + 3600, int routes = 1)
{
    return EnvelopeSigner::manifestPayload(sequence, issued, expires, routes);
}

struct EnvelopeCase {
    const char* name;
    std::function<JsonObject()> make;
    qint64 floor;
    const char* expected;
};

class RouteManifestVerifierTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(RouteManifestVerifierTest, AcceptsOrRefusesAsSigned)
{
    EXPECT_EQ(refusal(GetParam().make(), GetParam().floor), QString::fromLatin1(GetParam().expected));
}

QByteArray replaceInPayload(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(from, to);
}

JsonObject lastCharFlipped(JsonObject envelope, const char16_t* key)
{
    // A signature's last character carries 4 spare bits: set one.
    QString text = envelope.value(QStringView(key)).toString();
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    const qsizetype index = alphabet.indexOf(text.back());
    text.back() = alphabet.at(index | 1);
    envelope.insert(QString::fromUtf16(key), text);
    return envelope;
}

const EnvelopeCase kCases[] = {
    {"valid", [] { return EnvelopeSigner::envelope(payload()); }, 0, "accepted"},
    {"payload with blanks", [] { auto e = EnvelopeSigner::envelope(payload()); return withField(e, u"payload", QStringLiteral("  ") + e.value(u"payload").toString() + QStringLiteral(" ")); }, 0, "accepted"},
    {"padded payload", [] { auto e = EnvelopeSigner::envelope(payload()); return withField(e, u"payload", e.value(u"payload").toString() + QStringLiteral("==")); }, 0, "Non-canonical base64url"},
    {"empty payload", [] { return withField(EnvelopeSigner::envelope(payload()), u"payload", QString()); }, 0, "Non-canonical base64url"},
    {"plus alphabet", [] {
         const QByteArray bytes = QByteArray::fromHex("fbff") + payload();
         auto e = EnvelopeSigner::envelope(bytes);
         return withField(e, u"payload", e.value(u"payload").toString().replace(u'-', u'+'));
     }, 0, "Invalid base64url"},
    {"slash alphabet", [] {
         const QByteArray bytes = QByteArray::fromHex("ffff") + payload();
         auto e = EnvelopeSigner::envelope(bytes);
         return withField(e, u"payload", e.value(u"payload").toString().replace(u'_', u'/'));
     }, 0, "Invalid base64url"},
    {"spare bit set", [] { return lastCharFlipped(EnvelopeSigner::envelope(payload()), u"signature"); }, 0, "Invalid base64url"},
    {"63-byte signature", [] { auto e = EnvelopeSigner::envelope(payload()); return withField(e, u"signature", b64(decodeB64(e.value(u"signature").toString(), 64).left(63))); }, 0, "Invalid route signature"},
    {"65-byte signature", [] { auto e = EnvelopeSigner::envelope(payload()); return withField(e, u"signature", b64(decodeB64(e.value(u"signature").toString(), 64) + 'x')); }, 0, "Invalid base64url"},
    {"unknown key id", [] { return withField(withField(EnvelopeSigner::envelope(payload()), u"key_id", QStringLiteral("0000000000000000")), u"payload", QStringLiteral("===")); }, 0, "Untrusted route key"},
    {"other key", [] { return EnvelopeSigner::envelope(payload(), EnvelopeSigner::pinnedKeyId(), QStringLiteral("route_manifest_other_key.pem")); }, 0, "Invalid route signature"},
    {"wrong algorithm", [] { return withField(EnvelopeSigner::envelope(payload()), u"algorithm", QStringLiteral("ed25519")); }, 0, "Unsupported route signature"},
    {"not UTF-8", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(), "route-0", "route-\xff")); }, 0, "Invalid route payload"},
    {"not an object", [] { return EnvelopeSigner::envelope("[1,2]"); }, 0, "Invalid route payload"},
    {"version 2", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(), "\"version\":1", "\"version\":2")); }, 0, "Wrong route manifest context"},
    {"version 1.0", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(), "\"version\":1", "\"version\":1.0")); }, 0, "accepted"},
    {"sequence 5.0", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(), "\"sequence\":5", "\"sequence\":5.0")); }, 0, "Invalid route manifest counters"},
    {"sequence equals floor", [] { return EnvelopeSigner::envelope(payload(5)); }, 5, "accepted"},
    {"sequence below floor", [] { return EnvelopeSigner::envelope(payload(5)); }, 6, "Invalid route manifest counters"},
    {"issued +299 s", [] { return EnvelopeSigner::envelope(payload(5, kNow + 299, kNow + 3600)); }, 0, "accepted"},
    {"issued +301 s", [] { return EnvelopeSigner::envelope(payload(5, kNow + 301, kNow + 3600)); }, 0, "Expired or invalid route manifest"},
    {"lifetime 300 s", [] { return EnvelopeSigner::envelope(payload(5, kNow - 100, kNow + 200)); }, 0, "accepted"},
    {"lifetime 299 s", [] { return EnvelopeSigner::envelope(payload(5, kNow - 99, kNow + 200)); }, 0, "Expired or invalid route manifest"},
    {"lifetime 7 days", [] { return EnvelopeSigner::envelope(payload(5, kNow - 100, kNow - 100 + 604800)); }, 0, "accepted"},
    {"lifetime 7 days + 1 s", [] { return EnvelopeSigner::envelope(payload(5, kNow - 100, kNow - 99 + 604800)); }, 0, "Expired or invalid route manifest"},
    {"expired", [] { return EnvelopeSigner::envelope(payload(5, kNow - 1000, kNow)); }, 0, "Expired or invalid route manifest"},
    {"extreme counters", [] { return EnvelopeSigner::envelope(payload(5, -9223372036854775807LL, 9223372036854775807LL)); }, 0, "Expired or invalid route manifest"},
    {"16 routes", [] { return EnvelopeSigner::envelope(payload(5, kNow - 10, kNow + 3600, 16)); }, 0, "accepted"},
    {"17 routes", [] { return EnvelopeSigner::envelope(payload(5, kNow - 10, kNow + 3600, 17)); }, 0, "Invalid route count"},
    {"duplicate id by case", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(5, kNow - 10, kNow + 3600, 2), "route-1", "ROUTE-0")); }, 0, "Duplicate route id"},
    {"bad route entry", [] { return EnvelopeSigner::envelope(replaceInPayload(payload(), "api2.vesk.test/api", "api2.vesk.test/v2")); }, 0, "Invalid API route"},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, RouteManifestVerifierTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EnvelopeCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(RouteManifestVerifier, SortsRoutesByPriorityThenId)
{
    const VerifiedRouteManifest manifest = verifier().verify(EnvelopeSigner::envelope(payload(7, kNow, kNow + 3600, 3)), 0);
    EXPECT_EQ(manifest.sequence, 7);
    ASSERT_EQ(manifest.routes.size(), 3);
    EXPECT_EQ(manifest.routes[0].id(), QStringLiteral("route-0"));
    EXPECT_LE(manifest.routes[0].priority(), manifest.routes[1].priority());
}

TEST(RouteManifestVerifier, PinnedKeySettingsAreReadStrictly)
{
    const QString key = QStringLiteral("IYUA3MPcwWNEer-RVEW8VdnGUTBYqWDRFkjoCDAysEo");
    EXPECT_TRUE(VeskRouteManifestVerifier::fromSettings(QStringLiteral(" ,a:") + key, QString(), clock()));
    EXPECT_FALSE(VeskRouteManifestVerifier::fromSettings(QStringLiteral(":") + key, QString(), clock()));
    EXPECT_FALSE(VeskRouteManifestVerifier::fromSettings(QStringLiteral("a:"), QString(), clock()));
    EXPECT_FALSE(VeskRouteManifestVerifier::fromSettings(QStringLiteral("a:") + key + u'=', QString(), clock()));
    EXPECT_FALSE(VeskRouteManifestVerifier::fromSettings(QString(), QString(), clock()));
    const auto single = VeskRouteManifestVerifier::fromSettings(QString(), key, clock());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->keyIds(), QStringList{QStringLiteral("*")});
    // The "*" key serves any key id.
    EXPECT_NO_THROW((void)single->verify(EnvelopeSigner::envelope(payload(), QStringLiteral("whatever")), 0));
}

TEST(Base64Url, DecodesOnlyTheCanonicalForm)
{
    EXPECT_EQ(decodeB64(u"AQID", 3), QByteArray::fromHex("010203"));
    EXPECT_EQ(b64(QByteArray::fromHex("fbff")), QStringLiteral("-_8"));
    EXPECT_THROW((void)decodeB64(u"AQID", 2), FormatError);
    EXPECT_THROW((void)decodeB64(u"A", 10), FormatError);
    EXPECT_THROW((void)decodeB64(u"A*BC", 10), FormatError);
    EXPECT_THROW((void)decodeB64(u"AR", 10), FormatError); // spare bits set
    EXPECT_EQ(decodeB64(u"AQ", 10), QByteArray::fromHex("01"));
}

} // namespace
} // namespace vesk
