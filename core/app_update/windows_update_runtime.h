#pragma once

#include "core/app_update/app_update_offer.h"
#include "core/app_update/app_update_progress.h"
#include "core/util/async/shared_task.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class HttpClient;
class TimerSource;

struct WindowsUpdateRuntimeOptions {
    // A new client for each download; a QtHttpClient when empty.
    std::function<std::shared_ptr<HttpClient>()> httpClients;
    // The head and chunk limits run on these; Qt timers when empty.
    std::shared_ptr<TimerSource> timers;
};

// Downloads the published Windows installer into the update folder, proves
// it is the file the policy describes (size, SHA-256 of the file read back)
// and keeps the one progress record the screens poll. The entry creates one
// for the process and hands it to the app-info bridge; at most one download
// runs at a time.
class WindowsUpdateRuntime : public std::enable_shared_from_this<WindowsUpdateRuntime> {
    struct Tag {
        explicit Tag() = default;
    };

public:
    [[nodiscard]] static std::shared_ptr<WindowsUpdateRuntime> create(WindowsUpdateRuntimeOptions options = {});
    WindowsUpdateRuntime(Tag, WindowsUpdateRuntimeOptions options);
    ~WindowsUpdateRuntime();
    WindowsUpdateRuntime(const WindowsUpdateRuntime&) = delete;
    WindowsUpdateRuntime& operator=(const WindowsUpdateRuntime&) = delete;

    // A non-empty folder (trimmed) becomes the update folder.
    void configure(const QString& folder);
    // Starts the download, joins the one running for this offer, or refuses
    // another offer's; answers the progress.
    [[nodiscard]] QCoro::Task<AppUpdateProgress> start(AppUpdateOffer offer);
    // The verified installer's path for this offer, moving to "installing";
    // none (and nothing changed) before it is ready.
    [[nodiscard]] std::optional<QString> beginInstall(const AppUpdateOffer& offer);
    // The download itself; never throws, every failure ends in fail().
    [[nodiscard]] QCoro::Task<void> downloadAndVerify(AppUpdateOffer offer);
    void fail(QString message);

    [[nodiscard]] const AppUpdateProgress& progress() const noexcept { return m_progress; }
    void setProgress(AppUpdateProgress progress) { m_progress = std::move(progress); }
    [[nodiscard]] const QString& updateDirectory() const noexcept { return m_updateDirectory; }
    [[nodiscard]] const QString& activeKey() const noexcept { return m_activeKey; }
    [[nodiscard]] const QString& installerPath() const noexcept { return m_installerPath; }
    [[nodiscard]] bool isDownloading() const noexcept { return m_task.isRunning(); }
    // Completes once no download is in flight.
    [[nodiscard]] QCoro::Task<void> whenDownloadEnds();

    static constexpr qint64 kHeadTimeoutMicros = 20'000'000;
    static constexpr qint64 kChunkTimeoutMicros = 45'000'000;

private:
    [[nodiscard]] std::shared_ptr<HttpClient> newHttpClient() const;

    WindowsUpdateRuntimeOptions m_options;
    QString m_updateDirectory;
    QString m_activeKey;
    QString m_installerPath;
    AppUpdateProgress m_progress;
    SharedTask<void> m_task;
};

inline constexpr char16_t kUpdateUnavailableMessage[] = u"Безопасная загрузка обновления недоступна.";
inline constexpr char16_t kUpdateBusyMessage[] = u"Дождитесь завершения текущей загрузки.";
inline constexpr char16_t kInstallerNameMessage[] = u"Имя установщика не прошло проверку.";
inline constexpr char16_t kDownloadFailedMessage[] =
    u"Не удалось безопасно загрузить обновление. Проверьте подключение и повторите попытку.";

} // namespace vesk
