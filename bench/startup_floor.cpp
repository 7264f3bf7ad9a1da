// The start-up floor: Qt Quick alone, one line of Chinese text in the client's font setup, ended
// at its first frame. The client's starts are reported as ratios to this program.
#include "first_frame.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    QFont::insertSubstitutions(QStringLiteral("PingFang SC"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
    QFont font(QStringLiteral("PingFang SC"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);

    QQuickView view;
    view.resize(400, 800);
    view.setColor(QColor(0xF5, 0xF7, 0xFA));
    view.setSource(QUrl(QStringLiteral("qrc:/StartupFloor/Floor.qml")));
    FirstFrame::watch(&view, "floor");
    view.show();
    return app.exec();
}
