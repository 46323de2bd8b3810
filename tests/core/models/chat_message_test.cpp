#include "core/json/json_writer.h"
#include "core/models/chat_message.h"
#include "core/models/chat_sticker_items.h"

#include "tests/core/models/json_test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vesk;
using vesk::test::jo;

namespace {

bool isDecimalDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{10,}$"));
    return digits.match(text).hasMatch();
}

TEST(ChatMessage, IdentifiersAndEmptyObjectDefaults)
{
    const ChatMessage empty = ChatMessage::fromJson(JsonObject());
    EXPECT_TRUE(isDecimalDigits(empty.id())) << empty.id().toStdString();
    EXPECT_EQ(empty.threadId(), QString());
    EXPECT_EQ(empty.messageType(), QStringLiteral("text"));
    EXPECT_EQ(empty.contentKind(), QStringLiteral("text"));
    EXPECT_EQ(empty.textFormat(), QStringLiteral("plain"));
    EXPECT_FALSE(empty.replyTo());
    EXPECT_FALSE(empty.deliveredAt());
    EXPECT_FALSE(empty.mine());
    EXPECT_TRUE(empty.payload().isEmpty());

    const ChatMessage numeric = ChatMessage::fromJson(jo(R"({"id":42,"thread_id":" t1 ","sender_id":7})"));
    EXPECT_EQ(numeric.id(), QStringLiteral("42"));
    EXPECT_EQ(numeric.threadId(), QStringLiteral("t1"));
    EXPECT_EQ(numeric.senderId(), QStringLiteral("7"));
}

TEST(ChatMessage, TextAndKindRules)
{
    struct Case {
        const char* json;
        const char* text;
        const char* messageType;
    };
    const Case cases[] = {
        {R"({"message_type":"video","preview_text":"Видео"})", "", "video"},
        {R"({"message_type":"text","preview_text":"Привет"})", "Привет", "text"},
        {R"({"preview_text":"Привет"})", "Привет", "text"},
        {R"({"payload":{"kind":"album"},"preview_text":"Альбом"})", "", "album"},
        {R"({"payload":{"kind":"poll"},"preview_text":"Опрос"})", "Опрос", "poll"},
        {R"({"payload":{"text":"из payload"},"text":"снаружи","body":"b"})", "из payload", "text"},
        {R"({"payload":{"body":"тело"},"text":"снаружи"})", "тело", "text"},
        {R"({"text":"","preview_text":"p"})", "", "text"},
        {R"({"body":"b","preview_text":"p"})", "b", "text"},
        {R"({"payload":{"kind":"sticker"},"message_type":"text"})", "", "sticker"},
        {R"({"payload":{"kind":null},"message_type":"image","preview_text":"Фото"})", "", "image"},
        {R"({"message_type":""})", "", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ChatMessage message = ChatMessage::fromJson(jo(c.json));
        EXPECT_EQ(message.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(message.messageType(), QString::fromUtf8(c.messageType));
    }
}

TEST(ChatMessage, MineNeedsExactTrue)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"is_own":1})", false},          {R"({"is_own":"true"})", false},
        {R"({"is_own":false,"mine":true})", true}, {R"({"is_own":true})", true},
        {R"({"mine":"yes"})", false},
    };
    for (const auto& [json, mine] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(ChatMessage::fromJson(jo(json)).mine(), mine);
    }
}

