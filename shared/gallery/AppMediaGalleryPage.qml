import QtQuick
import Vesk.Ui

// The full-screen gallery: a pager of pictures and videos on black, the HUD
// over it, swipe-down to close. Indices are the page's own; the opener maps
// them back to its caller's. A video page shows its poster until the post
// video viewer is hosted here.
FocusScope {
    id: page
    objectName: "app-media-gallery"

    property var urls: []
    // Per page: whether it is a video, and the picture a video page shows.
    property var videoAt: []
    property var posterUrls: []
    property int initialIndex: 0
    property bool matureContent: false
    // Per page: true, false or undefined (no answer).
    property var matureAt: []
    property bool allowSave: true
    property var saveAllowedAt: []
    // function(index) returning a list of {icon, label, onSelect}, or null.
    property var menuActions: null
    // The navigator the mature-content dialog opens on.
    property QtObject navigator
    // The first video's start (ms), sound and lent player, and what video
    // pages report views and engagement with; the poster stand-in plays
    // nothing, so it reads none of them yet.
    property real initialVideoPosition: 0
    property bool initiallyMuted: false
    property var videoHandoff: null
    property var onVideoQualifiedView: null
    property var recommendation: null
    // A component made for the current page along the bottom edge; it is
    // given the page's `index`.
    property Component bottomBuilder: null
    readonly property alias galleryState: state_
    readonly property alias pager: pager

    signal closeRequested()
    signal saveRequested(int index)

    focus: true
    Keys.onEscapePressed: page.close()
    Keys.onLeftPressed: page.turn(-1)
    Keys.onRightPressed: page.turn(1)

    function close() { page.closeRequested() }

    function turn(step) {
        const target = state_.keyTarget(step, pager.width > 0 && pager.count === state_.count)
        if (target < 0)
            return
        if (!TolvaneTheme.animationsEnabled) {
            keyMove.stop()
            pager.currentIndex = target
            pager.positionViewAtIndex(target, ListView.Beginning)
            state_.currentIndex = target
            return
        }
        keyMove.toPage = target
        keyMove.from = pager.contentX
        keyMove.to = pager.originX + target * pager.width
        keyMove.restart()
    }

    function save() {
        if (state_.beginSave())
            page.saveRequested(state_.currentIndex)
    }

    AppMediaGalleryPageState {
        id: state_
        urls: page.urls
        videoAt: page.videoAt
        matureAt: page.matureAt
        matureContent: page.matureContent
        allowSave: page.allowSave
        saveAllowedAt: page.saveAllowedAt
        hasMenuActions: typeof page.menuActions === "function"
        initialIndex: page.initialIndex
    }

    NumberAnimation {
        id: keyMove
        property int toPage: 0
        target: pager
        property: "contentX"
        duration: 180
        easing.type: Easing.OutCubic
        onFinished: {
            // The range may already have moved the current index along.
            pager.currentIndex = keyMove.toPage
            state_.currentIndex = keyMove.toPage
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    SwipeDownToDismiss {
        id: swipe
        anchors.fill: parent
        dismissDistance: 108
        dismissEnabled: !state_.pagingLocked
        onDismissed: page.close()

        ListView {
            id: pager
            objectName: "app-media-gallery-pages"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            interactive: !state_.pagingLocked
            // One page built on either side.
            cacheBuffer: Math.max(1, width)
            reuseItems: false
            // Pages only once laid out: at zero width every page would fit
            // and be built at once.
            model: width > 0 && height > 0 ? state_.count : 0
            // Only the user's drags turn pages from here: the index the view
            // picks when its model arrives is not a turn. Moves of the state
            // (the initial page, a list that came later) are followed.
            onCurrentIndexChanged: if (!keyMove.running && (moving || dragging)) state_.currentIndex = currentIndex
            onMovementEnded: if (!keyMove.running && currentIndex !== state_.currentIndex) state_.currentIndex = currentIndex
            onCountChanged: follow()
            Component.onCompleted: follow()

            function follow() {
                if (keyMove.running || count !== state_.count || currentIndex === state_.currentIndex)
                    return
                currentIndex = state_.currentIndex
                positionViewAtIndex(currentIndex, ListView.Beginning)
            }

            Connections {
                target: state_
                function onCurrentChanged() { pager.follow() }
            }

            delegate: Item {
                id: cell
                required property int index
                readonly property bool current: index === state_.currentIndex
                readonly property bool video: { state_.count; state_.videoAt; return state_.isVideo(index) }
                readonly property bool mature: { state_.count; state_.matureContent; state_.matureAt; return state_.isMature(index) }
                readonly property bool heldBack: { state_.revision; return mature && !current && !state_.isRevealed(index) }
                readonly property string url: state_.urls[index] || ""

                objectName: { cell.video; return state_.pageKey(cell.index) }
                width: pager.width
                height: pager.height
                clip: true

                // A hidden mature page that is not current loads nothing.
                MatureContentGate {
                    objectName: "app-media-gallery-gate-" + cell.index
                    anchors.fill: parent
                    visible: !cell.heldBack
                    mature: cell.mature
                    contentId: state_.contentId(cell.index)
                    navigator: page.navigator
                    onRevealed: state_.reveal(cell.index)

                    Loader {
                        width: cell.width
                        height: cell.height
                        active: !cell.heldBack
                        sourceComponent: cell.video ? videoStandIn : picture
                    }
                }

                TapHandler {
                    onSingleTapped: state_.toggleHud()
                }

                Component {
                    id: picture
                    MediaZoomViewport {
                        objectName: "app-media-gallery-zoom-" + cell.index
                        maxScale: 5
                        doubleTapZoom: true
                        active: cell.current
                        onZoomChanged: (zoomedIn) => { if (cell.current) state_.pageZoomChanged(cell.index, zoomedIn) }
                        DemoMediaImage {
                            objectName: "app-media-gallery-image-" + cell.index
                            anchors.fill: parent
                            url: cell.url
                            fit: "contain"
                            diskCache: true
                            placeholder: spinner
                            errorView: broken
                        }
                    }
                }

                // Stands in for the post video viewer: the poster, no playback.
                Component {
                    id: videoStandIn
                    Item {
                        objectName: "app-media-gallery-video-stand-in-" + cell.index
                        DemoMediaImage {
                            anchors.fill: parent
                            url: page.posterUrls[cell.index] || ""
                            fit: "contain"
                            diskCache: true
                            placeholder: spinner
                            errorView: broken
                        }
                        TolvaneIcon {
                            anchors.centerIn: parent
                            name: "play_circle_outline"
                            size: 64
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    Component {
        id: spinner
        Item {
            TolvaneProgressRing {
                anchors.centerIn: parent
                width: 36
                height: 36
                color: "white"
            }
        }
    }

    Component {
        id: broken
        Item {
            TolvaneIcon {
                anchors.centerIn: parent
                name: "broken_image"
                size: 56
                color: "white"
            }
        }
    }

    MediaHudVisibility {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        shown: state_.hudVisible
        MediaHudButton {
            objectName: "app-media-gallery-close"
            iconName: "close"
            label: "Закрыть просмотр"
            pressAction: () => page.close()
        }
    }

    MediaHudVisibility {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        shown: state_.hudVisible
        visible: state_.showsMenu
        FullscreenMediaMenu {
            objectName: "app-media-gallery-menu"
            download: state_.currentMaySave ? (() => page.save()) : null
            downloadKey: "app-media-gallery-download"
            downloading: state_.saving
            actions: typeof page.menuActions === "function" ? (page.menuActions(state_.currentIndex) || []) : []
        }
    }

    MediaHudVisibility {
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: state_.counterInset
        anchors.rightMargin: state_.counterInset
        shown: state_.hudVisible
        visible: state_.count >= 2
        Item {
            width: parent.width
            height: counter.implicitHeight
            MediaHudPill {
                id: counter
                objectName: "app-media-gallery-counter"
                anchors.horizontalCenter: parent.horizontalCenter
                text: state_.counterText
                font.pointSize: 16
                font.weight: Font.DemiBold
                shadowed: true
            }
        }
    }

    MediaHudVisibility {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        height: bottom.item ? bottom.item.implicitHeight : 0
        shown: state_.hudVisible
        visible: page.bottomBuilder !== null
        Loader {
            id: bottom
            objectName: "app-media-gallery-bottom"
            width: parent.width
            height: item ? item.implicitHeight : 0
            sourceComponent: page.bottomBuilder
            onLoaded: {
                if ("index" in item)
                    item.index = Qt.binding(() => state_.currentIndex)
            }
        }
    }
}
