import QtQuick

Rectangle {
    width: 400
    height: 800
    color: "#F5F7FA"
    Text {
        anchors.centerIn: parent
        text: "Mirelune"
    }
}