TEST(ChatMessage, ReactionsReplyAndDates)
{
    const ChatMessage message = ChatMessage::fromJson(jo(R"({
        "reactions":[{"emoji":"👍","count":0},{"emoji":"","count":4},{"emoji":"❤","count":"3","reacted_by_viewer":"yes"},
                     {"emoji":"🔥","count":2,"reacted_by_viewer":true}, 5],
        "reply_to":{"id":9,"text":"оригинал","is_deleted":"yes"},
        "delivered_at":"2024-05-01T10:00:00Z","read_at":" 2024-05-01T10:00:00Z","edited_at":"",
        "topic":{"title":"Тема"},"topic_id":3,"delete_after_seconds":"30",
        "_local_send_batch_id":"b1","_local_send_batch_index":2.5})"));
    ASSERT_EQ(message.reactions().size(), 2u);
    EXPECT_EQ(message.reactions()[0].emoji(), QStringLiteral("❤"));
    EXPECT_EQ(message.reactions()[0].count(), 3);
    EXPECT_EQ(message.viewerReaction(), QStringLiteral("❤"));
    ASSERT_TRUE(message.replyTo());
    EXPECT_EQ(message.replyTo()->id(), QStringLiteral("9"));
    EXPECT_EQ(message.replyTo()->previewText(), QStringLiteral("оригинал"));
    EXPECT_EQ(message.replyTo()->messageType(), QStringLiteral("text"));
    EXPECT_TRUE(message.replyTo()->deleted());
    ASSERT_TRUE(message.deliveredAt());
    EXPECT_EQ(message.deliveredAt()->toIso8601Utc(), QStringLiteral("2024-05-01T10:00:00.000000Z"));
    EXPECT_FALSE(message.readAt());
    EXPECT_FALSE(message.editedAt());
    EXPECT_EQ(message.topicTitle(), QStringLiteral("Тема"));
    EXPECT_EQ(message.topicId(), QStringLiteral("3"));
    EXPECT_EQ(message.deleteAfterSeconds(), 30);
    EXPECT_EQ(message.sendBatchId(), QStringLiteral("b1"));
    EXPECT_EQ(message.sendBatchIndex(), 3);

    EXPECT_FALSE(ChatMessage::fromJson(jo(R"({"reply_to":{}})")).replyTo());
    EXPECT_FALSE(ChatMessage::fromJson(jo(R"({"reply_to":"x"})")).replyTo());
    EXPECT_EQ(ChatMessage::fromJson(jo(R"({"reactions":[{"emoji":"a","count":1}]})")).viewerReaction(), QString());
    EXPECT_TRUE(ChatReplyPreview::fromJson(jo(R"({"deleted_for_everyone":1,"is_deleted":false})")).deleted());
    EXPECT_EQ(ChatReplyPreview::fromJson(jo(R"({"preview_text":"","text":"t"})")).previewText(), QString());
}

