import QtQuick
import Mirelune
import Mirelune.Html

// The body of an article page: status, or the rendered HTML in a white card.
Item {
    id: body
    property ArticleDetailState detail
    // The article is laid out on a worker thread: until its first layout, the loading figure.
    readonly property bool layingOut: html.busy && html.documentHeight === 0

    StatusView {
        anchors.fill: parent
        mode: body.detail.mode === "content" ? (body.layingOut ? "loading" : "") : body.detail.mode
        figure: true
        loadingText: "正在加载内容..."
        errorTitle: "加载失败"
        errorText: body.detail.errorText
        retryText: "重新加载"
        emptyText: "暂无内容"
        emptyIcon: "article"
        onRetry: body.detail.reload()
    }

    Flickable {
        id: flick
        objectName: "articleScroll"
        anchors.fill: parent
        visible: body.detail.mode === "content" && !body.layingOut
        contentWidth: width
        contentHeight: card.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollHandle { flickable: flick }

        function scrollBy(dy) {
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy))
        }
        Keys.onUpPressed: scrollBy(-40)
        Keys.onDownPressed: scrollBy(40)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space) {
                scrollBy(height - 40); event.accepted = true
            } else if (event.key === Qt.Key_PageUp) {
                scrollBy(-(height - 40)); event.accepted = true
            } else if (event.key === Qt.Key_Home) {
                contentY = 0; event.accepted = true
            } else if (event.key === Qt.Key_End) {
                scrollBy(contentHeight); event.accepted = true
            }
        }

        Rectangle {
            id: card
            x: 16
            y: 16
            width: flick.width - 32
            height: html.height + 40
            radius: 12
            color: Theme.white

            HtmlView {
                id: html
                objectName: "articleHtml"
                x: 20
                y: 20
                width: card.width - 40
                height: implicitHeight
                html: body.detail.mode === "content" ? body.detail.content : ""
                visibleTop: flick.contentY - card.y - y
                visibleHeight: flick.height
                focus: true
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: body.detail.title
                Accessible.description: plainText
                Keys.forwardTo: [flick]
            }
        }
    }
}
