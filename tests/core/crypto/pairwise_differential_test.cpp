// The reference and we judge the same damaged inputs the same way: every
// remote device bundle of the fuzz corpus, with and without a fresh pre-key
// required, and every initial message against the corpus's fixed responder,
// where an accepted one must give both sides the same secret.
#include "core/crypto/chat_x3dh.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/crypto_test_support.h"
#include "tests/core/crypto/pairwise_test_support.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Our error text without its type, as the reference words it.
QString bareMessage(const QString& text)
{
    for (const QString& prefix : {QStringLiteral("FormatException: "), QStringLiteral("Bad state: ")}) {
        if (text.startsWith(prefix)) {
            return text.mid(prefix.size());
        }
    }
    return text;
}

TEST(PairwiseDifferential, BundlesAndInitialMessagesGetTheReferencesVerdicts)
{
    FakeClock clock(Instant::fromMicros(1717243200123456 + 86400LL * 1000000));
    SeededRandom random(21);
    const ChatX3dh x3dh(random, clock);
    const JsonObject corpus = test::askCryptoReference(JsonObject{
        {QStringLiteral("op"), QStringLiteral("pairwise_differential")},
        {QStringLiteral("now_micros"), clock.now().micros()},
    });
    const qint64 user = corpus.value(u"user_id").toInt();

    const JsonArray bundles = corpus.value(u"bundles").toArray();
    EXPECT_GE(bundles.size(), 20);
    for (const JsonValue& item : bundles) {
        const JsonObject row = item.toObject();
        const JsonObject device = row.value(u"device").toObject();
        for (const bool fresh : {true, false}) {
            const QString ours = test::thrownText([&] {
                static_cast<void>(ChatRemoteDeviceBundle::verified(device.value(u"account_identity_public_key").toString(),
                                                                   device, user, clock, fresh));
            });
            EXPECT_EQ(bareMessage(ours), row.value(fresh ? u"fresh" : u"stale").toString())
                << qPrintable(row.value(u"name").toString()) << (fresh ? " fresh" : " stale");
        }
    }

    const ChatDeviceKeyMaterial responder = ChatDeviceKeyMaterial::fromJson(corpus.value(u"responder_key_set").toObject());
    const JsonArray initials = corpus.value(u"initials").toArray();
    EXPECT_GE(initials.size(), 20);
    for (const JsonValue& item : initials) {
        const JsonObject row = item.toObject();
        QString secret;
        const QString ours = test::thrownText([&] {
            const ChatX3dhAcceptance acceptance =
                x3dh.accept(ChatX3dhInitialMessage::fromJson(row.value(u"initial").toObject()), responder, user);
            secret = QString::fromLatin1(acceptance.state.rootKey().view().toByteArray().toHex());
        });
        EXPECT_EQ(bareMessage(ours), row.value(u"verdict").toString()) << qPrintable(row.value(u"name").toString());
        EXPECT_EQ(secret, row.value(u"secret_hex").toString()) << qPrintable(row.value(u"name").toString());
    }
}

} // namespace
} // namespace vesk
