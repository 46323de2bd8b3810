#pragma once

#include "core/links/tolvane_link_launcher.h"

#include <QString>

#include <functional>

class QObject;

namespace vesk {

class UiHost;

// What the detail screen and the form both do outside themselves: open the
// badge asset and copy the approved text.
class ChallengePageActions {
public:
    using Copier = std::function<void(const QString&)>;

    ChallengePageActions();

    // Tests hand their own launcher and clipboard.
    void setLinkLauncher(TolvaneLinkLauncher launcher) { m_launcher = std::move(launcher); }
    void setCopier(Copier copier) { m_copier = std::move(copier); }

    // Opens the link through the launcher; its answer is ignored.
    void openBadge(const QObject* owner, const QString& url) const;
    // The clipboard, then "Текст скопирован" on the host's snack bars.
    void copyText(const QString& text, UiHost* host) const;

private:
    TolvaneLinkLauncher m_launcher;
    Copier m_copier;
};

} // namespace vesk
