#include "core/models/ad_disclosure.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

namespace {

const QString kDefaultLabel = QStringLiteral("Реклама");

} // namespace

AdDisclosure AdDisclosure::fromJson(const JsonValue& value, AdDisclosureReadOptions options)
{
    const JsonObject& j = map(value);
    if (!readBool(first(j, {u"is_ad", u"enabled"}), options.fallbackIsAd)) {
        return AdDisclosure();
    }
    Fields f;
    f.isAd = true;
    f.erid = str(j[u"erid"]);
    const bool labelOnly = readBool(first(j, {u"mark_without_token", u"label_only"}), false);
    f.label = str(j[u"label"], kDefaultLabel);
    f.advertiser = str(j[u"advertiser"]);
    f.ord = str(j[u"ord"]);
    f.tokenSource = str(j[u"token_source"]);
    // An ERID always wins over the label-only mode.
    f.markWithoutToken = labelOnly && f.erid.isEmpty();
    return AdDisclosure(std::move(f));
}

JsonObject AdDisclosure::toJson() const
{
    QString label;
    if (m.isAd) {
        label = m.label.isEmpty() ? kDefaultLabel : m.label;
    }
    return JsonObject{
        {QStringLiteral("is_ad"), m.isAd},
        {QStringLiteral("label"), label},
        {QStringLiteral("erid"), m.erid},
        {QStringLiteral("advertiser"), m.advertiser},
        {QStringLiteral("ord"), m.ord},
        {QStringLiteral("token_source"), m.tokenSource},
        {QStringLiteral("mark_without_token"), m.markWithoutToken},
    };
}

QString AdDisclosure::eridLabel() const
{
    return m.erid.isEmpty() ? QString() : QStringLiteral("ERID: ") + m.erid;
}

} // namespace vesk
