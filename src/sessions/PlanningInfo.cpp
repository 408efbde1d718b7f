/*
 * Names a planning session's files and folders, writes the texts that go into it, and turns
 * word-processor documents into plain text. The slug made from the topic is kept in the struct,
 * and the plan file, the assets folder and the share message are built on it, so they agree only
 * while it stays as it was made. A share has two halves that take the same file list: a script
 * that writes the files and a message that tells the session about them. The string builders
 * neither touch the disk nor keep state; convertDocumentToText() runs another program and blocks.
 */
#include "sessions/PlanningInfo.h"

#include "claude/ClaudeRunner.h"
#include "harness/HarnessPromptLibrary.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionScript.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTextBoundaryFinder>

QString PlanningInfo::makeSlug(const QString &topic)
{
    // Lower-casing first leaves just two ranges to test below. "Größe 2" becomes "gr", "e" and
    // "2", as "ö" and "ß" each break the word.
    const QString lowered = topic.toLower();
    // A character is a grapheme: a letter with a combining accent is not ASCII, so it breaks the
    // word like any other character outside a to z and 0 to 9.
    QString words;
    words.reserve(lowered.size());
    // The finder starts at 0 and gives the end of each grapheme in turn, then -1; for an empty
    // topic it gives -1 at once and the loop never runs.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(lowered).sliced(start, end - start);
        // A grapheme of several UTF-16 units, such as "e" with a combining accent, counts as 0.
        // That lies outside both ranges, so the whole grapheme turns into one space.
        const char16_t u = character.size() == 1 ? character.front().unicode() : 0;
        words += ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) ? QChar(u) : QChar(u' ');
        start = end;
    }
    // Runs of spaces would give empty words and so doubled hyphens; they are skipped here.
    const QString slug = sessionpaths::slugOfWords(words.split(u' ', Qt::SkipEmptyParts));
    return slug.isEmpty() ? QStringLiteral("plan") : slug;
}

QHash<QString, QString> PlanningInfo::promptValues(const QString &topic, const QString &repo, const QString &branch)
{
    return {{QStringLiteral("title"), topic},
            {QStringLiteral("topic"), topic},
            {QStringLiteral("repo"), repo},
            {QStringLiteral("branch"), branch}};
}

QString PlanningInfo::fillPrompt(const QString &branch, const QString &templateText, QDate today) const
{
    // Without a document this is empty text, so the placeholder vanishes from the prompt instead
    // of staying in it.
    const QString startingPoint
        = documentPath ? QStringLiteral("Then read ") + *documentPath + QStringLiteral(", which we're starting from.") : QString();
    return promptlibrary::fillPlaceholders(templateText, {{QStringLiteral("topic"), topic},
                                           {QStringLiteral("plan"), planFile(today)},
                                           {QStringLiteral("docs"), docsFolder(branch)},
                                           {QStringLiteral("assets"), assetsFolder()},
                                           {QStringLiteral("starting_point"), startingPoint}});
}

QString PlanningInfo::planFile(QDate day) const
{
    // The ISO form puts year, month and day in that order, so plan files sorted by name are sorted
    // by day too.
    return QStringLiteral("plans/") + day.toString(Qt::ISODate) + u'-' + slug + QStringLiteral(".md");
}

QString PlanningInfo::assetsFolder() const
{
    return QStringLiteral("plans/assets/") + slug + u'/';
}

QString PlanningInfo::docsFolder(const QString &branch)
{
    return QStringLiteral(".worktrees/") + branch + QStringLiteral("/docs/");
}

QString PlanningInfo::brief() const
{
    QString text = QStringLiteral("# Planning: ") + topic + QStringLiteral("\n\n");
    if (documentPath)
        text += QStringLiteral("Starting from `") + *documentPath + QStringLiteral("` in the harness.\n");
    return text;
}

