#include "plugins/secure_store/row_cipher.h"
#include "plugins/secure_store/stored_text.h"

#include <QList>

#include <gtest/gtest.h>

namespace vesk::secure_store {
namespace {

TEST(StoredText, RoundTripsEveryTextExactly)
{
    static const char kWithNul[] = "emoji \xF0\x9F\x98\x80 and \x00 nul";
    const QList<QString> texts{
        QString(),
        QStringLiteral("tolvane_token"),
        QStringLiteral("Привет, мир"),
        QString::fromUtf8(kWithNul, sizeof kWithNul - 1),
        QString(QChar(0xD800)),
        QString(QChar(0xDFFF)) + QStringLiteral("tail"),
        QStringLiteral("a") + QChar(0xDBFF),
        QString(300'000, QChar(u'x')),
    };
    for (const QString& text : texts) {
        EXPECT_EQ(decodeStoredText(encodeStoredText(text)), text) << text.size();
        EXPECT_EQ(decodeStoredText(encodeSecretText(text).view()), text) << text.size();
    }
}

TEST(StoredText, LoneSurrogatesDoNotCollide)
{
    const QString a = QString(QChar(0xD800)) + QStringLiteral("k");
    const QString b = QString(QChar(0xDBFF)) + QStringLiteral("k");
    const QString replaced = QString(QChar(0xFFFD)) + QStringLiteral("k");
    EXPECT_NE(encodeStoredText(a), encodeStoredText(b));
    EXPECT_NE(encodeStoredText(a), encodeStoredText(replaced));
    // Well-formed text is stored as UTF-8.
    EXPECT_EQ(encodeStoredText(QStringLiteral("ключ")), QByteArray("u") + QStringLiteral("ключ").toUtf8());
}

TEST(StoredText, RefusesWhatItCannotHaveWritten)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("x"), QByteArray("uab\xff"), QByteArray("wabc")}) {
        EXPECT_FALSE(decodeStoredText(bytes).has_value()) << bytes.toHex().toStdString();
    }
}

class RowCipherTest : public ::testing::Test {
protected:
    SecureBytes m_key = SecureBytes::random(RowCipher::kKeySize);
    RowCipher m_cipher{m_key};
};

TEST_F(RowCipherTest, SealsWithAFreshNonceAndOpensUnderTheSameData)
{
    ASSERT_TRUE(m_cipher.isValid());
    for (const QByteArray& plaintext : {QByteArray(), QByteArray("value"), QByteArray(400'000, 'v')}) {
        const std::optional<SealedRow> first = m_cipher.seal(plaintext, "key");
        const std::optional<SealedRow> second = m_cipher.seal(plaintext, "key");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->nonce.size(), RowCipher::kNonceSize);
        EXPECT_EQ(first->sealed.size(), plaintext.size() + RowCipher::kTagSize);
        EXPECT_NE(first->nonce, second->nonce);
        const std::optional<SecureBytes> opened = m_cipher.open(*first, "key");
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->view(), plaintext);
    }
}

TEST_F(RowCipherTest, AnyChangeFailsToOpen)
{
    const std::optional<SealedRow> row = m_cipher.seal("secret value", "entry:1");
    ASSERT_TRUE(row);
    EXPECT_FALSE(m_cipher.open(*row, "entry:2"));
    EXPECT_FALSE(m_cipher.open(*row, ""));
    for (qsizetype i = 0; i < row->sealed.size(); ++i) {
        SealedRow flipped = *row;
        flipped.sealed[i] = char(flipped.sealed[i] ^ 0x01);
        EXPECT_FALSE(m_cipher.open(flipped, "entry:1")) << i;
    }
    SealedRow otherNonce = *row;
    otherNonce.nonce[0] = char(otherNonce.nonce[0] ^ 0x80);
    EXPECT_FALSE(m_cipher.open(otherNonce, "entry:1"));
    SealedRow cut = *row;
    cut.sealed.chop(1);
    EXPECT_FALSE(m_cipher.open(cut, "entry:1"));
    EXPECT_FALSE(m_cipher.open(SealedRow{row->nonce, QByteArray(3, 'x')}, "entry:1"));
    RowCipher otherKey(SecureBytes::random(RowCipher::kKeySize));
    EXPECT_FALSE(otherKey.open(*row, "entry:1"));
}

TEST(RowCipher, AKeyOfAnotherSizeIsInvalid)
{
    RowCipher shortKey(SecureBytes::random(16));
    EXPECT_FALSE(shortKey.isValid());
    EXPECT_FALSE(shortKey.seal("x", "k"));
}

} // namespace
} // namespace vesk::secure_store
