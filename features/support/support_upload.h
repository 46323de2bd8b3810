#pragma once

#include "core/api/upload/multipart_types.h"
#include "core/json/json_value.h"
#include "core/picked_files/picked_file.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class AccountBoundTolvaneApi;
struct PickedFileSettings;

// A support POST: the attachment (when given) turned into a local path
// (".jpg" when it has no extension) as the file part "attachment", then the
// fields. The copy made for it is removed once the request has settled,
// either way, so a retry copies afresh from the picked file.
[[nodiscard]] QCoro::Task<void> postSupportMultipart(std::shared_ptr<AccountBoundTolvaneApi> api, QString path,
                                                     MultipartFields fields, std::optional<PickedFile> attachment,
                                                     PickedFileSettings settings);

} // namespace vesk