// Which map the attachment getters read.
TEST(ChatMessage, AttachmentMapChoice)
{
    struct Case {
        const char* payload;
        const char* url;
        qint64 size;
        const char* quality;
    };
    const Case cases[] = {
        // A non-empty nested map wins.
        {R"({"attachment":{"file_url":"https://cdn.vesk.test/f.bin","size":10},"attachments":[{"x":1}],"size":99})",
         "https://cdn.vesk.test/f.bin", 10, "standard"},
        // An empty nested map and an album list: nothing.
        {R"({"attachment":{},"attachments":[{"file_url":"https://cdn.vesk.test/a.jpg"}],"file_url":"https://cdn.vesk.test/p.jpg"})",
         "", 0, "standard"},
        // No nested map, no list: the payload itself.
        {R"({"image_url":"/media/x.png","original_size":"5","size":7,"quality":"hd"})",
         "https://web.vesk.test/api/media/x.png", 5, "hd"},
        // A list without maps counts as empty: the payload itself.
        {R"({"attachments":[1,"x"],"url":"https://cdn.vesk.test/u.jpg","file_size":3})", "https://cdn.vesk.test/u.jpg", 3,
         "standard"},
        // The nested "attachment" is not a map: the payload itself.
        {R"({"attachment":"x","blob_url":"https://cdn.vesk.test/b"})", "https://cdn.vesk.test/b", 0, "standard"},
        // A present empty "file_url" stops the key chain.
        {R"({"file_url":"","image_url":"https://cdn.vesk.test/i.jpg"})", "", 0, "standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        JsonObject j;
        j.insert(QStringLiteral("payload"), jo(c.payload));
        const ChatMessage message = ChatMessage::fromJson(j);
        EXPECT_EQ(message.attachmentUrl(), QString::fromUtf8(c.url));
        EXPECT_EQ(message.attachmentSize(), c.size);
        EXPECT_EQ(message.attachmentQuality(), QString::fromUtf8(c.quality));
    }
}

TEST(ChatMessage, AttachmentFieldsProgressAndConsumption)
{
    const auto payloadMessage = [](const char* payload) {
        JsonObject j;
        j.insert(QStringLiteral("payload"), jo(payload));
        return ChatMessage::fromJson(j);
    };
    const ChatMessage m = payloadMessage(
        R"({"attachment":{"id":" a1 ","name":"doc.pdf","title":"t","mime":"application/pdf","album_id":"al","album_position":"2","consumed_at":false}})");
    EXPECT_EQ(m.attachmentId(), QStringLiteral("a1"));
    EXPECT_EQ(m.attachmentName(), QStringLiteral("doc.pdf"));
    EXPECT_EQ(m.attachmentMime(), QStringLiteral("application/pdf"));
    EXPECT_EQ(m.albumId(), QStringLiteral("al"));
    EXPECT_EQ(m.albumPosition(), 2);
    EXPECT_TRUE(m.attachmentConsumed());
    EXPECT_FALSE(payloadMessage(R"({"consumed_at":null})").attachmentConsumed());

    const std::pair<const char*, double> progress[] = {
        {R"({"upload_progress":1.7})", 1.0},
        {R"({"upload_progress":-0.2})", 0.0},
        {R"({"upload_progress":"0.5"})", 0.5},
        {R"({})", 0.0},
        {R"({"attachment":{"upload_progress":0.25},"upload_progress":0.75})", 0.25},
        {R"({"attachment":{"x":1},"upload_progress":0.75})", 0.75},
        {R"({"upload_progress":1e400})", 1.0},
    };
    for (const auto& [payload, expected] : progress) {
        SCOPED_TRACE(payload);
        EXPECT_DOUBLE_EQ(payloadMessage(payload).uploadProgress(), expected);
    }
}

TEST(ChatMessage, StickerGifChecklistAndE2ee)
{
    JsonObject j = jo(R"({"payload":{"kind":"sticker","sticker":{"id":1,"code":"cat","image":"/media/s.webp"},
                          "url":null,"gif_url":"https://cdn.vesk.test/g.gif","items":[{"t":1},2,{"t":2}],
                          "_e2ee_unavailable":"no"}})");
    const ChatMessage m = ChatMessage::fromJson(j);
    ASSERT_TRUE(m.sticker());
    EXPECT_EQ(m.sticker()->code(), QStringLiteral("cat"));
    EXPECT_EQ(m.sticker()->imageUrl(), QStringLiteral("https://web.vesk.test/api/media/s.webp"));
    EXPECT_EQ(m.gifUrl(), QStringLiteral("https://cdn.vesk.test/g.gif"));
    EXPECT_EQ(m.checklist().size(), 2u);
    EXPECT_FALSE(m.e2eeUnavailable());
    EXPECT_FALSE(ChatMessage::fromJson(jo(R"({"payload":{"sticker":{}}})")).sticker());
    EXPECT_TRUE(ChatMessage::fromJson(jo(R"({"payload":{"_e2ee_unavailable":1}})")).e2eeUnavailable());
    EXPECT_TRUE(ChatMessage::fromJson(jo(R"({"message_type":"e2ee_unavailable"})")).e2eeUnavailable());
    // The content kind follows the payload as it is now.
    const ChatMessage changed = m.copyWith({.payload = jo(R"({"kind":"e2ee_unavailable"})")});
    EXPECT_EQ(changed.messageType(), QStringLiteral("sticker"));
    EXPECT_EQ(changed.contentKind(), QStringLiteral("e2ee_unavailable"));
    EXPECT_TRUE(changed.e2eeUnavailable());
}

