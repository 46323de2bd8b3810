#pragma once

#include "core/legal/legal_document_item.h"
#include "shared/navigation/screen_navigator.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

class QObject;

namespace vesk {

class UiHost;

// A list of documents as QML passes it on, untouched, from one legal view
// to the next (the centre shows what it is handed).
struct LegalDocumentList {
    QList<LegalDocumentItem> documents;
};

[[nodiscard]] QVariant legalDocumentsValue(const QList<LegalDocumentItem>& documents);
// The documents of such a value; none for anything else.
[[nodiscard]] std::optional<QList<LegalDocumentItem>> legalDocumentsOf(const QVariant& value);

// The document viewer as a full page; completes when it has closed.
[[nodiscard]] QCoro::Task<void> openLegalDocument(UiHost& host, QString slug, QString title, QString version);
// The legal centre for slugs (every document when empty), showing the
// documents handed in instead of loading when given.
[[nodiscard]] QCoro::Task<void> openLegalCenter(UiHost& host, QStringList slugs, QVariant documents);

} // namespace vesk

Q_DECLARE_METATYPE(vesk::LegalDocumentList)
