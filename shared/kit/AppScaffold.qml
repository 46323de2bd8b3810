import QtQuick
import Vesk.Ui

// The frame of a full page: the background, a header row (leading view,
// the title or a title view, trailing view) inside the header margins, and
// the body below it; with overlayHeader the body fills the page and the
// header floats over its top. The backdrop, when given, lies behind all.
// The safe area is the desktop's (none); the rule reads it from one place.
Rectangle {
    id: scaffold

    property string title
    default property alias body: bodySlot.data
    property Component leading: null
    property Component trailing: null
    property Component titleView: null
    property Component backdrop: null
    property color backgroundColor: TolvaneTheme.bg
    property bool compactHeader: false
    property bool overlayHeader: false
    readonly property var safeArea: TolvaneKit.safeArea
    readonly property var metrics: TolvaneTheme.metrics
    readonly property var headerPadding: TolvaneKit.headerPaddingOf(metrics, compactHeader)
    readonly property alias header: headerRow
    readonly property alias bodyArea: bodySlot

    color: backgroundColor
    implicitWidth: 400
    implicitHeight: 600

    Loader {
        anchors.fill: parent
        active: scaffold.backdrop !== null
        sourceComponent: scaffold.backdrop
    }

    Item {
        id: bodySlot
        objectName: scaffold.objectName ? scaffold.objectName + "-body" : ""
        x: scaffold.safeArea.left
        y: scaffold.overlayHeader ? 0 : headerRow.y + headerRow.height
        width: scaffold.width - scaffold.safeArea.left - scaffold.safeArea.right
        height: scaffold.height - y
    }

    Item {
        id: headerRow
        objectName: scaffold.objectName ? scaffold.objectName + "-header" : ""
        x: scaffold.safeArea.left
        y: scaffold.safeArea.top
        width: scaffold.width - scaffold.safeArea.left - scaffold.safeArea.right
        height: scaffold.headerPadding.top + band.height + scaffold.headerPadding.bottom

        Item {
            id: band
            x: scaffold.headerPadding.left
            y: scaffold.headerPadding.top
            width: Math.max(0, headerRow.width - scaffold.headerPadding.left - scaffold.headerPadding.right)
            height: Math.max(leadingSlot.height, titleSlot.height, trailingSlot.height)

            Loader {
                id: leadingSlot
                anchors.verticalCenter: parent.verticalCenter
                active: scaffold.leading !== null
                sourceComponent: scaffold.leading
            }
            Item {
                id: titleSlot
                x: leadingSlot.item ? leadingSlot.width + 10 : 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, band.width - x - (trailingSlot.item ? trailingSlot.width : 0))
                height: titleViewSlot.item ? titleViewSlot.height : titleText.height
                Accessible.role: Accessible.Heading
                Accessible.name: scaffold.title

                TolvaneText {
                    id: titleText
                    objectName: scaffold.objectName ? scaffold.objectName + "-title" : ""
                    visible: !titleViewSlot.item
                    width: parent.width
                    text: scaffold.title
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, scaffold.metrics.scale(23, 27, 21), 700,
                                                            TolvaneTheme.data.titleLarge.lineHeight, -0.35)
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Loader {
                    id: titleViewSlot
                    width: parent.width
                    active: scaffold.titleView !== null
                    sourceComponent: scaffold.titleView
                }
            }
            Loader {
                id: trailingSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                active: scaffold.trailing !== null
                sourceComponent: scaffold.trailing
            }
        }
    }
}
