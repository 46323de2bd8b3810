#include "features/support/support_attachments.h"

#include "core/api/user_facing_error.h"
#include "core/links/web_links.h"
#include "core/picked_files/tolvane_platform_file_picker.h"
#include "core/util/errors.h"
#include "features/support/support_ticket_rules.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include <QUrl>

namespace vesk {

namespace {

const QString kPhoto = QStringLiteral("photo");
const QString kFile = QStringLiteral("file");

QCoro::Task<std::optional<PickedFile>> pickFile(FileOpenDialog* dialog, bool photo)
{
    TolvanePlatformFilePicker picker(*dialog);
    if (photo) {
        auto picking = picker.pick(0, QStringLiteral("image/*"));
        const std::optional<PlatformPickedFile> picked = co_await std::move(picking);
        co_return picked ? std::optional<PickedFile>(picked->toPickedFile()) : std::nullopt;
    }
    auto picking = picker.pick(support::kMaxAttachmentBytes);
    const std::optional<PlatformPickedFile> picked = co_await std::move(picking);
    if (!picked) {
        co_return std::nullopt;
    }
    if (!support::isAllowedAttachment(picked->name, picked->path)) {
        throw FormatError(QStringLiteral("unsupported_support_attachment"));
    }
    co_return picked->toPickedFile();
}

} // namespace

QString supportAttachmentChoiceRouteName()
{
    return QStringLiteral("support-attachment-choice");
}

void showSupportSnack(UiHost* host, const QString& text)
{
    if (AppSnackBars* bars = host ? host->snackBars() : nullptr) {
        bars->showAppSnackBar({.kind = SnackBarKind::Error, .text = text});
    }
}

QCoro::Task<std::optional<PickedFile>> pickSupportAttachment(QPointer<QObject> view, UiHost* host,
                                                             FileOpenDialog* dialog)
{
    if (!host || !dialog || !view) {
        co_return std::nullopt;
    }
    RouteRequest sheet;
    sheet.url = QUrl(QStringLiteral("qrc:/Vesk/Support/SupportAttachmentChoiceSheet.qml"));
    sheet.name = supportAttachmentChoiceRouteName();
    sheet.kind = RouteKind::Sheet;
    auto choosing = showRoute(*host, std::move(sheet));
    const QString choice = (co_await std::move(choosing)).toString();
    if (!view || (choice != kPhoto && choice != kFile)) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    bool unsupported = false;
    std::optional<PickedFile> picked;
    try {
        auto picking = pickFile(dialog, choice == kPhoto);
        picked = co_await std::move(picking);
    } catch (const FormatError&) {
        unsupported = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!view) {
        co_return std::nullopt;
    }
    if (unsupported) {
        showSupportSnack(host, QStringLiteral("Поддерживаются JPG, PNG, WEBP, PDF и TXT до 10 МБ."));
        co_return std::nullopt;
    }
    if (failure) {
        showSupportSnack(host, userFacingError(failure, QStringLiteral("Не удалось выбрать вложение.")));
        co_return std::nullopt;
    }
    co_return picked;
}

void openSupportAttachment(UiHost* host, const QString& url, const TolvaneLinkLauncher::UrlOpener& opener)
{
    const QString text = url.trimmed();
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid() || !links::isSafeExternalWebUri(text)) {
        showSupportSnack(host, QStringLiteral("Ссылка на вложение недоступна."));
        return;
    }
    bool opened = false;
    std::exception_ptr failure;
    try {
        opened = opener && opener(uri);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!opened) {
        const QString reason = failure ? userFacingError(failure, QStringLiteral("Не удалось открыть вложение."))
                                       : userFacingErrorText(QStringLiteral("attachment_open_failed"),
                                                             QStringLiteral("Не удалось открыть вложение."));
        showSupportSnack(host, reason);
    }
}

} // namespace vesk
