#include "core/api/media/first_party_chat_attachment.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(FirstPartyChatAttachment, OnlyBlobsOfTheApiOrigin)
{
    const QUrl base(QStringLiteral("https://api.vesk.test/api"), QUrl::StrictMode);
    const std::vector<std::pair<QString, bool>> table{
        {QStringLiteral("https://api.vesk.test/api/messages/attachments/a1/blob/"), true},
        {QStringLiteral("https://api.vesk.test:443/api/messages/attachments/a1/blob"), true},
        {QStringLiteral("https://API.vesk.test./api/messages/groups/attachments/a1/blob/"), true},
        {QStringLiteral("https://api.vesk.test/messages/attachments/a1/blob/"), true},
        {QStringLiteral("https://api.vesk.test:8443/api/messages/attachments/a1/blob/"), false},
        {QStringLiteral("http://api.vesk.test/api/messages/attachments/a1/blob/"), false},
        {QStringLiteral("https://cdn.vesk.test/api/messages/attachments/a1/blob/"), false},
        {QStringLiteral("https://user@api.vesk.test/api/messages/attachments/a1/blob/"), false},
        {QStringLiteral("https://api.vesk.test/api/messages/attachments/a1/"), false},
        {QStringLiteral("https://api.vesk.test/api/messages/attachments//blob/"), false},
        {QStringLiteral("https://api.vesk.test/api/content-media/shorts/x/video/"), false},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(isAuthorizedFirstPartyChatAttachmentUri(QUrl(text, QUrl::StrictMode), base), expected);
    }
}

} // namespace
} // namespace vesk
