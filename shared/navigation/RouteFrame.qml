import QtQuick
import Vesk.Ui

// One route of a navigator: a page, a sheet or a dialog, with its opening
// and closing transitions.
FocusScope {
    id: frame

    required property TolvaneNavigator navigator
    required property var routeId
    required property url url
    required property int kind
    required property var properties
    required property bool exiting
    required property bool current
    required property bool covered
    required property bool dismissible
    required property bool draggable
    required property real sheetHeight
    required property real sheetHeightFraction
    required property bool scrollControlled
    required property bool opaque
    required property color barrierColor

    readonly property bool isPage: kind === RouteKind.Page
    readonly property bool isFullScreen: kind === RouteKind.FullScreenDialog
    // Laid out over the whole window.
    readonly property bool fillsWindow: isPage || isFullScreen
    readonly property bool isSheet: kind === RouteKind.Sheet
    // A see-through full-screen dialog may bring its own barrier.
    readonly property bool fullScreenBarrier: isFullScreen && !opaque && barrierColor.a > 0
    readonly property bool animate: TolvaneTheme.animationsEnabled
    readonly property var d: TolvaneTheme.data
    readonly property Item content: loader.item
    // 0 closed … 1 open.
    property real progress: 0
    property real dragOffset: 0

    objectName: "route-" + routeId
    // Covered pages stay built but are neither drawn nor hit nor focused.
    visible: !covered
    enabled: current
    focus: current

    function reportLater(entered) {
        const nav = navigator
        const id = routeId
        Qt.callLater(function () {
            if (entered)
                nav.enterFinished(id)
            else
                nav.exitFinished(id)
        })
    }

    Component.onCompleted: {
        loader.setSource(url, properties)
        if (loader.item && ("route" in loader.item)) {
            const nav = navigator
            const id = routeId
            loader.item.route = { id: id, close: function (result) { nav.close(id, result) } }
        }
        if (animate) {
            opening.start()
        } else {
            progress = 1
            reportLater(true)
        }
    }

    onExitingChanged: {
        if (!exiting)
            return
        opening.stop()
        if (animate) {
            closing.start()
        } else {
            progress = 0
            reportLater(false)
        }
    }

    Keys.onEscapePressed: (event) => {
        if (!isPage && dismissible)
            navigator.back()
        event.accepted = !isPage
    }

    NumberAnimation {
        id: opening
        target: frame
        property: "progress"
        to: 1
        duration: frame.isPage ? 300 : 220
        easing.type: Easing.OutCubic
        onFinished: frame.reportLater(true)
    }
    NumberAnimation {
        id: closing
        target: frame
        property: "progress"
        to: 0
        duration: frame.isPage ? 220 : 180
        easing.type: Easing.InCubic
        onFinished: frame.reportLater(false)
    }

    // The modal barrier of sheets and dialogs.
    Rectangle {
        objectName: "route-barrier-" + frame.routeId
        anchors.fill: parent
        visible: !frame.fillsWindow || frame.fullScreenBarrier
        color: frame.fullScreenBarrier ? frame.barrierColor : "black"
        opacity: (frame.fullScreenBarrier ? 1 : 0.54) * frame.progress

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (frame.dismissible && frame.current)
                    frame.navigator.back()
            }
        }
    }

    Item {
        id: pageBox
        visible: frame.fillsWindow
        width: frame.width
        height: frame.height
        opacity: frame.progress
        // Fade upwards: in from a little below.
        y: (1 - frame.progress) * frame.height * 0.08
    }

    Rectangle {
        id: dialogBox
        visible: frame.kind === RouteKind.Dialog
        anchors.centerIn: parent
        width: Math.min(560, Math.max(280, frame.width - 80))
        height: loader.item ? Math.min(frame.height - 48, loader.item.implicitHeight) : 0
        radius: frame.d.dialogRadius
        color: frame.d.dialogBackground
        opacity: frame.progress
        scale: 0.92 + 0.08 * frame.progress
        clip: true
    }

    Rectangle {
        id: sheetBox
        readonly property real maxWidth: frame.d.sheetMaxWidth > 0 ? frame.d.sheetMaxWidth : frame.width
        readonly property real handleSpace: frame.d.sheetHandleHeight + 22
        readonly property real contentHeight: loader.item ? loader.item.implicitHeight : 0
        visible: frame.isSheet
        width: Math.min(frame.width, maxWidth)
        height: frame.sheetHeight > 0 ? Math.min(frame.height, frame.sheetHeight)
              : frame.sheetHeightFraction > 0 ? frame.height * frame.sheetHeightFraction
              : Math.min(contentHeight + handleSpace, frame.scrollControlled ? frame.height : frame.height * 9 / 16)
        x: (frame.width - width) / 2
        y: frame.height - height * frame.progress + frame.dragOffset
        radius: frame.d.sheetTopRadius
        color: frame.d.sheetModalBackground

        // Square bottom corners.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }

        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 11
            width: frame.d.sheetHandleWidth
            height: frame.d.sheetHandleHeight
            radius: height / 2
            color: frame.d.sheetHandleColor
        }

        DragHandler {
            enabled: frame.isSheet && frame.draggable
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onTranslationChanged: frame.dragOffset = Math.max(0, translation.y)
            onActiveChanged: {
                if (active)
                    return
                const far = frame.dragOffset > sheetBox.height / 3 || centroid.velocity.y > 700
                frame.dragOffset = 0
                if (far && frame.current)
                    frame.navigator.back()
            }
        }
    }

    Loader {
        id: loader
        parent: frame.fillsWindow ? pageBox : frame.isSheet ? sheetBox : dialogBox
        x: 0
        y: frame.isSheet ? sheetBox.handleSpace : 0
        width: parent ? parent.width : 0
        height: frame.fillsWindow ? pageBox.height
              : frame.isSheet ? sheetBox.height - sheetBox.handleSpace : (item ? item.implicitHeight : 0)
        focus: true
    }
}
