#include "tests/core/state/content/content_fixture.h"

#include "core/json/json_parser.h"
#include "core/state/chat/neutral_app_state_chat.h"

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

const QString kSuggestions = u"/api/vesks/news/suggestions/"_s;

QByteArray suggestion(const char* id, const char* status = "pending", const char* vesk = "news")
{
    return QByteArray(R"({"id":")") + id + R"(","status":")" + status + R"(","title":"Идея","vesk":{"id":")" + vesk
        + R"(","slug":")" + vesk + "\"}}";
}

class VeskSuggestionsTest : public ContentFixture {
protected:
    VeskItem news = VeskItem::fromJson(parseJson(R"({"id":"news","slug":"news","viewer_permissions":["can_create_posts"]})").toObject());

    std::optional<QList<VeskPostSuggestionItem>> load(const QByteArray& body, bool append = false)
    {
        service.enqueue("GET", kSuggestions, ScriptedResponse::json(200, body));
        TaskProbe<std::optional<QList<VeskPostSuggestionItem>>> loading(content.loadVeskSuggestions(news, append));
        EXPECT_TRUE(loading.wait());
        return loading.value();
    }
};

TEST_F(VeskSuggestionsTest, APageKeepsItsVeskAndCountsPendingRowsWhenTheCountIsInvalid)
{
    const auto rows = load(R"({"results":[)" + suggestion("s1") + "," + suggestion("s2", "accepted") + ","
                           + suggestion("x", "pending", "other") + R"(],"pending_count":-1,"can_review":"yes","next_offset":"2"})");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 2);
    EXPECT_EQ(content.veskSuggestionPendingCount(u"news"_s), 1);
    EXPECT_EQ(content.veskSuggestionTotalCount(u"news"_s), 2);

    const auto more = load(R"({"results":[)" + suggestion("s3") + "]}", true);
    ASSERT_TRUE(more.has_value());
    EXPECT_EQ(more->size(), 3);
    EXPECT_EQ(service.requestsTo(kSuggestions).last().rawQuery, QByteArray("limit=100&offset=2"));

    // No next offset any more: nothing is asked.
    TaskProbe<std::optional<QList<VeskPostSuggestionItem>>> last(content.loadVeskSuggestions(news, true));
    ASSERT_TRUE(last.wait());
    EXPECT_EQ(last.value()->size(), 3);
    EXPECT_EQ(service.requestsTo(kSuggestions).size(), 2);
}

TEST_F(VeskSuggestionsTest, ACursorNotAboveTheLastFails)
{
    load(R"({"results":[)" + suggestion("s1") + R"(],"next_offset":5})");
    const auto failed = load(R"({"results":[)" + suggestion("s2") + R"(],"next_offset":5})", true);
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(host.error().value_or(QString()), u"Invalid suggestion cursor"_s);
    EXPECT_EQ(content.veskSuggestionsOf(u"news"_s).size(), 1);
    const auto notAList = load(R"({"results":{}})");
    EXPECT_FALSE(notAList.has_value());
    EXPECT_EQ(host.error().value_or(QString()), u"Invalid suggestion list"_s);
}

