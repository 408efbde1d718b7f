// Bytes a program writes to a session's terminal: the screen's emulation, the private messages it
// reads whole across reads (the sessions' 7777 among them) and what the sessions make of those.
// The same bytes fed at once and a few at a time, as reads from the terminal split them anywhere,
// must leave the same screen, the same messages and the same answers.
#include "FuzzCheck.h"

#include "sessions/CodeSession.h"
#include "sessions/SessionMessages.h"
#include "sessions/SessionScript.h"
#include "terminal/TerminalScreen.h"

#include <QUrl>

#include <memory>

namespace {

constexpr int scrollbackLimit = 40;

struct Heard
{
    QList<QByteArray> messages;
    QByteArray answers;
    QStringList titles;
};

std::unique_ptr<terminal::TerminalScreen> makeScreen(int rows, int cols, Heard &heard)
{
    auto screen = std::make_unique<terminal::TerminalScreen>(rows, cols, scrollbackLimit);
    screen->setOscHandler(sessions::terminalMessageNumber,
                          [&heard](const QByteArray &payload) { heard.messages.append(payload); });
    screen->setOutputHandler([&heard](const QByteArray &bytes) { heard.answers += bytes; });
    screen->setTitleHandler([&heard](const QString &title) { heard.titles.append(title); });
    return screen;
}

QStringList everyRow(const terminal::TerminalScreen &screen)
{
    QStringList rows;
    for (int row = -screen.scrollbackLines(); row < screen.rows(); ++row)
        rows.append(screen.rowText(row));
    return rows;
}

bool isStateWord(const QString &word)
{
    return sessionStateFromWord(word).has_value();
}

// A message the sessions act on: a pull request only on the web host they are set to.
void checkMessage(const QByteArray &payload)
{
    const QUrl web(QStringLiteral("https://github.com"));
    const auto message = sessions::readTerminalMessage(QString::fromUtf8(payload), web, isStateWord);
    if (!message)
        return;
    if (const auto *pullRequest = std::get_if<sessions::PullRequestMessage>(&*message)) {
        const QUrl &url = pullRequest->url;
        fuzz::check(url.scheme() == u"https" && url.host() == u"github.com" && url.port(443) == 443
                        && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment(),
                    "a pull request believed off the web host", payload);
        fuzz::check(!url.path().contains(QStringLiteral("/../")) && !url.path().contains(QStringLiteral("/./")),
                    "a pull request address that leaves its path", payload);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int rows = 1 + data[0] % 30;
    const int cols = 1 + data[1] % 100;
    const qsizetype step = 1 + data[2] % 29;
    const QByteArray stream = fuzz::bytes(data + 3, size - 3);

    Heard wholeHeard;
    const auto whole = makeScreen(rows, cols, wholeHeard);
    whole->feed(stream);

    Heard piecesHeard;
    const auto pieces = makeScreen(rows, cols, piecesHeard);
    for (qsizetype at = 0; at < stream.size(); at += step)
        pieces->feedRead(stream.mid(at, step));
    // What the view does once no more output waits.
    pieces->flush();

    fuzz::check(whole->scrollbackLines() <= scrollbackLimit, "the scrollback grew past its limit", stream);
    fuzz::check(piecesHeard.messages == wholeHeard.messages, "fed in pieces, other messages", stream);
    fuzz::check(piecesHeard.answers == wholeHeard.answers, "fed in pieces, other answers", stream);
    fuzz::check(piecesHeard.titles == wholeHeard.titles, "fed in pieces, other titles", stream);
    fuzz::check(everyRow(*pieces) == everyRow(*whole), "fed in pieces, another screen", stream);
    fuzz::check(pieces->cursor() == whole->cursor() && pieces->altScreen() == whole->altScreen()
                    && pieces->bracketedPaste() == whole->bracketedPaste()
                    && pieces->keyboardFlags() == whole->keyboardFlags()
                    && pieces->applicationCursorKeys() == whole->applicationCursorKeys(),
                "fed in pieces, another state", stream);
    for (const QByteArray &payload : wholeHeard.messages) {
        fuzz::check(payload.size() <= terminal::TerminalScreen::maxMessageBytes, "a message longer than the limit");
        checkMessage(payload);
    }

    // What the view asks of a screen after its window is resized: cells, texts and a selection
    // across the scrollback, at any size.
    const QRect damage = whole->takeDamage();
    // The screen's own size: it keeps a few columns whatever it is asked for.
    fuzz::check(damage.isEmpty() || QRect(0, 0, whole->cols(), whole->rows()).contains(damage),
                "damage outside the screen", stream);
    whole->resize(1 + data[1] % 7, 1 + data[0] % 13);
    whole->text(-whole->scrollbackLines(), 0, whole->rows() - 1, whole->cols() - 1);
    for (int row = -whole->scrollbackLines(); row < whole->rows(); ++row) {
        for (int col = -1; col <= whole->cols(); ++col)
            whole->cellText(row, col);
    }
    whole->feed(stream.left(64));
    return 0;
}
