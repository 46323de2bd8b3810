#include "core/state/people/structured_mention.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

JsonValue json(const char* text)
{
    return parseJson(QByteArray(text));
}

struct MatchCase {
    const char16_t* text;
    qint64 start;
    qint64 end;
    bool matches;
};

class StructuredMentionMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(StructuredMentionMatching, FollowsTheHandleAndItsNeighbours)
{
    const MatchCase& c = GetParam();
    MentionTarget::Fields f;
    f.entityId = QStringLiteral("1");
    f.handle = QStringLiteral("alice");
    const StructuredMentionReference reference(MentionTarget(f), c.start, c.end);
    EXPECT_EQ(reference.matchesText(QString::fromUtf16(c.text)), c.matches) << QString::fromUtf16(c.text).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ranges, StructuredMentionMatching,
                         ::testing::Values(MatchCase{u"@alice", 0, 6, true}, MatchCase{u"hi @Alice!", 3, 9, true},
                                           MatchCase{u"x@alice", 1, 7, false}, MatchCase{u"@alice_", 0, 6, false},
                                           MatchCase{u"@alice.", 0, 6, false}, MatchCase{u"-@alice-", 1, 7, true},
                                           MatchCase{u"@alicf", 0, 6, false}, MatchCase{u"@alice", 0, 7, false},
                                           MatchCase{u"@alice", -1, 6, false}, MatchCase{u"@alice", 6, 6, false},
                                           MatchCase{u"@alice", 0, 1'000'000, false}));

TEST(StructuredMentionPayload, ReadsAliasesTrimsAndStripsEveryAt)
{
    const auto mentions = structuredMentionsFromPayload(
        json(R"([{"type":" VESK ","id":42,"username":" @@news ","name":"Новости","start":4.9,"end":9}])"),
        u"see @news");
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_EQ(mentions[0].target().entityType(), MentionEntityType::Vesk);
    EXPECT_EQ(mentions[0].target().entityId(), QStringLiteral("42"));
    EXPECT_EQ(mentions[0].target().handle(), QStringLiteral("news"));
    EXPECT_EQ(mentions[0].start(), 4);
    EXPECT_EQ(mentions[0].end(), 9);

    const auto slug = structuredMentionsFromPayload(json(R"([{"entity_id":"3","slug":"@club","start":0,"end":5}])"),
                                                    u"@club");
    ASSERT_EQ(slug.size(), 1u);
    EXPECT_EQ(slug[0].target().entityType(), MentionEntityType::User);
}

TEST(StructuredMentionPayload, DropsWhatDoesNotMatchRepeatsAndTheTailPastSixtyFour)
{
    QByteArray payload = "[\"junk\",";
    // Entries of any kind count: the junk above and 62 repeats fill the 64.
    for (int i = 0; i < 62; ++i) {
        payload += R"({"entity_id":"9","handle":"bob","start":10,"end":14},)";
    }
    payload += R"({"entity_id":"1","handle":"amy","start":0,"end":4},)";
    payload += R"({"entity_id":"2","handle":"zed","start":5,"end":9}])";
    const auto mentions = structuredMentionsFromPayload(json(payload.constData()), u"@amy @zed @bob");
    ASSERT_EQ(mentions.size(), 2u);
    EXPECT_EQ(mentions[0].target().handle(), QStringLiteral("amy"));
    EXPECT_EQ(mentions[1].target().handle(), QStringLiteral("bob"));

    EXPECT_TRUE(structuredMentionsFromPayload(json(R"({"entity_id":"1"})"), u"@abc").empty());
    EXPECT_TRUE(structuredMentionsFromPayload(
                    json(R"([{"entity_id":"","handle":"abc","start":0,"end":4},{"entity_id":"1","handle":"abc"}])"),
                    u"@abc")
                    .empty());
}

TEST(StructuredMentionPayload, WritesFiveKeysAndShifts)
{
    MentionTarget::Fields f;
    f.entityType = MentionEntityType::Vesk;
    f.entityId = QStringLiteral("5");
    f.handle = QStringLiteral("news");
    f.displayName = QStringLiteral("Новости");
    const StructuredMentionReference reference = StructuredMentionReference(MentionTarget(f), 2, 7).shifted(-2);
    EXPECT_EQ(writeJson(reference.toJson()),
              QByteArray(R"({"entity_type":"vesk","entity_id":"5","handle":"news","start":0,"end":5})"));
    EXPECT_TRUE(reference.matchesText(u"@news"));
}

} // namespace
