#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vesk {

namespace snack_bar_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(SnackBarKind)
// Callers say what they show: only errors go through the user-facing
// error wording, so an information text with a link, a path or a line
// break is shown as written.
enum class SnackBarKind { Information, Error };
Q_ENUM_NS(SnackBarKind)
} // namespace snack_bar_kind
using snack_bar_kind::SnackBarKind;

// The kind has no default: every caller says which one it shows.
struct SnackBarKindChoice {
    // Implicit, so a request reads {.kind = SnackBarKind::Error, ...}.
    SnackBarKindChoice(SnackBarKind kind) : value(kind) {} // NOLINT(google-explicit-constructor)
    SnackBarKind value;
};

struct SnackBarRequest {
    SnackBarKindChoice kind;
    QString text = {};
    // An action button when the label is not empty.
    QString actionLabel = {};
    std::function<void()> onAction = {};
    QString key = {};
};

} // namespace vesk
