#include "features/legal/legal_navigation.h"

#include "shared/navigation/tolvane_navigator.h"
#include "shared/navigation/ui_host.h"


namespace vesk {

QVariant legalDocumentsValue(const QList<LegalDocumentItem>& documents)
{
    return QVariant::fromValue(LegalDocumentList{documents});
}

std::optional<QList<LegalDocumentItem>> legalDocumentsOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<LegalDocumentList>()) {
        return std::nullopt;
    }
    return value.value<LegalDocumentList>().documents;
}

QCoro::Task<void> openLegalDocument(UiHost& host, QString slug, QString title, QString version)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Legal/LegalDocumentScreen.qml"));
    request.name = QStringLiteral("legal-document");
    request.properties = {{QStringLiteral("slug"), slug},
                          {QStringLiteral("version"), version},
                          {QStringLiteral("title"), title}};
    auto shown = showRoute(host, std::move(request));
    co_await std::move(shown);
}

QCoro::Task<void> openLegalCenter(UiHost& host, QStringList slugs, QVariant documents)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/Legal/LegalCenterScreen.qml"));
    request.name = QStringLiteral("legal-center");
    request.properties = {{QStringLiteral("slugs"), slugs}};
    if (legalDocumentsOf(documents)) {
        request.properties.insert(QStringLiteral("documents"), documents);
    }
    auto shown = showRoute(host, std::move(request));
    co_await std::move(shown);
}

} // namespace vesk
