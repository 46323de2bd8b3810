import QtQuick

Item {
    width: 10 +
}
