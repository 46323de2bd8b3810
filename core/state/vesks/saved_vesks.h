#pragma once

#include "core/json/json_value.h"
#include "core/state/app_account_boundary.h"
#include "core/util/async/one_shot.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vesk {

class PreferencesStore;
class StateHost;
class VeskItem;

// The vesks the user bookmarked. The service owns the set: a toggle shows at
// once, goes out through a per-vesk queue (requests of one vesk strictly in
// toggle order) and is taken back when refused. Ids an earlier version kept
// only on the device are uploaded once, then their list is deleted.
class SavedVesks : public QObject {
public:
    static constexpr QStringView kLegacyKey = u"vesk_saved_vesks_v1";
    static constexpr int kUploadChunk = 200;
    static constexpr int kPageSize = 100;
    static constexpr int kMaxOffset = 10'000;

    explicit SavedVesks(StateHost& host, QObject* parent = nullptr);

    [[nodiscard]] const QSet<QString>& savedVeskIds() const noexcept { return m_saved; }
    // The ids found in the device list of the earlier version, until uploaded.
    [[nodiscard]] const QSet<QString>& legacyDeviceIds() const noexcept { return m_legacy; }
    [[nodiscard]] bool isVeskSaved(const VeskItem& vesk) const;
    [[nodiscard]] qsizetype pendingMutations() const { return m_mutations.size(); }

    // The refresh's preference step: the device list of the earlier version.
    // Its ids show as saved at once; an absent list changes nothing (the
    // service's set stays as loaded).
    [[nodiscard]] QCoro::Task<void> loadSavedVeskPrefs(std::shared_ptr<PreferencesStore> preferences);
    // Uploads the device ids in chunks, downloads the service's set page by
    // page and then deletes the device list. An invalid-auth failure passes
    // to the caller; other failures keep the set and show their text.
    [[nodiscard]] QCoro::Task<void> loadSavedVesks();
    // The saved state after the toggle.
    [[nodiscard]] QCoro::Task<bool> toggleSavedVesk(VeskItem vesk);
    // Waits for the vesk's previous request (whatever its outcome), then
    // saves or unsaves through the account-bound client; fails with
    // "stale_auth_context" without sending when the account changed.
    [[nodiscard]] QCoro::Task<JsonObject> queueSavedVeskMutation(QString veskId, bool save, AppAccountBoundary boundary);

    // A vesk that became unavailable leaves every field.
    void forgetVesk(const QString& veskId);
    // The account reset, in its two steps.
    void resetSavedIds();
    void resetMutations();

private:
    using Pending = std::shared_ptr<OneShot<JsonObject>>;

    [[nodiscard]] QCoro::Task<void> sendMutation(QString veskId, bool save, AppAccountBoundary boundary, Pending previous,
                                                 Pending mine);
    [[nodiscard]] QCoro::Task<void> syncFromService(AppAccountBoundary boundary);
    void replaceSaved(const QString& veskId, bool saved);

    StateHost& m_host;
    QSet<QString> m_saved;
    QSet<QString> m_legacy;
    QHash<QString, qint64> m_toggleGenerations;
    QHash<QString, Pending> m_mutations;
};

} // namespace vesk
