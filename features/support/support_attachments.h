#pragma once

#include "core/links/tolvane_link_launcher.h"
#include "core/picked_files/picked_file.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class FileOpenDialog;
class UiHost;

// The name of the choice sheet's route and the answers it closes with.
[[nodiscard]] QString supportAttachmentChoiceRouteName();

// One attachment for a ticket or a reply: the choice sheet ("Фото или
// скриншот" or "Файл PDF или TXT"), then the system dialog. Photos are
// picked filtered to images and used as they are until the image editor
// comes. A file must be JPG, PNG, WEBP, PDF or TXT of at most 10 MiB;
// failures are told by a snack bar while the view lives. None when nothing
// was chosen or the view is gone.
[[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickSupportAttachment(QPointer<QObject> view, UiHost* host,
                                                                           FileOpenDialog* dialog);

// Opens an attachment's "url" (trimmed) when it is a public http(s) web
// address; anything else, a local host or an IP literal included, gets
// "Ссылка на вложение недоступна.". A launcher that opens nothing fails
// with "attachment_open_failed", told by a snack bar.
void openSupportAttachment(UiHost* host, const QString& url, const TolvaneLinkLauncher::UrlOpener& opener);

// An error snack bar on the host's bar, when it has one.
void showSupportSnack(UiHost* host, const QString& text);

} // namespace vesk
