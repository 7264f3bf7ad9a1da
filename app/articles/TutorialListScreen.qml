import QtQuick
import Mirelune

ArticleListView {
    category: 2
}
