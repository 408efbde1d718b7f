/*
 * Keeps each organisation's field notes in memory, mirrors them to the preferences as JSON and
 * supplies the text helpers that views use to show them. Loading happens once, in the store's
 * constructor, and tolerates damage: whatever decodes is kept and the raw bytes are set aside if
 * anything did not. Afterwards the in-memory map is the source, and a change runs through the same
 * steps: alter the map, write all of it, then emit changed() for the organisation. Storage trouble
 * travels separately, through storageChanged().
 */
#include "fieldnotes/FieldNotes.h"

#include "platform/Preferences.h"

#include <QHash>

#include <algorithm>

namespace {

// These words are the stored form as well as the label, so rewording one for display also changes
// what is written to the preferences.
constexpr json::EnumName<FieldNote::Kind> kindNames[] = {{FieldNote::Kind::Bug, "Bug"},
                                                         {FieldNote::Kind::Request, "Request"},
                                                         {FieldNote::Kind::Question, "Question"},
                                                         {FieldNote::Kind::Feedback, "Feedback"}};
constexpr json::EnumName<FieldNote::Urgency> urgencyNames[] = {{FieldNote::Urgency::Urgent, "Urgent"},
                                                               {FieldNote::Urgency::Soon, "Soon"},
                                                               {FieldNote::Urgency::Whenever, "Whenever"}};

QString fromUtf8(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Narrower than QString::trimmed(): it stops at the first character that is neither space nor tab.
// " \tNorth \n" becomes "North \n", the inner space kept because the line break shields it.
QString fieldnotes::trimmedCustomer(const QString &customer)
{
    const auto spaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    QStringView name(customer);
    while (!name.isEmpty() && spaceOrTab(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && spaceOrTab(name.back()))
        name.chop(1);
    return name.toString();
}

// The unnamed parameter only selects the overload by type; its value is ignored. The span stays
// valid because the table has static storage.
std::span<const json::EnumName<FieldNote::Kind>> enumNames(FieldNote::Kind)
{
    return kindNames;
}

std::span<const json::EnumName<FieldNote::Urgency>> enumNames(FieldNote::Urgency)
{
    return urgencyNames;
}

size_t qHash(const FieldNote &note, size_t seed) noexcept
{
    return json::hashFields(note, seed);
}

size_t qHash(const FieldNote::LinkedIssue &issue, size_t seed) noexcept
{
    return json::hashFields(issue, seed);
}

namespace fieldnotes {

// Written out by hand: a new kind has to be added here, in kindNames and in symbol().
QList<FieldNote::Kind> allKinds()
{
    return {FieldNote::Kind::Bug, FieldNote::Kind::Request, FieldNote::Kind::Question, FieldNote::Kind::Feedback};
}

QList<FieldNote::Urgency> allUrgencies()
{
    return {FieldNote::Urgency::Urgent, FieldNote::Urgency::Soon, FieldNote::Urgency::Whenever};
}

QString label(FieldNote::Kind kind)
{
    return fromUtf8(json::enumName(kind, kindNames));
}

QString label(FieldNote::Urgency urgency)
{
    return fromUtf8(json::enumName(urgency, urgencyNames));
}

QString symbol(FieldNote::Kind kind)
{
    switch (kind) {
    case FieldNote::Kind::Bug:
        return QStringLiteral("ladybug");
    case FieldNote::Kind::Request:
        return QStringLiteral("lightbulb");
    case FieldNote::Kind::Question:
        return QStringLiteral("questionmark.circle");
    case FieldNote::Kind::Feedback:
        return QStringLiteral("bubble.left");
    }
    return {};
}

QString repoShortName(const QString &repo)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    // Skipping empty parts makes "octo/app/" give "app". A text of slashes alone, or an empty one,
    // leaves no pieces and comes back unchanged.
    return pieces.isEmpty() ? repo : pieces.last();
}

QList<SnippetRun> highlightedSnippet(const QString &snippet)
{
    QString text = snippet;
    text.replace(u'\n', u' ');
    QList<SnippetRun> runs;
    qsizetype at = 0;
    while (true) {
        // `at` stands just past the last closing marker. With "a [[b]] c", open is 2 and close is
        // 5, so "b" has length 5 - 2 - 2 = 1 and the search resumes at 7.
        const qsizetype open = text.indexOf(QStringLiteral("[["), at);
        if (open < 0) {
            runs.append({text.mid(at), false});
            break;
        }
        runs.append({text.mid(at, open - at), false});
        const qsizetype close = text.indexOf(QStringLiteral("]]"), open + 2);
        // An opening marker without its partner highlights nothing: "x [[y" gives "x " and "y",
        // both plain, with the marker dropped.
        if (close < 0) {
            runs.append({text.mid(open + 2), false});
            break;
        }
        runs.append({text.mid(open + 2, close - open - 2), true});
        at = close + 2;
    }
    // Empty runs arise when a match starts or ends the snippet or two matches touch; an empty
    // snippet yields an empty list.
    runs.removeIf([](const SnippetRun &run) { return run.text.isEmpty(); });
    return runs;
}

QString snippetHtml(const QList<SnippetRun> &runs, std::optional<QColor> highlight)
{
    // The colour is filled in before any run's text is joined on, so a "%1" inside a snippet is
    // left alone. HexRgb drops the alpha.
    const QString open = highlight ? QStringLiteral("<b style=\"color:%1\">").arg(highlight->name(QColor::HexRgb))
                                   : QStringLiteral("<b>");
    QString html;
    for (const SnippetRun &run : runs)
        html += run.highlighted ? open + run.text.toHtmlEscaped() + QStringLiteral("</b>") : run.text.toHtmlEscaped();
    return html;
}

QByteArray encodeNotes(const QMap<QString, QList<FieldNote>> &notes)
{
    return json::encode(notes);
}

QMap<QString, QList<FieldNote>> readNotes(const QByteArray &stored, bool *complete)
{
    QMap<QString, QList<FieldNote>> out;
    bool whole = true;
    try {
        const json::Document document = json::parse(stored);
        const json::Value root = document.root();
        if (!root.isObject())
            throw json::DecodeError({}, QStringLiteral("expected an object"));
        for (const json::Member &member : root.members()) {
            if (!member.value.isArray()) {
                whole = false;
                continue;
            }
            QList<FieldNote> notes;
            for (const json::Value &element : member.value.elements()) {
                // Caught per note, so one bad note costs only itself: if the second of three
                // fails, the first and third are kept. The outer catch handles a text that does
                // not parse or whose root is not an object.
                try {
                    notes.append(element.as<FieldNote>());
                } catch (const json::DecodeError &) {
                    whole = false;
                }
            }
            out.insert(fromUtf8(member.key), notes);
        }
    } catch (const json::DecodeError &) {
        whole = false;
    }
    if (complete)
        *complete = whole;
    return out;
}

} // namespace fieldnotes

FieldNotesStore::FieldNotesStore(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&m_preferences, &Preferences::saveErrorChanged, this, &FieldNotesStore::storageChanged);
    // With nothing stored the map stays empty. A value set aside earlier is not touched here; it
    // remains until discardSetAside().
    if (!m_preferences.contains(preferencesKey))
        return;
    const QByteArray stored = m_preferences.bytesValue(preferencesKey);
    bool complete = true;
    m_notes = fieldnotes::readNotes(stored, &complete);
    // Keep what could not be read: the next save would otherwise overwrite it for good.
    if (!complete)
        m_preferences.setValue(setAsideKey, stored);
}

QList<FieldNote> FieldNotesStore::openNotes(const QString &org) const
{
    QList<FieldNote> open;
    // value() gives an empty list for an unknown organisation without creating an entry, unlike
    // the operator[] in add().
    for (const FieldNote &note : m_notes.value(org))
        if (note.isOpen())
            open.append(note);
    return open;
}

std::optional<FieldNote> FieldNotesStore::note(const QUuid &id, const QString &org) const
{
    for (const FieldNote &note : m_notes.value(org))
        if (note.id == id)
            return note;
    return std::nullopt;
}

bool FieldNotesStore::add(const FieldNote &note, const QString &org)
{
    // Trimming serves only this test; the text is stored as given.
    if (note.text.trimmed().isEmpty())
        return false;
    m_notes[org].append(note);
    save();
    Q_EMIT changed(org);
    return true;
}

bool FieldNotesStore::update(const QUuid &id, const QString &org, const std::function<void(FieldNote &)> &change)
{
    auto entry = m_notes.find(org);
    if (entry == m_notes.end())
        return false;
    auto found = std::find_if(entry->begin(), entry->end(), [&id](const FieldNote &note) { return note.id == id; });
    if (found == entry->end())
        return false;
    // Runs on the stored note in place, so `change` must not add or remove notes in this store:
    // that could invalidate the reference it holds. The save and signal follow even if it altered
    // nothing.
    change(*found);
    save();
    Q_EMIT changed(org);
    return true;
}

bool FieldNotesStore::setDone(const QUuid &id, bool done, const QString &org)
{
    const QDateTime now = m_clock();
    // Capturing `now` by reference is sound because update() calls the function before returning.
    // Marking a done note done again moves its doneAt to the present.
    return update(id, org, [done, &now](FieldNote &note) {
        if (done)
            note.doneAt = now;
        else
            note.doneAt.reset();
    });
}

void FieldNotesStore::remove(const QUuid &id, const QString &org)
{
    if (auto entry = m_notes.find(org); entry != m_notes.end())
        entry->removeIf([&id](const FieldNote &note) { return note.id == id; });
    save();
    Q_EMIT changed(org);
}

// Counts done notes as well as open ones, and names differing in letter case count separately.
QStringList FieldNotesStore::customers(const QString &org) const
{
    QHash<QString, int> counts;
    QStringList order;
    for (const FieldNote &note : m_notes.value(org)) {
        if (!note.customer)
            continue;
        const QString text = fieldnotes::trimmedCustomer(*note.customer);
        if (text.isEmpty())
            continue;
        // A new name starts at 0, so it enters `order` only on first sight.
        if (counts[text]++ == 0)
            order.append(text);
    }
    // Stability keeps equally used names in the order first seen: A, B, B, C gives B, A, C.
    std::stable_sort(order.begin(), order.end(),
                     [&counts](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return order;
}

void FieldNotesStore::save()
{
    m_preferences.setValue(preferencesKey, fieldnotes::encodeNotes(m_notes));
}

std::optional<QString> FieldNotesStore::saveError() const
{
    // Asks about the notes' key alone, so the error is reported only while this value is unsaved.
    return m_preferences.isSaved(preferencesKey) ? std::nullopt : m_preferences.saveError();
}

std::optional<QByteArray> FieldNotesStore::setAside() const
{
    if (!m_preferences.contains(setAsideKey))
        return std::nullopt;
    return m_preferences.bytesValue(setAsideKey);
}

void FieldNotesStore::retrySave()
{
    // Returns no result; a change in the save error reaches views through the connection made in
    // the constructor.
    m_preferences.sync();
}

void FieldNotesStore::discardSetAside()
{
    if (!m_preferences.contains(setAsideKey))
        return;
    m_preferences.remove(setAsideKey);
    Q_EMIT storageChanged();
}
