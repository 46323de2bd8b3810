#include "shared/description/publication_description_scope.h"

#include <QQmlEngine>

namespace vesk {

PublicationDescriptionScope* PublicationDescriptionScope::declaredOn(QObject* item)
{
    return qobject_cast<PublicationDescriptionScope*>(
        qmlAttachedPropertiesObject<PublicationDescriptionScope>(item, false));
}

void PublicationDescriptionScope::report(bool expanded)
{
    m_expanded = expanded;
    ++m_reports;
    Q_EMIT expansion(expanded);
}

} // namespace vesk
