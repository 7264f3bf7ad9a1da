// The host program: the application, its one window and the view the library draws into.
#include "app_delegate.h"
#include "main_app_window.h"

#include "export_command.h"

int main(int argc, char *argv[])
{
    // The calendar export runs without a window (scripts, cron).
    if (mirelune_is_export_command(argc, argv))
        return mirelune_export_command(argc, argv);
    AppDelegate app(argc, argv);
    MainAppWindow window;
    window.show();
    return app.exec();
}
