import QtQuick

Item {
    required property int depth
}
