#include "features/legal/legal_documents_link_state.h"

#include "features/legal/legal_navigation.h"
#include "shared/navigation/screen_navigator.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

LegalDocumentsLinkState::LegalDocumentsLinkState(QObject* parent) : QObject(parent) {}

LegalDocumentsLinkState::~LegalDocumentsLinkState() = default;

void LegalDocumentsLinkState::setNavigator(QObject* navigator)
{
    if (m_navigator == navigator) {
        return;
    }
    m_navigator = navigator;
    Q_EMIT changed();
}

void LegalDocumentsLinkState::open(const QStringList& slugs, const QVariant& documents)
{
    UiHost* host = m_host ? m_host : enclosingNavigator(this, m_navigator);
    if (host) {
        spawnScreenTask(this, nullptr, openLegalCenter(*host, slugs, documents));
    }
}

} // namespace vesk
