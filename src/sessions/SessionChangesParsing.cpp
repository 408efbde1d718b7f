/*
 * Writes the shell scripts that report a session's git state and turns their output into records.
 * The status script and parseStatus() share a private line format: a line that starts with the
 * record mark opens a worktree, gives a fact about it or names a section, and the lines after it
 * belong to that section. A change to one side needs the same change to the other. parseDiff()
 * turns a file's unified diff into numbered rows and caps their number. Nothing here runs a script
 * or keeps state between calls.
 */
#include "sessions/SessionChangesRecords.h"

#include "foundation/NaturalOrder.h"
#include "sessions/SessionShell.h"

#include <QSet>

#include <algorithm>

QString statusRawValue(ChangedFile::Status status)
{
    switch (status) {
    case ChangedFile::Status::modified:
        return QStringLiteral("M");
    case ChangedFile::Status::added:
        return QStringLiteral("A");
    case ChangedFile::Status::deleted:
        return QStringLiteral("D");
    case ChangedFile::Status::untracked:
        return QStringLiteral("?");
    }
    return QStringLiteral("M");
}

namespace sessionchanges {

namespace {

// The byte the script prints as octal \036. Git's path lists hold one path per line and don't
// begin with it, so marked lines stand apart from file lines.
const QChar recordMark(QChar(0x1e));

// None for text that isn't a whole number, such as the "-" that numstat prints for a binary file.
std::optional<int> decimal(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Only the first letter counts. Letters without a case of their own, such as "T" for a changed
// file type, read as modified.
ChangedFile::Status statusFromLetter(QStringView letters)
{
    switch (letters.isEmpty() ? u'M' : letters.front().unicode()) {
    case u'A':
        return ChangedFile::Status::added;
    case u'D':
        return ChangedFile::Status::deleted;
    case u'?':
        return ChangedFile::Status::untracked;
    default:
        return ChangedFile::Status::modified;
    }
}

// Splits at the first `count` tabs, dropping empty pieces.
QList<QStringView> splitTabs(QStringView line, int count)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0)
            break;
        pieces.append(line.mid(start, tab - start));
        start = tab + 1;
    }
    pieces.append(line.mid(start));
    pieces.removeIf([](QStringView piece) { return piece.isEmpty(); });
    return pieces;
}

// "/srv/app//" gives "app", and a path without a slash comes back whole.
QString lastComponent(const QString &path)
{
    QStringView trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == u'/')
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return (slash < 0 ? trimmed : trimmed.mid(slash + 1)).toString();
}

} // namespace

// Prints one report per checkout, in the order parseStatus() relies on: the status section has to
// precede numstat, whose files look their status up there. A missing folder exits with 0 and
// prints nothing, so it reads as no worktrees rather than as an error. The closing "exit 0"
// likewise hides the failed test for ".git" when the folder is no checkout.
QString statusScript(const QString &quotedFolder, bool harness, bool uncommitted)
{
    // Optional locks are off so that this read doesn't get in the way of another git command. With
    // renames off, a moved file appears as one deletion and one addition, each line holding a
    // single path. In branch mode the base is the merge base with origin/HEAD, or HEAD with an
    // empty label when there is none. Diffing that base against the working tree covers commits
    // and uncommitted edits alike. Untracked files get their line count from wc, or "-" when grep
    // takes them for binary; empty files skip the grep test and count 0.
    const QStringList lines{
        QStringLiteral("export GIT_OPTIONAL_LOCKS=0"),
        QStringLiteral("cd ") + quotedFolder + QStringLiteral(" 2>/dev/null || exit 0"),
        QStringLiteral("g() { git -c core.quotepath=off --no-pager \"$@\" 2>/dev/null; }"),
        QStringLiteral("report() {"),
        QStringLiteral("  printf '\\036worktree\\t%s\\n' \"$1\""),
        uncommitted ? QStringLiteral("  base=HEAD; label=")
                    : QStringLiteral("  if base=$(g merge-base HEAD origin/HEAD); then label=$(g rev-parse "
                                     "--abbrev-ref origin/HEAD); else base=HEAD; label=; fi"),
        QStringLiteral("  printf '\\036base\\t%s\\t%s\\n' \"$base\" \"$label\""),
        QStringLiteral("  if up=$(g rev-list --count @{u}..HEAD); then printf '\\036push\\t%s\\n' \"$up\"; "
                       "else printf '\\036push\\t-\\n'; fi"),
        QStringLiteral("  printf '\\036staged\\n'; g diff --cached --no-renames --name-only"),
        QStringLiteral("  printf '\\036status\\n'; g diff --no-renames --name-status \"$base\""),
        QStringLiteral("  printf '\\036numstat\\n'; g diff --no-renames --numstat \"$base\""),
        QStringLiteral("  printf '\\036untracked\\n'"),
        QStringLiteral("  g ls-files --others --exclude-standard | while IFS= read -r f; do"),
        QStringLiteral("    if [ -s \"$f\" ] && ! grep -Iq . \"$f\"; then printf -- '-\\t%s\\n' \"$f\""),
        QStringLiteral("    else printf '%s\\t%s\\n' \"$(wc -l < \"$f\" | tr -d ' ')\" \"$f\"; fi"),
        QStringLiteral("  done"),
        QStringLiteral("}"),
        harness ? QStringLiteral("for d in */; do d=${d%/}; [ -e \"$d/.git\" ] && (cd \"$d\" && report \"$d\"); done")
                : QStringLiteral("[ -e .git ] && report ."),
        QStringLiteral("exit 0"),
    };
    return lines.join(u'\n');
}

