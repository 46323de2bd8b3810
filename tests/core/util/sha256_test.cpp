#include "core/util/sha256.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(Sha256Hex, DigestsTheUtf8BytesInLowerCaseHex)
{
    struct Case {
        QStringView text;
        const char* hex; // Python hashlib over the UTF-8 bytes
    };
    const char16_t lone[] = {char16_t(0xD800)};
    const Case cases[] = {
        {u"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {u"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // ж is the two bytes D0 B6, not its UTF-16 unit.
        {u"\u0436", "dd591284d827e17f0f15706e4e430548c62b4f93d2847e0fcc7972b4aed83551"},
        {u"\u043F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440",
         "527c01ee137e87eaba739dc590ea562e9114057d3f7aba84ff429ba8ccf3b6ad"},
        // A lone surrogate is encoded as U+FFFD (EF BF BD).
        {QStringView(lone, 1), "83d544ccc223c057d2bf80d3f2a32982c32c3c0db8e2674820da5064783fb097"},
    };
    for (const Case& c : cases) {
        const QString hex = sha256Hex(c.text);
        EXPECT_EQ(hex, QLatin1String(c.hex));
        EXPECT_EQ(hex.size(), 64);
        EXPECT_EQ(hex, hex.toLower());
    }
}

TEST(Sha256, DigestsBytes)
{
    const QByteArray digest = sha256(QByteArrayView("abc"));
    EXPECT_EQ(digest.size(), 32);
    EXPECT_EQ(digest.toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256(QByteArrayView()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

} // namespace
} // namespace vesk
