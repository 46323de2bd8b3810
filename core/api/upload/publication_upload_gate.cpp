#include "core/api/upload/publication_upload_gate.h"

#include "core/api/tolvane_api_exception.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk::publication_upload {

namespace {

constexpr qint64 kSingleRequestBytes = 209'715'200;
constexpr qint64 kPostVideoBytes = 62'914'560;
constexpr qint64 kPostImageBytes = 20'000'000;
constexpr qint64 kClipBytes = 157'286'400;

[[noreturn]] void unavailable()
{
    throw TolvaneApiException(503, QStringLiteral("publication_upload_temporarily_unavailable"));
}

} // namespace

bool gateApplies(QStringView path, const MultipartPlan& plan, bool hasSlices)
{
    static const QRegularExpression publication
        = anchoredRegex(u"/social/(posts|shorts|stories)/(?:[0-9a-f-]{36}/)?");
    return !plan.fileParts.isEmpty() && !hasSlices && plan.total > kGateBodyBytes
        && publication.match(path).hasMatch();
}

bool offersResumable(const JsonObject& capabilities)
{
    const JsonValue& enabled = capabilities.value(u"publications_enabled");
    const JsonValue& limit = capabilities.value(u"max_publication_bytes");
    return enabled.isBool() && enabled.toBool() && limit.isNumber()
        && limit.toDouble() == double(kMaxPublicationBytes);
}

bool validOperationId(const QString& id)
{
    static const QRegularExpression uuid = anchoredRegex(u"[0-9a-f]{8}(?:-[0-9a-f]{4}){3}-[0-9a-f]{12}");
    return uuid.match(id).hasMatch();
}

void checkSingleRequest(QStringView path, const MultipartPlan& plan)
{
    if (plan.fileBytes() > kSingleRequestBytes) {
        unavailable();
    }
    const bool post = path.contains(u"posts");
    for (qsizetype i = 0; i < plan.fileParts.size(); ++i) {
        const qint64 length = plan.fileParts[i].end - plan.fileParts[i].start;
        if (post) {
            if ((plan.partLists[i] == u"videos" && length > kPostVideoBytes)
                || (plan.partLists[i] == u"images" && length > kPostImageBytes)) {
                unavailable();
            }
        } else if (length > kClipBytes) {
            unavailable();
        }
    }
}

} // namespace vesk::publication_upload
