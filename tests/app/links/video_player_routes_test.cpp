#include "app/root/video_player_routes.h"

#include "core/models/vesk_item.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(AppVideoPlayerRoutes, TheRootsPlaceholdersAnswerForTheChannelPageAndTheReportSheet)
{
    const VideoPlayerRoutes routes = appVideoPlayerRoutes();
    VeskItem::Fields fields;
    fields.id = QStringLiteral("v-9");
    fields.title = QStringLiteral("Северный веск");
    const RouteRequest channel = routes.channelPage(VeskItem(fields));
    EXPECT_EQ(channel.name, u"VeskChannelScreen");
    EXPECT_EQ(channel.kind, RouteKind::Page);
    EXPECT_EQ(channel.properties.value(QStringLiteral("arguments")).toMap().value(QStringLiteral("veskId")).toString(),
              u"v-9");

    const RouteRequest report = routes.reportSheet({.kind = QStringLiteral("video"), .id = QStringLiteral("rel-7"),
                                                    .excerpt = QStringLiteral("Описание")});
    EXPECT_EQ(report.name, u"ContentReportSheet");
    EXPECT_EQ(report.kind, RouteKind::Sheet);
    const QVariantMap arguments = report.properties.value(QStringLiteral("arguments")).toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("contentKind")).toString(), u"video");
    EXPECT_EQ(arguments.value(QStringLiteral("contentId")).toString(), u"rel-7");
    EXPECT_EQ(arguments.value(QStringLiteral("excerpt")).toString(), u"Описание");
}

} // namespace
} // namespace vesk
