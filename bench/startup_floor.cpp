// The start-up floor: Qt Quick alone, one line of Chinese text in the client's font setup, ended
// at its first frame. The client's starts are reported as ratios to this program.
// Built a second time as startup_texts, it shows a first screen's texts alone instead
// ("sign-in" or "home"): the least a screen showing those texts can cost.
#include "first_frame.h"
#include "text_glyph.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    TextGlyph::installFont();

    QQuickView view;
    view.resize(400, 800);
    view.setColor(QColor(0xF5, 0xF7, 0xFA));
#ifdef STARTUP_TEXTS
    const bool home = argc > 1 && qstrcmp(argv[1], "home") == 0;
    view.setSource(QUrl(home ? QStringLiteral("qrc:/StartupTexts/HomeTexts.qml") : QStringLiteral("qrc:/StartupTexts/SignInTexts.qml")));
    FirstFrame::watch(&view, "texts");
#else
    view.setSource(QUrl(QStringLiteral("qrc:/StartupFloor/Floor.qml")));
    FirstFrame::watch(&view, "floor");
#endif
    view.show();
    return app.exec();
}
