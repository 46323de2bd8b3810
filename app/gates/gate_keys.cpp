#include "app/gates/gate_keys.h"

namespace vesk::gate_keys {

QString themeChoiceOption(const QString& optionKey)
{
    return QStringLiteral("theme-choice-") + optionKey;
}

} // namespace vesk::gate_keys
