#include "app/AppDelegate.h"
#include "app/KeyWindowFilter.h"
#include "app/Application.h"
#include "app/FirstPaint.h"
#include "app/PageWalk.h"
#include "app/WalkDriver.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "foundation/LaunchClock.h"
#include "foundation/StallWatch.h"
#include "foundation/Logging.h"
#include "foundation/Memory.h"
#include "foundation/Version.h"
#include "org/OrgStore.h"
#include "platform/CoreDumps.h"
#include "platform/QuitSignals.h"
#include "platform/SingleInstance.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QScopeGuard>
#include <QThreadPool>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

const char kUsage[] = "Usage: dovrin [--version] [--help]\n"
                      "A desktop companion for leading an engineering team on GitHub.\n"
                      "\n"
                      "  -v, --version  Print the version and exit.\n"
                      "  -h, --help     Print this help and exit.\n";

// Answered before any application object exists, so that they work without a display.
// Returns the exit code, or -1 to go on and start the program.
int answerInformationalOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::printf("Dovrin %s\n", qPrintable(dovrinVersion()));
            return 0;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    return -1;
}

// The preferences and data folders are found through these names.
void setIdentity()
{
    QApplication::setOrganizationName(QStringLiteral("orvik"));
    QApplication::setApplicationName(QStringLiteral("dovrin"));
    QApplication::setApplicationVersion(dovrinVersion());
    QApplication::setDesktopFileName(QStringLiteral("dev.orvik.dovrin"));
    // The application's icon (for windows without their own) is set once the first window has
    // painted; the main window carries its own from the start.
}

// The first icon drawn from an SVG file loads Qt's SVG icon engine and its library, and the first
// image read (the style's own arrows in the menu bar) lists the image plugins, a few milliseconds
// each: on a worker at launch, while the main thread has other things to do. What is made here is
// dropped; the engine and the list stay loaded.
void preloadImageSupport()
{
    QThreadPool::globalInstance()->start([] {
        const QIcon logo(Application::logoPath);
        QImageReader::supportedImageFormats();
    });
}

// The desktop's palette only decides light or dark; the colours and text are the theme's.
void applyTheme(QApplication &app)
{
    const QByteArray forced = qgetenv("DOVRIN_APPEARANCE");
    if (forced == "dark")
        theme::setAppearanceOverride(Appearance::Dark);
    else if (forced == "light")
        theme::setAppearanceOverride(Appearance::Light);
    app.setPalette(theme::palette(theme::appearance()));
    app.setFont(theme::font(TextStyle::Body));
}

// Runs the start-up; a failure ends the program with a word on the terminal instead of leaving
// it running without a window.
QCoro::Task<> start(Application &application)
{
    try {
        co_await application.start();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Dovrin could not start: %s\n", error.what());
        QApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Once read, the token is in this process's memory: a crash must not leave it in a core file.
    coredumps::disable();
    // Before any thread starts: the heaps are shared out as the first threads allocate.
    memory::configureHeap();
    if (const int code = answerInformationalOptions(argc, argv); code >= 0)
        return code;

    launchclock::mark("main entered");
    // The lock file the claim takes names the program: the names are set before it begins.
    setIdentity();
    // One copy per data folder: a second launch hands its arguments to the running one and ends,
    // before it writes anything there. The claim begins first thing: the folder's lock, which
    // decides, is taken here in a few system calls; connecting to the session bus (loading its
    // library, the handshake) and asking for the name the next launch hands over to, several
    // milliseconds of waiting, go on on a worker while this thread makes the application object
    // and goes on with what writes nothing. Below, the claim waits for that worker only to hand
    // over to a running copy.
    auto instance = std::make_unique<SingleInstance>(files::dataFolder(), [] { return QDBusConnection::sessionBus(); });
    instance->beginClaim();
    QApplication app(argc, argv);
    launchclock::mark("application object made");
    // The instance gives its name back while the application object still exists.
    const auto releaseInstance = qScopeGuard([&instance] { instance.reset(); });
    // The organisation the first window shows is known from the files alone: its cached snapshot is
    // read and decoded on a worker from now on, while the stores and the window are made (begun
    // before the application object, it slowed that object's making more than it gained).
    // A second launch, which hands over below, drops this read unused; it wrote nothing.
    EarlySnapshotRead snapshotRead = OrgStore::startEarlySnapshotRead();
    theme::preloadFonts();
    preloadImageSupport();
    applyTheme(app);
    kit::guardWheel(app);
    KeyWindowFilter keyWindows;
    app.installNativeEventFilter(&keyWindows);
    firstpaint::watchIfAsked();
    // The turns of the main thread longer than a frame, when the environment asks for them.
    stallwatch::startIfAsked();

    const SingleInstance::Claim claim = instance->claim(QApplication::arguments().mid(1));
    launchclock::mark("instance claimed");
    // A launch that ends here lets the workers begun above finish first: the font and image ones
    // use the application object, which goes when main returns.
    if (claim.outcome != SingleInstance::Outcome::Owned)
        QThreadPool::globalInstance()->waitForDone();
    if (claim.outcome == SingleInstance::Outcome::HandedOver)
        return 0;
    if (claim.outcome == SingleInstance::Outcome::Refused) {
        std::fprintf(stderr, "%s\n", qPrintable(claim.message));
        return 1;
    }

    // The stores and the first window are made asynchronously (the keychain answers over D-Bus);
    // the event loop runs meanwhile.
    Application application;
    application.context().useEarlySnapshotRead(std::move(snapshotRead));
    // SIGTERM (the session ending, kill) and SIGINT (Ctrl+C) quit as a confirmed Quit does: nobody
    // is there to answer a question.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &application,
                     [&application] { application.delegate().quitWithoutAsking(); });
    // A later launch is answered as a launch: its informational options it answered itself, so
    // what is left of it asks for the program, brought to the front.
    QObject::connect(instance.get(), &SingleInstance::activated, &application,
                     [&application](const QStringList &) { application.showMainWindow(); });
    stallwatch::setFrontDescription(pagewalk::describeFront);
    pagewalk::startIfAsked(application);
    walkdriver::startIfAsked();
    async::detach(start(application), lcApp(), QStringLiteral("starting up"));
    // Nothing answered the user from the launch until the loop first sleeps: that is one turn.
    if (const std::optional<double> since = stallwatch::isWatching() ? launchclock::millisecondsSinceLaunch() : std::nullopt)
        stallwatch::beginTurnAgo(std::chrono::nanoseconds(qint64(*since * 1e6)));
    return app.exec();
}