namespace planning {

QString shareScript(const QString &folder, const QList<SharedFile> &files)
{
    const QString target = sessions::shellQuotedPath(folder);
    // "set -e" matters for the "cd": if the folder can't be made or entered the script stops,
    // rather than writing the files wherever the shell started.
    QStringList lines{QStringLiteral("set -e"), QStringLiteral("mkdir -p ") + target, QStringLiteral("cd ") + target};
    // Base64 holds only letters, digits, "+", "/" and "=": it stands unquoted. The names are
    // single-quoted, so quotes, blanks and "$" in them stay part of the name.
    const auto copyLine = [](const QByteArray &bytes, const QString &name) {
        // An empty file works too: printf then gets no argument and prints nothing, and base64
        // writes a file of no bytes. As printf is built into bash, a long argument to it doesn't
        // meet the system's limit for starting a program.
        return QStringLiteral("printf %s ") + QString::fromLatin1(bytes.toBase64()) + QStringLiteral(" | base64 -d > ")
               + claude::shellQuote(name);
    };
    for (const SharedFile &file : files) {
        lines.append(copyLine(file.bytes, file.name));
        // The suffix is added to the full name: "notes.docx" gets "notes.docx.txt", so it can't
        // collide with the copy of "notes.rtf".
        if (file.textCopy)
            lines.append(copyLine(*file.textCopy, file.name + QStringLiteral(".txt")));
    }
    return lines.join(u'\n') + u'\n';
}

QString shareMessage(const QString &branch, const QString &slug, const QList<SharedFile> &files, bool textCopies)
{
    QStringList names;
    QStringList committed;
    QStringList kept;
    for (const SharedFile &file : files) {
        // Each name goes into the full list and into exactly one of the other two, so a share of
        // at least one file mentions at least one of the rules below.
        names.append(file.name);
        (file.commit ? committed : kept).append(file.name);
    }
    QString message = QStringLiteral("I've shared ")
                      + (files.size() == 1 ? QStringLiteral("a document") : QString::number(files.size()) + QStringLiteral(" documents"))
                      + QStringLiteral(" in ") + PlanningInfo::docsFolder(branch) + QStringLiteral(": ") + names.join(QStringLiteral(", "))
                      + u'.';
    if (textCopies)
        message += QStringLiteral(" Word and RTF ones have a .txt copy beside them to read.");
    if (!committed.isEmpty())
        message += QStringLiteral(" These may be committed with the plan, in plans/assets/") + slug + QStringLiteral("/: ")
                   + committed.join(QStringLiteral(", ")) + u'.';
    if (!kept.isEmpty())
        message += QStringLiteral(" These must not be committed or quoted at length: ") + kept.join(QStringLiteral(", ")) + u'.';
    message += QStringLiteral(" Read them and tell me what they change.");
    return message;
}

namespace {

QString extensionOf(const QString &name)
{
    // Only what follows the last dot counts, so "v1.2.DOCX" gives "docx"; a name without a dot
    // gives empty text.
    return QFileInfo(name).suffix().toLower();
}

} // namespace

bool isConvertible(const QString &name)
{
    static const QStringList convertible{QStringLiteral("docx"), QStringLiteral("doc"), QStringLiteral("rtf"),
                                         QStringLiteral("rtfd"), QStringLiteral("odt"), QStringLiteral("wordml")};
    return convertible.contains(extensionOf(name));
}

std::optional<QByteArray> convertDocumentToText(const QString &path)
{
    if (!isConvertible(path))
        return std::nullopt;
    const QString extension = extensionOf(path);
    const QFileInfo info(path);
    // A folder passes this test as well, which an rtfd document needs.
    if (!info.exists())
        return std::nullopt;
    QString program;
    QStringList arguments;
    if (extension == u"doc") {
        program = QStringLiteral("catdoc");
        // "-w" turns off catdoc's line wrapping and "-d" sets the output encoding. The absolute
        // path also keeps a file name that begins with "-" from being read as an option.
        arguments = {QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("utf-8"), info.absoluteFilePath()};
    } else if (extension == u"wordml") {
        // No converter here reads Word's XML of 2003.
        return std::nullopt;
    } else {
        // The format is named, not guessed from the extension, so "REPORT.DOCX" reads as well.
        const QString format = extension == u"rtfd" ? QStringLiteral("rtf") : extension;
        const QString file = extension == u"rtfd" ? info.absoluteFilePath() + QStringLiteral("/TXT.rtf") : info.absoluteFilePath();
        program = QStringLiteral("pandoc");
        arguments = {QStringLiteral("-f"), format, QStringLiteral("-t"), QStringLiteral("plain"), file};
    }
    QProcess process;
    // Error output is dropped so that it can't fill up or mix with the text, and the null input
    // gives a converter that reads it an end of file instead of a wait.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Fails when the converter isn't installed, for one.
    if (!process.waitForStarted())
        return std::nullopt;
    // The output gathers in the process's buffer while it runs; a converter stuck on a file is
    // given up after two minutes.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits without a limit for the killed process to be gone, so that the QProcess isn't
        // destroyed while it still runs.
        process.waitForFinished(-1);
        return std::nullopt;
    }
    // The exit status comes first, as the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // A document without text gives empty bytes, which is not the same as none: it still gets a
    // text copy.
    const QByteArray output = process.readAllStandardOutput();
    return output;
}

} // namespace planning