TEST_F(VeskSuggestionsTest, RefusedReviewsSendNothing)
{
    load(R"({"results":[)" + suggestion("s1") + "," + suggestion("p1", "published") + "]}");
    const QList<VeskPostSuggestionItem> rows = content.veskSuggestionsOf(u"news"_s);
    for (const auto& [item, action] : {std::pair{rows[1], u"accept"_s}, std::pair{rows[0], u"delete"_s}}) {
        TaskProbe<bool> review(content.reviewVeskSuggestion(news, item, action, {}));
        ASSERT_TRUE(review.wait());
        EXPECT_FALSE(review.value());
    }
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(VeskSuggestionsTest, AcceptingLowersThePendingCountOnly)
{
    load(R"({"results":[)" + suggestion("s1") + R"(],"pending_count":4,"total_count":9,"can_review":true})");
    service.enqueue("PATCH", u"/api/vesks/news/suggestions/s1/"_s,
                    ScriptedResponse::json(200, R"({"suggestion":)" + suggestion("s1", "accepted") + "}"));
    TaskProbe<bool> review(content.reviewVeskSuggestion(news, content.veskSuggestionsOf(u"news"_s)[0], u"accept"_s, u" ок "_s));
    ASSERT_TRUE(review.wait());
    EXPECT_TRUE(review.value());
    EXPECT_EQ(content.veskSuggestionPendingCount(u"news"_s), 3);
    EXPECT_EQ(content.veskSuggestionTotalCount(u"news"_s), 9);
    EXPECT_EQ(parseJson(service.requests().last().body).toObject().value(u"response"_s).toString(), u"ок"_s);
}

TEST_F(VeskSuggestionsTest, SubmittedLinksNeedASchemeAndAHost)
{
    TaskProbe<bool> bare(content.submitVeskSuggestion(news, u"текст"_s, u"example.com/page"_s, {}));
    ASSERT_TRUE(bare.wait());
    EXPECT_FALSE(bare.value());
    EXPECT_EQ(host.error().value_or(QString()), u"Введите полную ссылку с https:// или http://."_s);
    TaskProbe<bool> empty(content.submitVeskSuggestion(news, u"  "_s, {}, u" "_s));
    ASSERT_TRUE(empty.wait());
    EXPECT_EQ(host.error().value_or(QString()), u"Добавьте текст, заголовок или ссылку."_s);
    EXPECT_TRUE(service.requests().isEmpty());

    service.enqueue("POST", kSuggestions, ScriptedResponse::json(200, R"({"suggestion":)" + suggestion("n1") + "}"));
    TaskProbe<bool> sent(content.submitVeskSuggestion(news, u"текст"_s, {}, u"Заголовок"_s));
    ASSERT_TRUE(sent.wait());
    EXPECT_TRUE(sent.value());
    EXPECT_EQ(content.veskSuggestionsOf(u"news"_s).size(), 1);
}

class VeskInboxTest : public VeskSuggestionsTest {
protected:
    void SetUp() override
    {
        VeskSuggestionsTest::SetUp();
        content.setChatPort(&chat);
    }

    NeutralAppStateChat chat{host};
};

TEST_F(VeskInboxTest, TheInboxOpensAsTheVesksGroupThread)
{
    service.enqueue("POST", u"/api/vesks/news/inbox/"_s, ScriptedResponse::json(200, R"({"thread_id":"group-41"})"));
    service.enqueue("GET", u"/api/messages/groups/41/messages/"_s,
                    ScriptedResponse::json(200, R"({"thread":{"id":"41","kind":"vesk_inbox","vesk_id":"news","title":"Новости"}})"));
    TaskProbe<std::optional<ChatThread>> opened(content.openVeskInbox(news));
    ASSERT_TRUE(opened.wait());
    ASSERT_TRUE(opened.value().has_value());
    EXPECT_EQ(opened.value()->id(), u"group-41"_s);
    EXPECT_EQ(service.requestsTo(u"/api/messages/groups/41/messages/"_s)[0].rawQuery, QByteArray("limit=1&preview=1"));
    ASSERT_EQ(chat.threads.size(), 1);
}

TEST_F(VeskInboxTest, AnInboxOfAnotherVeskIsNoneAndLeavesTheChatInbox)
{
    service.enqueue("POST", u"/api/vesks/news/inbox/"_s,
                    ScriptedResponse::json(200, R"({"id":"41","thread":{"id":"41","kind":"vesk_inbox","vesk_id":"other"}})"));
    TaskProbe<std::optional<ChatThread>> opened(content.openVeskInbox(news));
    ASSERT_TRUE(opened.wait());
    EXPECT_FALSE(opened.value().has_value());
    EXPECT_TRUE(chat.threads.isEmpty());
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
} // namespace vesk::test
