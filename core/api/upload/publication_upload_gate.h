#pragma once

#include "core/api/upload/multipart_plan.h"
#include "core/json/json_value.h"

#include <QStringView>

namespace vesk {

// Size rules of creating or changing a post, short or story with its media.
namespace publication_upload {

inline constexpr qint64 kGateBodyBytes = 16'777'216;
inline constexpr qint64 kMaxPublicationBytes = 1'073'741'824;
inline constexpr qint64 kPreparationBudgetMicros = 1'200'000'000;

// The path creates or changes a publication, files are planned, no slice
// is, and the body is above 16 MiB.
[[nodiscard]] bool gateApplies(QStringView path, const MultipartPlan& plan, bool hasSlices);
// The service offers resumable publications of up to 1 GiB exactly.
[[nodiscard]] bool offersResumable(const JsonObject& capabilities);
// A lower-case canonical UUID.
[[nodiscard]] bool validOperationId(const QString& id);
// Throws TolvaneApiException 503 "publication_upload_temporarily_unavailable"
// when one multipart request may not carry these files.
void checkSingleRequest(QStringView path, const MultipartPlan& plan);

} // namespace publication_upload

} // namespace vesk
