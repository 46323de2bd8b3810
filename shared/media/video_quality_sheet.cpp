#include "shared/media/video_quality_sheet.h"

#include "shared/navigation/ui_host.h"

#include <QVariantMap>

namespace vesk {

QString video_quality_keys::option(const QString& id)
{
    return QStringLiteral("video-quality-option-") + id;
}

QVariantList videoQualityTiles(const std::vector<PlaybackVariant>& choices, const QString& currentId)
{
    QVariantList tiles;
    for (const PlaybackVariant& choice : choices) {
        tiles.append(QVariantMap{
            {QStringLiteral("id"), choice.id()},
            {QStringLiteral("label"), choice.displayLabel()},
            {QStringLiteral("detail"), choice.detailLabel()},
            {QStringLiteral("current"), choice.id() == currentId},
            {QStringLiteral("objectName"), video_quality_keys::option(choice.id())},
        });
    }
    return tiles;
}

QCoro::Task<std::optional<QString>> showAppVideoQualitySheet(std::vector<PlaybackVariant> choices, UiHost& host,
                                                             QString currentId)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Ui/media/VideoQualitySheet.qml"));
    request.name = VideoQualityKeys::sheet();
    request.kind = RouteKind::Sheet;
    request.scrollControlled = true;
    request.useSafeArea = true;
    request.properties = {{QStringLiteral("tiles"), videoQualityTiles(choices, currentId)}};
    QCoro::Task<QVariant> sheet = showRoute(host, std::move(request));
    const QVariant result = co_await std::move(sheet);
    if (result.typeId() != QMetaType::QString) {
        co_return std::nullopt;
    }
    co_return result.toString();
}

} // namespace vesk