// Goes through the report once, collecting into the variables below, and closes a worktree when
// the next one starts or the output ends. Empty output gives an empty list.
QList<WorktreeChanges> parseStatus(const QString &output, const QString &folder, bool harness)
{
    QList<WorktreeChanges> result;
    // The name from the current worktree record: a subfolder in a harness session, "." otherwise.
    // Empty means no worktree has begun, so there is nothing to close.
    QString word;
    QString base = QStringLiteral("HEAD");
    QString label;
    std::optional<int> unpushed;
    bool hasUpstream = false;
    QString section;
    QSet<QString> staged;
    QHash<QString, ChangedFile::Status> statuses;
    QList<ChangedFile> files;

    const auto worktreePath = [&] { return harness ? folder + u'/' + word : folder; };
    const auto finish = [&] {
        // Untracked files arrive after all the tracked ones; sorting mixes them into one order.
        sortByPath(files);
        WorktreeChanges worktree;
        worktree.path = worktreePath();
        worktree.name = harness ? word : lastComponent(folder);
        worktree.base = base;
        // HEAD is tested first, so uncommitted mode and a branch without a merge base both read
        // "the last commit". The last case is a merge base whose branch name could not be read.
        worktree.baseLabel = base == u"HEAD"        ? QStringLiteral("the last commit")
                             : !label.isEmpty() ? label
                                                : QStringLiteral("the default branch");
        for (ChangedFile &file : files)
            file.isStaged = staged.contains(file.path);
        worktree.files = std::move(files);
        worktree.unpushed = unpushed;
        worktree.hasUpstream = hasUpstream;
        result.append(std::move(worktree));
        // What was gathered must not leak into the next worktree, where the same relative path can
        // exist. The base and label are reset when its record is read.
        statuses.clear();
        files = {};
        staged.clear();
        unpushed.reset();
        hasUpstream = false;
    };

    for (const QStringView line : QStringView(output).split(u'\n', Qt::SkipEmptyParts)) {
        // Empty lines were skipped by the split, so there is a first character to read.
        if (line.front() == recordMark) {
            const QList<QStringView> fields = line.mid(1).split(u'\t');
            const QStringView name = fields.value(0);
            if (name == u"worktree") {
                if (!word.isEmpty())
                    finish();
                word = fields.value(1).toString();
                base = QStringLiteral("HEAD");
                label.clear();
            } else if (name == u"base") {
                base = fields.size() > 1 && !fields[1].isEmpty() ? fields[1].toString() : QStringLiteral("HEAD");
                label = fields.size() > 2 ? fields[2].toString() : QString();
            } else if (name == u"push") {
                // "push, tab, 2" means an upstream that lacks two commits, and "push, tab, 0" one
                // that is level. A "-" means no upstream and leaves the count empty.
                const QStringView count = fields.size() > 1 ? fields[1] : QStringView(u"-");
                hasUpstream = count != u"-";
                unpushed = decimal(count);
            } else {
                // Any other name opens a section; lines under one that isn't handled below are
                // ignored.
                section = name.toString();
            }
            continue;
        }
        if (section == u"staged") {
            staged.insert(line.toString());
        } else if (section == u"status") {
            const QList<QStringView> pieces = splitTabs(line, 1);
            if (pieces.size() == 2)
                statuses.insert(pieces[1].toString(), statusFromLetter(pieces[0]));
        } else if (section == u"numstat") {
            const QList<QStringView> pieces = splitTabs(line, 2);
            if (pieces.size() == 3) {
                ChangedFile file;
                file.worktree = worktreePath();
                file.path = pieces[2].toString();
                // The status section came earlier in the same report, so the letter is already
                // known; a path absent there counts as modified.
                file.status = statuses.value(file.path, ChangedFile::Status::modified);
                file.added = decimal(pieces[0]);
                file.removed = decimal(pieces[1]);
                files.append(std::move(file));
            }
        } else if (section == u"untracked") {
            const QList<QStringView> pieces = splitTabs(line, 1);
            if (pieces.size() == 2) {
                ChangedFile file;
                file.worktree = worktreePath();
                file.path = pieces[1].toString();
                file.status = ChangedFile::Status::untracked;
                file.added = decimal(pieces[0]);
                // A text file that git doesn't track has nothing removed, while a binary one has
                // neither count.
                file.removed = file.added ? std::optional<int>(0) : std::nullopt;
                files.append(std::move(file));
            }
        }
    }
    if (!word.isEmpty())
        finish();
    return result;
}

