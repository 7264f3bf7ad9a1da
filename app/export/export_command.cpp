/*
 * Runs the calendar export from the command line with no window. mirelune_is_export_command spots
 * the option; mirelune_export_command parses the arguments, installs its own services over the
 * stored session and runs the export coroutine inside a private event loop. run awaits exportWith,
 * which checks the session, fetches the active events, checks the session again and writes the
 * file, turning each failure into an Outcome with its status; run then quits the loop. The
 * outcome's line goes to stdout on success and to stderr otherwise, its status becomes the exit
 * code, and the services installed before are put back first.
 */
#include "export_command.h"

#include "api_service.h"
#include "auth_service.h"
#include "failure.h"
#include "http_client.h"
#include "ics_export.h"
#include "messages.h"
#include "navigator.h"
#include "preferences.h"
#include "secure_store.h"
#include "services.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// The option both marks the command and takes the file name after it; it is compared raw against
// argv before any Qt parsing.
const char *const kOption = "--export-ics";

struct Outcome {
    int status = ExportDone;
    QString line;
};

struct Request {
    QString file;
    IcsOptions options;
};

std::optional<Request> parse(const QStringList &args, QString *error)
{
    Request r;
    bool haveFile = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String(kOption) && !haveFile) {
            if (i + 1 < args.size())
                r.file = args[++i];
            // A missing or empty value, or another option such as "--rscale" in the file's place,
            // leaves haveFile false. The loop then stops and the missing-file error follows.
            haveFile = !r.file.isEmpty() && !r.file.startsWith(QLatin1String("--"));
            if (!haveFile)
                break;
        } else if (a == QLatin1String("--years") && i + 1 < args.size()) {
            bool ok = false;
            r.options.years = args[++i].toInt(&ok);
            // Only 1 to kIcsMaxYears is accepted: "0", "abc" and "81" each end the parse with an
            // error.
            if (!ok || r.options.years < 1 || r.options.years > kIcsMaxYears) {
                *error = QStringLiteral("年数应为1到%1之间的整数").arg(kIcsMaxYears);
                return std::nullopt;
            }
        } else if (a == QLatin1String("--rscale")) {
            r.options.rscale = true;
        } else {
            *error = QStringLiteral("无法识别的参数: %1").arg(a);
            return std::nullopt;
        }
    }
    if (!haveFile) {
        *error = QStringLiteral("缺少导出文件名");
        return std::nullopt;
    }
    return r;
}

QCoro::Task<Outcome> exportWith(Request request)
{
    AuthService &auth = Services::auth();
    try {
        co_await auth.initialize();
    } catch (const std::exception &e) {
        co_return Outcome{ExportNotSignedIn, QStringLiteral("无法读取登录状态: ") + withoutExceptionPrefix(asFailure(e).printable())};
    }
    if (!auth.isLoggedIn())
        co_return Outcome{ExportNotSignedIn, QStringLiteral("未登录，请先在 Mirelune 中登录后再导出")};
    QList<Event> events;
    try {
        events = co_await ApiService::getAllActiveEvents();
    } catch (const std::exception &e) {
        co_return Outcome{ExportFetchFailed, QStringLiteral("导出失败: ") + withoutExceptionPrefix(asFailure(e).printable())};
    }
    // The login state is read again after the fetch, so a session that ended meanwhile reports not
    // signed in instead of writing a file.
    if (!auth.isLoggedIn())
        co_return Outcome{ExportNotSignedIn, QStringLiteral("登录已失效，请先在 Mirelune 中重新登录后再导出")};
    // The session's origin goes into every UID, so entries from different backends stay distinct.
    request.options.origin = auth.baseUrl();
    try {
        const int written = writeIcsFile(request.file, events, request.options);
        co_return Outcome{ExportDone, QStringLiteral("已导出 %1 个事件到 %2").arg(written).arg(request.file)};
    } catch (const std::exception &e) {
        co_return Outcome{ExportWriteFailed, QStringLiteral("导出失败: ") + withoutExceptionPrefix(asFailure(e).printable())};
    }
}

// outcome points at a local of mirelune_export_command. It stays alive because app.exec() does not
// return until exit is called below.
QCoro::Task<void> run(Request request, Outcome *outcome)
{
    // Every failure ends here: the event loop below always quits.
    try {
        *outcome = co_await exportWith(std::move(request));
    } catch (const std::exception &e) {
        *outcome = Outcome{ExportFetchFailed, QStringLiteral("导出失败: ") + withoutExceptionPrefix(asFailure(e).printable())};
    }
    // This only stops the event loop; the process exit status comes from outcome.
    QCoreApplication::exit(0);
}

} // namespace

// A plain strcmp over argv, so it works before any QCoreApplication exists; only an exact match
// counts.
bool mirelune_is_export_command(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kOption) == 0)
            return true;
    }
    return false;
}

int mirelune_export_command(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<Request> request = parse(app.arguments(), &error);
    if (!request) {
        std::fprintf(stderr, "%s\n用法: mirelune --export-ics 文件 [--years 年数] [--rscale]\n", error.toUtf8().constData());
        return ExportUsage;
    }
    // The same services the window's start builds, over the same stored session.
    SharedPreferencesPlugin preferences;
    AuthService auth(AuthService::builtOrigins(), preferences, std::make_shared<KeychainStore>());
    Navigator navigator;
    Messages messages;
    HttpTransport transport;
    // install returns the set it replaced. The new services are locals of this frame, so the old
    // set must be restored after the loop, before they go out of scope.
    const Services::Set previous = Services::install({&auth, &navigator, &messages, &transport});
    Outcome outcome;
    // singleShot(0) starts the coroutine only once exec() is running the loop; the lambda captures
    // by reference locals that outlive exec().
    QTimer::singleShot(0, &app, [&] { run(*request, &outcome); });
    app.exec();
    Services::install(previous);
    std::FILE *out = outcome.status == ExportDone ? stdout : stderr;
    std::fprintf(out, "%s\n", outcome.line.toUtf8().constData());
    return outcome.status;
}
