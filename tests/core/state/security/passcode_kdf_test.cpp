#include "core/state/security/constant_time_equals.h"
#include "core/state/security/passcode_kdf.h"
#include "core/state/security/secret_bytes.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

QByteArray hexOf(const SecretBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex();
}

TEST(PasscodeKdf, MatchesTheRfc7914Vectors)
{
    struct Vector {
        const char* password;
        const char* salt;
        int iterations;
        const char* key;
    };
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 with 64-byte output.
    const Vector vectors[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.password);
        const PasscodeKdf kdf(v.iterations, 64);
        const SecretBytes key = kdf.derive(SecretBytes::utf8Of(QString::fromLatin1(v.password)), QByteArray(v.salt));
        EXPECT_EQ(hexOf(key), QByteArray(v.key));
    }
}

TEST(PasscodeKdf, MatchesOpensslKdfAtTheStoredParameters)
{
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty()) {
        GTEST_SKIP() << "openssl is not installed";
    }
    SeededRandom random(7);
    for (const QString& passcode : {u"123456"_s, u"000000"_s, u"пароль"_s}) {
        SCOPED_TRACE(passcode.toStdString());
        const QByteArray salt = random.bytes(PasscodeKdf::kSaltBytes);
        QProcess process;
        process.start(openssl, {u"kdf"_s, u"-keylen"_s, u"32"_s, u"-kdfopt"_s, u"digest:SHA256"_s, u"-kdfopt"_s,
                                u"pass:"_s + passcode, u"-kdfopt"_s, u"hexsalt:"_s + QString::fromLatin1(salt.toHex()),
                                u"-kdfopt"_s, u"iter:120000"_s, u"PBKDF2"_s});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray expected = process.readAllStandardOutput().trimmed().replace(':', "").toLower();
        // The stored form: Base64 of the key, derived on a worker from the
        // trimmed entry.
        const QString hash = blockingWait(PasscodeKdf().passcodeHash(u"  "_s + passcode + u" "_s,
                                                                      QString::fromLatin1(salt.toBase64())));
        EXPECT_EQ(QByteArray::fromBase64(hash.toLatin1()).toHex(), expected);
        EXPECT_EQ(hash.size(), 44);
    }
}

TEST(PasscodeKdf, ASaltThatIsNotBase64IsRefused)
{
    EXPECT_THROW(blockingWait(PasscodeKdf(1).passcodeHash(u"123456"_s, u"not base64!"_s)), FormatError);
}

TEST(ConstantTimeEquals, ComparesWholeTexts)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    const Case cases[] = {
        {u"abc", u"abc", true},   {u"", u"", true},          {u"abc", u"abd", false}, {u"abc", u"abcd", false},
        {u"abcd", u"abc", false}, {u"", u"a", false},        {u"ключ", u"ключ", true}, {u"ключ", u"ключи", false},
        // Lengths differ but the shorter one's bytes match the longer's prefix.
        {u"aaaa", u"aaaaaaaa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString() + " / " + QString::fromUtf16(c.b).toStdString());
        EXPECT_EQ(constantTimeEquals(QStringView(c.a), QStringView(c.b)), c.equal);
    }
}

TEST(SecretBytes, Utf8AsTheSystemEncodesText)
{
    for (const QString& text : {u"123456"_s, u"ключ"_s, u"emoji \U0001F600"_s, QString()}) {
        const SecretBytes bytes = SecretBytes::utf8Of(text);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), text.toUtf8());
    }
    const QChar lone[] = {QChar(0xD800), QChar(u'x')};
    const SecretBytes replaced = SecretBytes::utf8Of(QStringView(lone, 2));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(replaced.data()), qsizetype(replaced.size())),
              QByteArray("\xEF\xBF\xBDx"));
    SecretBytes moved = SecretBytes::utf8Of(u"abc");
    const SecretBytes target = std::move(moved);
    EXPECT_EQ(target.size(), 3u);
    EXPECT_EQ(target.toBase64(), u"YWJj"_s);
}

} // namespace
} // namespace vesk