TEST(ChatMessage, CopyWithReplacesOnlyGivenFields)
{
    const ChatMessage m = ChatMessage::fromJson(jo(R"({"id":"1","status":"sending","read_at":"2024-01-01T00:00:00Z",
        "edited_at":"2024-01-02T00:00:00Z","reply_to":{"id":"r"},"silent":true,"topic_id":"t"})"));
    const ChatMessage sent = m.copyWith({.status = QString()});
    EXPECT_EQ(sent.status(), QString());
    EXPECT_EQ(sent.readAt(), m.readAt());
    EXPECT_EQ(sent.editedAt(), m.editedAt());
    EXPECT_EQ(sent.replyTo(), m.replyTo());
    EXPECT_TRUE(sent.silent());
    EXPECT_EQ(sent.topicId(), QStringLiteral("t"));
    EXPECT_EQ(m.copyWith({}), m);

    const Instant at = Instant::fromSeconds(1700000000);
    const ChatMessage delivered =
        m.copyWith({.id = QStringLiteral("2"), .deliveredAt = at, .sendBatchId = QStringLiteral("b"), .sendBatchIndex = 4});
    EXPECT_EQ(delivered.id(), QStringLiteral("2"));
    EXPECT_EQ(delivered.deliveredAt(), at);
    EXPECT_EQ(delivered.sendBatchIndex(), 4);
    EXPECT_TRUE(delivered.replyTo());
}

TEST(ChatPinnedInfo, SyntheticMessageIdAndDefaults)
{
    const ChatPinnedInfo pin = ChatPinnedInfo::fromJson(jo(R"({"id":"p1","preview":"текст"})"));
    EXPECT_TRUE(isDecimalDigits(pin.messageId()));
    EXPECT_EQ(pin.messageType(), QStringLiteral("text"));
    EXPECT_EQ(pin.preview(), QStringLiteral("текст"));
    EXPECT_EQ(ChatPinnedInfo::fromJson(jo(R"({"message_id":5,"message_type":"image"})")).messageId(), QStringLiteral("5"));
}

TEST(ChatStickerPackItem, ReaderDefaultsAndDroppedStickers)
{
    const ChatStickerPackItem pack = ChatStickerPackItem::fromJson(jo(R"({"id":3,"visibility":"private",
        "items":[{"code":"no-id-no-image"},{"image_url":"https://cdn.vesk.test/s.webp"},{"id":"s2"},7]})"));
    EXPECT_EQ(pack.id(), QStringLiteral("3"));
    EXPECT_EQ(pack.title(), QStringLiteral("Stickerpack"));
    EXPECT_EQ(pack.access(), QStringLiteral("private"));
    ASSERT_EQ(pack.stickers().size(), 2u);
    EXPECT_EQ(pack.stickers()[0].imageUrl(), QStringLiteral("https://cdn.vesk.test/s.webp"));
    EXPECT_EQ(pack.stickers()[1].id(), QStringLiteral("s2"));
    EXPECT_EQ(ChatStickerPackItem::fromJson(jo(R"({"title":"","name":"n"})")).title(), QStringLiteral("Stickerpack"));
    EXPECT_EQ(ChatStickerPackItem::fromJson(jo(R"({"name":"n","access":"device"})")).title(), QStringLiteral("n"));
}

TEST(ChatStickerPackItem, WriterOrderAndRoundTrip)
{
    const ChatStickerPackItem pack = ChatStickerPackItem::fromJson(jo(R"({"stickers":[
        {"collection_title":"C","image":"/media/a.webp","code":"a","id":"1","extra":true},
        {"id":"","image_url":""}],"access":"device","title":"Мои","id":"p"})"));
    const QByteArray written = writeJson(pack.toJson());
    EXPECT_EQ(written,
              QByteArray(R"({"id":"p","title":"Мои","access":"device","stickers":[{"id":"1","code":"a",)"
                         R"("image_url":"https://web.vesk.test/api/media/a.webp","collection_title":"C"}]})"));
    EXPECT_EQ(ChatStickerPackItem::fromJson(pack.toJson()), pack);

    // A sticker with neither id nor image is dropped on the way back.
    ChatStickerPackItem::Fields f;
    ChatStickerItem::Fields sticker;
    sticker.code = QStringLiteral("c");
    f.stickers = {ChatStickerItem(sticker)};
    EXPECT_TRUE(ChatStickerPackItem::fromJson(ChatStickerPackItem(f).toJson()).stickers().empty());
}

} // namespace
