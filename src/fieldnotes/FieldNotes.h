#pragma once

#include "foundation/Json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <span>

class Preferences;

//! One point a customer or a colleague raised with the user: what it is, who passed it on, how
//! urgent it is and the GitHub issue it has been tied to. Open while doneAt is absent.
struct FieldNote
{
    //! In the order pickers offer them.
    enum class Kind : quint8 { Bug, Request, Question, Feedback };
    //! In order of urgency: an ascending sort puts the most urgent first.
    enum class Urgency : quint8 { Urgent, Soon, Whenever };

    //! The issue a note is tied to; relinking replaces it whole.
    struct LinkedIssue
    {
        QString id;
        QString repo;
        qint64 number = 0;
        QString title;
        QUrl url;

        friend bool operator==(const LinkedIssue &, const LinkedIssue &) = default;

        static constexpr auto fields = std::tuple{
            json::field("id", &LinkedIssue::id), json::field("repo", &LinkedIssue::repo),
            json::field("number", &LinkedIssue::number), json::field("title", &LinkedIssue::title),
            json::field("url", &LinkedIssue::url)};
    };

    QUuid id = QUuid::createUuid();
    QString text;
    QDateTime raisedAt;
    std::optional<QDateTime> doneAt;
    std::optional<QString> from;
    std::optional<QString> customer;
    std::optional<Kind> kind;
    std::optional<Urgency> urgency;
    std::optional<LinkedIssue> issue;

    bool isOpen() const { return !doneAt.has_value(); }

    friend bool operator==(const FieldNote &, const FieldNote &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &FieldNote::id, json::uuidText),
        json::field("text", &FieldNote::text),
        json::field("raisedAt", &FieldNote::raisedAt, json::referenceDate),
        json::optional("doneAt", &FieldNote::doneAt, json::referenceDate),
        json::optional("from", &FieldNote::from),
        json::optional("customer", &FieldNote::customer),
        json::optional("kind", &FieldNote::kind),
        json::optional("urgency", &FieldNote::urgency),
        json::optional("issue", &FieldNote::issue)};
};

size_t qHash(const FieldNote &note, size_t seed = 0) noexcept;
size_t qHash(const FieldNote::LinkedIssue &issue, size_t seed = 0) noexcept;

std::span<const json::EnumName<FieldNote::Kind>> enumNames(FieldNote::Kind);
std::span<const json::EnumName<FieldNote::Urgency>> enumNames(FieldNote::Urgency);

namespace fieldnotes {

//! Every kind and urgency in their case order.
QList<FieldNote::Kind> allKinds();
QList<FieldNote::Urgency> allUrgencies();
//! The stored raw value, which is also the label ("Bug", "Urgent").
QString label(FieldNote::Kind kind);
QString label(FieldNote::Urgency urgency);
//! The symbol that goes with a kind ("ladybug").
QString symbol(FieldNote::Kind kind);

//! A customer's name without the spaces and tabs around it (line breaks stay).
QString trimmedCustomer(const QString &customer);

//! The last non-empty piece of `repo` split at "/" (the whole text when it holds no "/").
QString repoShortName(const QString &repo);

//! One run of a full-text hit's snippet: a matched word is highlighted.
struct SnippetRun
{
    QString text;
    bool highlighted = false;
    friend bool operator==(const SnippetRun &, const SnippetRun &) = default;
};
//! The snippet of a text-index hit, whose matched words stand between "[[" and "]]", as runs
//! without the markers; line feeds become spaces.
QList<SnippetRun> highlightedSnippet(const QString &snippet);
//! The runs as rich text: every run escaped (text from GitHub stays inert), matched ones in bold,
//! and in `highlight` when given.
QString snippetHtml(const QList<SnippetRun> &runs, std::optional<QColor> highlight = std::nullopt);

//! The notes of every organisation in their stored form, and back. readNotes() reads what it can:
//! a note (or an organisation's entry) that does not decode is left out and `complete` is set false.
QByteArray encodeNotes(const QMap<QString, QList<FieldNote>> &notes);
QMap<QString, QList<FieldNote>> readNotes(const QByteArray &stored, bool *complete = nullptr);

} // namespace fieldnotes

//! The field notes of every organisation, kept in the preferences under "fieldNotes" as UTF-8
//! JSON and written again after every change. Main thread only; views change notes only here.
//!
//! A stored value that cannot be read whole is not lost: the notes that decode are loaded, and the
//! value as it was is set aside under "fieldNotesUnreadable" before the first save replaces it.
class FieldNotesStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldNotesStore)

public:
    static inline const QString preferencesKey = QStringLiteral("fieldNotes");
    static inline const QString setAsideKey = QStringLiteral("fieldNotesUnreadable");

    //! Loads the stored notes; the preferences outlive the store.
    explicit FieldNotesStore(Preferences &preferences, QObject *parent = nullptr);

    const QMap<QString, QList<FieldNote>> &notes() const { return m_notes; }
    //! The organisation's notes in the order they were added (none without an entry).
    QList<FieldNote> notes(const QString &org) const { return m_notes.value(org); }
    //! The organisation's notes that are not done, in store order.
    QList<FieldNote> openNotes(const QString &org) const;
    //! The note with `id`, if the organisation has one.
    std::optional<FieldNote> note(const QUuid &id, const QString &org) const;

    //! Appends the note; a note whose text is blank once trimmed is refused (false).
    bool add(const FieldNote &note, const QString &org);
    //! Applies `change` to the first note of `org` with `id`; false (nothing saved) when none.
    bool update(const QUuid &id, const QString &org, const std::function<void(FieldNote &)> &change);
    //! Done now, or open again.
    bool setDone(const QUuid &id, bool done, const QString &org);
    //! Removes every note of `org` with `id`, then saves, even when none matched.
    void remove(const QUuid &id, const QString &org);
    //! The customers named in the organisation's notes, trimmed of spaces and tabs, most used first.
    QStringList customers(const QString &org) const;

    void save();

    //! Why the notes as they are now are not on the disk (the preferences could not be written);
    //! none once they are. The notes stay in memory; the preferences write them again by
    //! themselves, or with the next change.
    std::optional<QString> saveError() const;
    //! The stored value that could not be read whole, as it was kept under "fieldNotesUnreadable";
    //! none when nothing was set aside.
    std::optional<QByteArray> setAside() const;
    //! Writes the preferences again now (what the in-place "Retry" does).
    void retrySave();
    //! The user has looked at what was set aside and lets it go.
    void discardSetAside();

    //! For tests: the clock setDone reads.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    //! The notes of `org` changed.
    void changed(const QString &org);
    //! saveError() or setAside() changed.
    void storageChanged();

private:
    Preferences &m_preferences;
    QMap<QString, QList<FieldNote>> m_notes;
    std::function<QDateTime()> m_clock;
};
