import QtQuick
import QtQuick.Controls.Basic
import Mirelune

// A news item or an about text: the indigo back tile and the title on one line, the article below.
Page {
    id: page
    property double articleId: 0
    property string articleTitle: ""
    background: Rectangle { color: Theme.background }

    ArticleDetailState {
        id: detail
        articleId: page.articleId
        title: page.articleTitle
    }
    Component.onCompleted: detail.reload()

    Shortcut {
        sequence: "Esc"
        enabled: page.visible
        onActivated: Navigator.pop()
    }

    header: TileTopBar {
        title: detail.title
        tileColor: Theme.indigo
        tileGround: Theme.indigoGround
        onBack: Navigator.pop()
    }

    ArticleDetailBody {
        anchors.fill: parent
        detail: detail
    }
}
