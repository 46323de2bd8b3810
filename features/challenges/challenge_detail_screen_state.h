#pragma once

#include "core/challenges/creator_challenge_item.h"
#include "features/challenges/challenge_page_actions.h"
#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// One challenge with the state of every submission and completion of the
// viewer's vesks. It takes its lists once, from the route values, and never
// asks the service; only a submission the form returns changes them (it
// comes first and replaces the former ones of its vesk). Everything shown
// is derived from those lists and the state's managed vesks on every use.
class ChallengeDetailScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QVariant values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY changed)
    Q_PROPERTY(QVariantMap checklist READ checklist NOTIFY changed)
    Q_PROPERTY(QString requiredText READ requiredText NOTIFY changed)
    Q_PROPERTY(QString badgeAssetUrl READ badgeAssetUrl NOTIFY changed)
    Q_PROPERTY(QVariantList platforms READ platforms NOTIFY changed)
    Q_PROPERTY(bool rewardReceived READ rewardReceived NOTIFY changed)
    Q_PROPERTY(QVariantList completionCards READ completionCards NOTIFY changed)
    Q_PROPERTY(QVariantList submissionCards READ submissionCards NOTIFY changed)
    Q_PROPERTY(bool canOpenSubmission READ canOpenSubmission NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)

public:
    explicit ChallengeDetailScreenState(QObject* parent = nullptr);
    ~ChallengeDetailScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    [[nodiscard]] QVariant values() const { return m_values; }
    // The challenge and the lists it was opened with; taken once.
    void setValues(const QVariant& values);
    [[nodiscard]] ChallengePageActions& actions() { return m_actions; }

    [[nodiscard]] const CreatorChallengeItem& challenge() const { return m_challenge; }
    [[nodiscard]] const std::vector<CreatorChallengeSubmission>& submissions() const { return m_submissions; }
    [[nodiscard]] const std::vector<CreatorChallengeCompletion>& completions() const { return m_completions; }
    [[nodiscard]] QStringList blockedVeskIds() const;
    [[nodiscard]] bool hasAvailableVesk() const;

    [[nodiscard]] QVariantMap hero() const;
    [[nodiscard]] QVariantMap checklist() const;
    [[nodiscard]] QString requiredText() const { return m_challenge.requiredText(); }
    [[nodiscard]] QString badgeAssetUrl() const { return m_challenge.badgeAssetUrl(); }
    [[nodiscard]] QVariantList platforms() const;
    [[nodiscard]] bool rewardReceived() const;
    [[nodiscard]] QVariantList completionCards() const;
    [[nodiscard]] QVariantList submissionCards() const;
    [[nodiscard]] bool canOpenSubmission() const;
    [[nodiscard]] QString submitLabel() const;

    // The form for the vesks not blocked now; merges what it returns.
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<void> openSubmission();
    Q_INVOKABLE void downloadBadge();
    Q_INVOKABLE void copyRequiredText();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] AppState* state() const;
    [[nodiscard]] std::optional<CreatorChallengeSubmission> shownSubmission() const;

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateChanged;
    ScreenNavigator m_navigator;
    ChallengePageActions m_actions;
    QVariant m_values;
    bool m_taken = false;
    CreatorChallengeItem m_challenge;
    std::vector<CreatorChallengeSubmission> m_submissions;
    std::vector<CreatorChallengeCompletion> m_completions;
};

} // namespace vesk
