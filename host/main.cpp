// The host program: the application, its one window and the view the library draws into.
#include "app_delegate.h"
#include "main_app_window.h"

int main(int argc, char *argv[])
{
    AppDelegate app(argc, argv);
    MainAppWindow window;
    window.show();
    return app.exec();
}