// An untracked file is compared with /dev/null, so all its lines show as added. That form of git
// diff exits with 1 when it finds differences, and the final "exit 0" keeps this from looking like
// a failed read. A failed cd still reports an error.
QString diffCommand(const ChangedFile &file, const QString &quotedWorktree, const QString &base)
{
    const QString diff = file.status == ChangedFile::Status::untracked
                             ? QStringLiteral("diff --no-index -- /dev/null ") + sessionshell::quoted(file.path)
                             : QStringLiteral("diff --no-renames ") + sessionshell::quoted(base) + QStringLiteral(" -- ")
                                   + sessionshell::quoted(file.path);
    return QStringList{QStringLiteral("export GIT_OPTIONAL_LOCKS=0"),
                       QStringLiteral("cd ") + quotedWorktree + QStringLiteral(" || exit 1"),
                       QStringLiteral("git -c core.quotepath=off --no-pager ") + diff, QStringLiteral("exit 0")}
        .join(u'\n');
}

ParsedDiff parseDiff(const QString &text)
{
    ParsedDiff parsed;
    // Until the first "@@" line, "--- a/x" and "+++ b/x" are header lines. After it, a leading "-"
    // or "+" marks content, so a removed line "-- x", printed as "--- x", is still a removed row.
    bool inHeader = true;
    int oldLine = 0;
    int newLine = 0;
    // The line feed that ends the last line starts no row of its own: a diff of exactly the most
    // rows we show is whole, and must not say it was cut.
    QStringView body = text;
    if (body.endsWith(u'\n'))
        body.chop(1);
    if (body.isEmpty())
        return parsed;

    // Gives each row its position as id and advances the line counters: context moves both, a
    // removed row the old one, an added row the new one. Returns false once the cap is hit. Row
    // 4001 is then replaced by the cut note with id 4000, and the loop stops.
    const auto append = [&](DiffLine::Kind kind, QStringView line) {
        if (parsed.rows.size() >= maxDiffRows) {
            parsed.rows.append({int(parsed.rows.size()), DiffLine::Kind::note, cutNote, std::nullopt, std::nullopt});
            return false;
        }
        DiffLine row{int(parsed.rows.size()), kind, line.toString(), std::nullopt, std::nullopt};
        switch (kind) {
        case DiffLine::Kind::context:
            row.oldLine = oldLine++;
            row.newLine = newLine++;
            break;
        case DiffLine::Kind::removed:
            row.oldLine = oldLine++;
            break;
        case DiffLine::Kind::added:
            row.newLine = newLine++;
            break;
        case DiffLine::Kind::hunk:
        case DiffLine::Kind::note:
            break;
        }
        parsed.rows.append(std::move(row));
        return true;
    };

    for (const QStringView line : body.split(u'\n')) {
        bool going = true;
        if (line.startsWith(u"@@")) {
            const QList<QStringView> pieces = line.split(u' ', Qt::SkipEmptyParts);
            // For "@@ -10,7 +12,9 @@ int f()" the old side starts at 10 and the new side at 12.
            // Only these two pieces are read, because the text after the second "@@" comes from
            // the file and may hold words that start with a sign.
            for (qsizetype i = 1; i <= 2 && i < pieces.size(); ++i) {
                const QStringView piece = pieces[i];
                QStringView number = piece.mid(1);
                const qsizetype comma = number.indexOf(u',');
                if (comma >= 0)
                    number = number.left(comma);
                const int value = decimal(number).value_or(0);
                if (piece.startsWith(u'-'))
                    oldLine = value;
                else if (piece.startsWith(u'+'))
                    newLine = value;
            }
            going = append(DiffLine::Kind::hunk, line);
            inHeader = false;
        } else if (inHeader) {
            // A binary file has no hunks, so this line becomes the diff's visible row instead of
            // vanishing into the header.
            if (line.startsWith(u"Binary files"))
                going = append(DiffLine::Kind::note, line);
            else if (!line.isEmpty())
                parsed.header.append(line.toString());
        } else if (line.startsWith(u'+')) {
            going = append(DiffLine::Kind::added, line);
        } else if (line.startsWith(u'-')) {
            // Git's remark about a missing final newline starts with a backslash. It takes no line
            // number but stays a row, so hunkPatch() can pass it back to git.
            going = append(DiffLine::Kind::removed, line);
        } else if (line.startsWith(u'\\')) {
            going = append(DiffLine::Kind::note, line);
        } else {
            going = append(DiffLine::Kind::context, line);
        }
        if (!going)
            break;
    }
    return parsed;
}

// Rows that come from git have ids 0 to 3999, so the id alone tells the note from a file line with
// the same words.
bool isCutNote(const DiffLine &row)
{
    return row.kind == DiffLine::Kind::note && row.id == maxDiffRows && row.text == cutNote;
}

// Natural order puts "a2.txt" before "a10.txt".
void sortByPath(QList<ChangedFile> &files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const ChangedFile &a, const ChangedFile &b) {
                         const int order = naturalCompare(a.path, b.path);
                         // Names equal but for case keep one fixed order.
                         return order != 0 ? order < 0 : a.path < b.path;
                     });
}

} // namespace sessionchanges
