#include "core/util/secure_bytes.h"

#include "core/util/random_source.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(SecureBytes, CopiesAreExplicitAndOwnTheirBytes)
{
    SeededRandom random(5);
    SecureBytes original = SecureBytes::random(random, 32);
    SeededRandom again(5);
    EXPECT_EQ(original.view(), SecureBytes::random(again, 32).view()); // the source decides the bytes
    SecureBytes copy = original.copy();
    ASSERT_EQ(copy.view(), original.view());
    EXPECT_NE(copy.data(), original.data());
    original.wipe();
    EXPECT_TRUE(original.isEmpty());
    EXPECT_EQ(copy.size(), 32);
    SecureBytes moved = std::move(copy);
    EXPECT_TRUE(copy.isEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.size(), 32);
    moved.truncate(4);
    EXPECT_EQ(moved.size(), 4);
}

TEST(SecureBytes, WipeBytesEmptiesTheArrayAndLeavesASharedOnesOtherHolders)
{
    QByteArray own = QByteArray("secret").append('\x01');
    wipeBytes(own);
    EXPECT_TRUE(own.isEmpty());
    QByteArray shared("shared secret");
    const QByteArray other = shared;
    wipeBytes(shared);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(other, QByteArray("shared secret"));
}

TEST(SecureBytes, ConstantTimeEqualsComparesLengthAndBytes)
{
    const struct {
        QByteArray a;
        QByteArray b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {QByteArray(32, '\0'), QByteArray(32, '\0'), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(constantTimeEquals(c.a, c.b), c.equal) << c.a.constData() << " / " << c.b.constData();
    }
}

} // namespace
} // namespace vesk
