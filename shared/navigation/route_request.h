#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vesk {

namespace route_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(RouteKind)
// Pages stack up; sheets and dialogs float over them with a barrier. A
// full-screen dialog fills the window like a page but closes like a dialog
// (Escape, no back swipe); opaque, it hides what lies below.
enum class RouteKind { Page, Sheet, Dialog, FullScreenDialog };
Q_ENUM_NS(RouteKind)
} // namespace route_kind
using route_kind::RouteKind;

using RouteId = quint64;

// What to show: a QML component by URL with its initial properties. A page
// or overlay that declares `property var route` is given its handle
// ({id, close(result)}) once loaded.
struct RouteRequest {
    QUrl url;
    QVariantMap properties;
    QString name;
    RouteKind kind = RouteKind::Page;
    // Sheets and dialogs: a tap on the barrier (or Escape) asks to close
    // them without a result.
    bool dismissible = true;
    // Sheets: dragging down closes them.
    bool draggable = true;
    // Sheets: a fixed height in logical pixels, or a share of the window
    // height; neither: the content's own height, at most 9/16 of the window
    // unless scrollControlled.
    double sheetHeight = 0;
    double sheetHeightFraction = 0;
    bool scrollControlled = false;
    bool useSafeArea = false;
    // Full-screen dialogs: false lets the routes below show through.
    bool opaque = true;
    // Non-opaque full-screen dialogs: a barrier of this colour fades in
    // over the routes below, under the content; none when transparent.
    QColor barrierColor = Qt::transparent;
};

} // namespace vesk
