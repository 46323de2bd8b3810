#include "shared/user_selection/user_selection_sheet.h"

#include "core/models/tolvane_user.h"
#include "shared/navigation/ui_host.h"
#include "shared/user_selection/people_suggestion_source.h"
#include "shared/user_selection/user_selection_rows.h"

#include <QJSValue>
#include <QPointer>

namespace vesk {

QUrl userSelectionSheetUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/user_selection/UserSelectionSheet.qml"));
}

QCoro::Task<std::optional<TolvaneUser>> showUserSelection(UiHost& host, PeopleSuggestionSource& source, QString title,
                                                          QList<TolvaneUser> excluded)
{
    const QPointer<PeopleSuggestionSource> guard(&source);
    const AppAccountBoundary boundary = source.captureAccountBoundary();
    QVariantList excludedRows;
    for (const TolvaneUser& user : excluded) {
        excludedRows.append(userSelectionRow(user));
    }
    RouteRequest request;
    request.url = userSelectionSheetUrl();
    request.name = QString::fromLatin1(kUserSelectionRouteName);
    request.kind = RouteKind::Sheet;
    request.properties = {{QStringLiteral("title"), title}, {QStringLiteral("excluded"), excludedRows}};
    request.scrollControlled = true;
    request.useSafeArea = true;
    QCoro::Task<QVariant> sheet = showRoute(host, std::move(request));
    QVariant result = co_await std::move(sheet);
    // A row handed back through QML arrives as a script object.
    if (result.metaType() == QMetaType::fromType<QJSValue>()) {
        result = result.value<QJSValue>().toVariant();
    }
    if (!guard || !guard->isCurrentAccountBoundary(boundary) || result.typeId() != QMetaType::QVariantMap) {
        co_return std::nullopt;
    }
    co_return userFromSelectionRow(result.toMap());
}

} // namespace vesk
