#pragma once

#include "core/legal/legal_document_item.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace vesk {

class AppState;

// The loaders of legal documents over the state's API client (not the
// account-bound view). Nothing is cached: every call fetches again. Failures
// of the first request of each pass on unchanged (TolvaneApiException); the
// loaders capture no account boundary, their callers check it.

// The published catalogue, with the account's acceptance flags when signed
// in. The acceptances request never makes it fail: on any failure there the
// catalogue comes back as the documents endpoint gave it.
[[nodiscard]] QCoro::Task<QList<LegalDocumentItem>> loadLegalDocuments(AppState& state);

// slug → version for exactly the requested slugs; StateError "Утверждённые
// юридические документы ещё не опубликованы." when one has no published
// edition with a version.
[[nodiscard]] QCoro::Task<QMap<QString, QString>> loadPublishedLegalVersions(AppState& state, QStringList slugs);

// The editions to accept again; the shared empty requirement, without a
// request, while signed out. StateError "Не удалось получить все
// обязательные юридические документы." when the documents listed do not
// match the required editions one to one.
[[nodiscard]] QCoro::Task<LegalAcceptanceRequirement> loadLegalAcceptanceRequirement(AppState& state);

// One edition for the viewer: the current one when version is blank. Fails
// with StateError "legal_document_not_found" when the answer holds no
// document object and "legal_document_version_mismatch" when it is another
// document or edition; an unusable slug fails before any request.
[[nodiscard]] QCoro::Task<LegalDocumentItem> loadLegalDocument(AppState& state, QString slug, QString version);

} // namespace vesk
