#include "app/links/mention_collision.h"

#include "shared/navigation/ui_host.h"

namespace vesk {

QUrl mentionCollisionDialogUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/MentionCollisionDialog.qml"));
}

RouteRequest mentionCollisionDialogRoute(const QString& name)
{
    RouteRequest dialog;
    dialog.kind = RouteKind::Dialog;
    dialog.url = mentionCollisionDialogUrl();
    dialog.name = QStringLiteral("mention-collision");
    dialog.dismissible = true;
    dialog.properties = {
        {QStringLiteral("title"), QStringLiteral("Кого открыть: @") + name + u'?'},
        {QStringLiteral("message"), QStringLiteral("У пользователя и веска одинаковый @никнейм. Выберите нужный профиль.")},
    };
    return dialog;
}

QCoro::Task<std::optional<MentionEntityType>> chooseCollidingMentionTarget(LinkContext context, QString name)
{
    if (!context.mounted()) {
        co_return std::nullopt;
    }
    const RouteId route = context.navigator->push(mentionCollisionDialogRoute(name));
    const QVariant choice = co_await context.navigator->whenClosed(route);
    const QString answer = choice.toString();
    if (answer == u"user") {
        co_return MentionEntityType::User;
    }
    if (answer == u"vesk") {
        co_return MentionEntityType::Vesk;
    }
    co_return std::nullopt;
}

} // namespace vesk
