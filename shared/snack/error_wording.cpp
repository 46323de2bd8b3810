#include "shared/snack/error_wording.h"

namespace vesk {

QString fallbackErrorWording(const QString&)
{
    return QStringLiteral("Не удалось выполнить действие. Попробуйте ещё раз.");
}

} // namespace vesk
