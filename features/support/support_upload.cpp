#include "features/support/support_upload.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/picked_files/picked_file_road.h"

namespace vesk {

QCoro::Task<void> postSupportMultipart(std::shared_ptr<AccountBoundTolvaneApi> api, QString path,
                                       MultipartFields fields, std::optional<PickedFile> attachment,
                                       PickedFileSettings settings)
{
    QStringList materialized;
    std::exception_ptr failure;
    try {
        MultipartFiles files;
        if (attachment) {
            auto materializing = materializePickedFile(*attachment, QStringLiteral(".jpg"), false, settings);
            materialized.append(co_await std::move(materializing));
            files.append({QStringLiteral("attachment"), materialized.first()});
        }
        auto posting = api->postMultipart(path, files, fields);
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    removeMaterializedPickedFiles(materialized, settings);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vesk
