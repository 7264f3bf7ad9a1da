import QtQuick
import Mirelune

ArticleListView {
    category: 3
}
