#pragma once

#include <QString>
#include <QVariant>

namespace vesk {

// One call on a method channel: the method name (compared exactly) and one
// argument value of the codec's value set.
struct MethodCall {
    QString method;
    QVariant arguments;
};

} // namespace vesk
