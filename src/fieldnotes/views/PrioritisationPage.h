#pragma once

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include "fieldnotes/Capture.h"
#include "fieldnotes/PrioritisationFigures.h"
#include "fieldnotes/FieldNotes.h"
#include "fieldnotes/views/PrioritisationIssueList.h"
#include "foundation/LatestResult.h"
#include "foundation/LazyUrl.h"
#include "shell/Registries.h"

#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
namespace kit {
class SymbolView;
}
class FieldNotesStore;
class OrgStore;
class HiddenStore;
class IssueStore;
class IssueTextIndex;
class IssueTextSync;
class OrgConfigStore;
class Preferences;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class Shell;
class CancellationToken;

namespace fieldnotes {

//! Writes a note up as a new GitHub issue and hands back the issue made; the panel offers
//! "Raise as Issue" only when it is given one.
using RaiseIssue = std::function<void(const FieldNote &note, QWidget *over,
                                      std::function<void(const FieldNote::LinkedIssue &)> created)>;

//! The thin bar along a note row's leading edge, in the colour of the note's urgency: red for
//! urgent, amber for soon (and for a note without one), the secondary colour for whenever.
class UrgencyStripe final : public QWidget
{
    Q_OBJECT
public:
    explicit UrgencyStripe(std::optional<FieldNote::Urgency> urgency, QWidget *parent = nullptr);
    //! The colour it is drawn in now (the secondary colour follows the appearance).
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<FieldNote::Urgency> m_urgency;
};

//! The capture panel beside the prioritisation page's lists: the form in which a point is typed,
//! the open issues that match it while typing, and the organisation's open notes and those dealt
//! with today. It keeps no copy of a note: every change goes through the store.
class FieldCapturePanel final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString fromKey = QStringLiteral("fieldNoteFrom");
    static inline const QString defaultFrom = QStringLiteral("Sam");
    //! From this many issues on, the matches of what is typed are worked out on a worker: a scan of
    //! every issue's words is more than a key's share of a frame on a busy machine.
    static constexpr qsizetype matchedAsideFrom = 8000;
    //! New match rows made in one turn of the event loop.
    static constexpr int matchRowsPerTurn = 1;

    struct Inputs
    {
        FieldNotesStore &notes;
        IssueStore &issues;
        Preferences &preferences;
        IssueTextIndex *textIndex = nullptr;
        QString org;
        std::function<void(const DetailSelection &)> navigate;
        RaiseIssue raise;
    };

    explicit FieldCapturePanel(Inputs inputs, QWidget *parent = nullptr);
    ~FieldCapturePanel() override;

    QPlainTextEdit *textField() const { return m_text; }
    //! The rounded fill the text field stands on, padded.
    QWidget *textBox() const { return m_textBox; }
    QLineEdit *fromField() const { return m_from; }
    QLineEdit *customerField() const { return m_customer; }
    QComboBox *kindPicker() const { return m_kind; }
    //! The segment that stands for `urgency`; the checked one is the form's urgency.
    QAbstractButton *urgencySegment(FieldNote::Urgency urgency) const;
    FieldNote::Urgency urgency() const;
    //! The chevron at the Customer field's trailing edge, shown only while the organisation's notes
    //! name a customer, and the menu of those names it opens.
    QAction *customerChoices() const { return m_customerChoices; }
    QMenu *customerMenu() const { return m_customerMenu; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *raiseButton() const { return m_raise; }
    //! The heading over the matches ("Already raised? …" or "No open issue matches. …"); hidden
    //! without a query.
    QLabel *matchHeading() const { return m_matchHeading; }
    const QList<CaptureMatch> &shownMatches() const { return m_matches; }
    const QList<IssueTextHit> &hits() const { return m_hits; }
    //! The matches of what is typed are still being worked out; the last ones show meanwhile.
    bool matchingOut() const { return m_matchingOut; }
    //! The notes listed under "From the field" and "Dealt with today", in their order.
    const QList<FieldNote> &listedOpen() const { return m_open; }
    const QList<FieldNote> &listedDone() const { return m_done; }
    QWidget *noteRow(const QUuid &id) const;

    //! The form's point stored on its own, as "Add as New Point" does.
    void addNewPoint();
    //! The form's point stored tied to `record`, as a match's "Add" does.
    void addPoint(const IssueRecord &record);
    //! Shows the matched issue on the page stack; the form keeps what was typed.
    void openMatch(const IssueRecord &record);
    //! The form's point handed to the write-issue sheet.
    void raiseNewPoint();
    //! Ties a stored note to an issue, as the link-issue popover's pick does.
    void link(const QUuid &id, const FieldNote::LinkedIssue &issue);
    //! A new issue for `raising`: links it to the stored note, or stores the form's note with it.
    void issueCreated(const FieldNote &raising, const FieldNote::LinkedIssue &issue);
    //! Clears the form for the next point; the customer and "from" stay.
    void reset();
    //! Shows the popover of open issues to link `note` to, on the newest thirty until a search is
    //! typed; a click on a row links the note and closes it. It opens under `anchor` (the note's
    //! menu button when none is given) and stays on the screen.
    QDialog *openLinkPopover(const FieldNote &note, QWidget *anchor = nullptr);

protected:
    //! Return in the text field adds the point; Shift- or Alt-Return starts a new line.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    //! The buttons beside the urgency segments while there is room, under them otherwise.
    void fitActions();
    FieldNote noteFromForm() const;
    void textChanged();
    void startSearch(const QString &query);
    void refreshMatches();
    //! Shows `matches` under the heading, keeping the row of each match that shows as before.
    void showMatches(QList<CaptureMatch> matches);
    //! Lays the matches' rows out in order, making at most matchRowsPerTurn new ones; the rest
    //! follow on the next turns.
    void placeMatchRows();
    QWidget *makeMatchRow(const CaptureMatch &match);
    void refreshNotes();
    //! The stored value that could not be read, in a window of its own, with the choice to let it go.
    void showSetAside();
    QWidget *makeNoteRow(const FieldNote &note, bool done);
    //! Runs `action` when `widget` is clicked, its whole rectangle taking the click.
    void onClick(QWidget *widget, std::function<void()> action);

    Inputs m_in;
    QLineEdit *m_from;
    QPlainTextEdit *m_text;
    QWidget *m_textBox;
    QLabel *m_matchHeading;
    QVBoxLayout *m_matchRows;
    QLineEdit *m_customer;
    QAction *m_customerChoices;
    QMenu *m_customerMenu;
    QComboBox *m_kind;
    QButtonGroup *m_urgency;
    QPushButton *m_raise;
    QPushButton *m_add;
    QHBoxLayout *m_actions;
    QHBoxLayout *m_actionsBelow;
    QVBoxLayout *m_noteRows;
    QString m_query;
    QList<IssueTextHit> m_hits;
    QList<CaptureMatch> m_matches;
    //! What the matches were worked out from: the query, the history's revision and the hits'.
    struct MatchInputs
    {
        QString query;
        quint64 history = 0;
        quint64 hits = 0;
        bool operator==(const MatchInputs &) const = default;
    };
    quint64 m_hitsVersion = 0;
    bool m_matchingOut = false;
    bool m_placingRows = false;
    async::LatestResult<MatchInputs, QList<CaptureMatch>> m_matchWork;
    //! Each match's row by what it shows, for the next matches to keep.
    QHash<QString, QWidget *> m_matchRowOf;
    QList<FieldNote> m_open;
    QList<FieldNote> m_done;
    QHash<QUuid, QWidget *> m_rows;
    std::shared_ptr<CancellationToken> m_search;
    //! What a click on each of the rows' clickable texts does. Shared so that the widgets, which
    //! outlive the panel's members while it is taken down, can still leave it safely.
    std::shared_ptr<QHash<QObject *, std::function<void()>>> m_clicks
        = std::make_shared<QHash<QObject *, std::function<void()>>>();
};

//! The page of the prioritisation meeting: the summary of what shipped and what waits, the issues
//! waiting for triage and those with a committed date on the workflow board, and the capture panel.
class PrioritisationPage final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString presentingKey = QStringLiteral("prioritisationPresenting");
    static QString dateFieldKey(const QString &org) { return QStringLiteral("prioritisationDateField.") + org; }
    //! From this many issues on, the figures and lists are worked out on a worker (more than a
    //! frame's work on the main thread); the page shows the last ones, or "Working out…", meanwhile.
    static constexpr qsizetype workedOutAsideFrom = 8000;

    struct Inputs
    {
        FieldNotesStore &notes;
        IssueStore &issues;
        OrgConfigStore &configs;
        HiddenStore &hidden;
        Preferences &preferences;
        IssueTextIndex *textIndex = nullptr;
        IssueTextSync *textSync = nullptr;
        PageEnvironment environment;
        //! Hands issues (by id) to the Claude triage sheet; unset: no Triage button.
        std::function<void(const QString &org, const QStringList &ids, QWidget *over)> triage;
        RaiseIssue raise;
        //! The logins of the team the window narrows to; none for the whole organisation.
        std::function<std::optional<QSet<QString>>()> teamMembers;
        //! For tests: the clock the summary reads.
        std::function<QDateTime()> now;
        //! The organisation's snapshot, for the names and pictures of the shipped issues' assignees;
        //! none: GitHub's picture of each login.
        const OrgStore *orgs = nullptr;
        //! Where those pictures come from; none: the people's initials.
        AvatarCache *avatars = nullptr;
    };

    explicit PrioritisationPage(Inputs inputs, QWidget *parent = nullptr);
    ~PrioritisationPage() override;

    std::optional<qint64> board() const;
    QString dateField() const;
    bool presenting() const;
    void setPresenting(bool on);
    //! "No board" or "page".
    QString state() const;
    QWidget *headerBar() const { return m_headerBar; }
    QComboBox *dateFieldPicker() const { return m_datePicker; }
    QToolButton *presentToggle() const { return m_present; }
    //! The "No board" notice's picture.
    kit::SymbolView *noticeSymbol() const { return m_noticeSymbol; }
    //! The Present toggle's help text while present mode is `presenting`.
    static QString presentHelp(bool presenting);
    FieldCapturePanel *capturePanel() const { return m_panel; }
    const PrioritisationFigures &figures() const { return m_work.figures; }
    //! Figures and lists are being worked out on a worker; "Working out…" shows beside Present.
    bool workingOut() const { return m_workingOut; }
    QLabel *workingNote() const { return m_working; }
    //! Into the issue history, until it changes (the page then works its lists out again).
    const QList<const IssueRecord *> &triageList() const { return m_triage; }
    const QList<std::pair<const IssueRecord *, QDateTime>> &committedList() const { return m_committed; }
    //! The views that show those lists (null while the page shows no board).
    PrioritisationIssueList *triageView() const { return m_triageView; }
    PrioritisationIssueList *committedView() const { return m_committedView; }
    //! The lists of the two shipped cards: the previous working day's and today's.
    PrioritisationIssueList *earlierShippedView() const { return m_earlierShippedView; }
    PrioritisationIssueList *todayShippedView() const { return m_todayShippedView; }
    //! A shipped issue's row: its category bar, its title over "api#12 · New things · 3:04 PM", and
    //! its assignees' pictures; larger in present mode.
    PrioritisationIssueRow shippedRow(const Shipped &shipped, bool present) const;
    QLabel *tileValue(int index) const { return m_tileValues.value(index); }
    QLabel *tileCaption(int index) const { return m_tileCaptions.value(index); }
    //! How many of the tiles needing `needed` widths stand in a row `width` wide, `spacing`
    //! apart: all of them, half of them, or two.
    static int tilesPerRow(int width, const QList<int> &needed, int spacing);
    QPushButton *triageButton() const { return m_triageButton; }
    QLabel *triageEmpty() const { return m_triageEmpty; }
    QLabel *committedEmpty() const { return m_committedEmpty; }
    //! Hands the newest issues of the triage list to the triage sheet, as the Triage button does.
    void startTriage();

    //! Works everything out again from the stores.
    void rebuild();
    //! Gives the lists not yet given all their rows the next of them, as the turn after a
    //! rebuild of a long list does by itself.
    void continueLists();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    //! The list and the panel side by side at the widths the page's width calls for.
    void placeSplit();
    //! What the rows of one rebuild format their dates with, read once rather than per row: the
    //! locale, the time zone and the clock.
    struct RowFormat
    {
        QLocale locale;
        QTimeZone zone = QTimeZone::systemTimeZone();
        QDateTime now;
    };
    static PrioritisationIssueRow issueRow(const QString &org, const IssueRecord &record, const QString &status,
                                           const std::optional<QDateTime> &due, const std::optional<QDateTime> &opened,
                                           RowFormat &format);
    //! What a list row was made from, so that a rebuild makes again only the rows of the issues
    //! that changed (the others keep their row, whose texts the list's model then finds equal at
    //! once).
    struct MadeRow
    {
        QString title;
        QString repo;
        qint64 number = 0;
        LazyUrl url;
        QStringList labels;
        QStringList assignees;
        QString status;
        qint64 moment = 0;
        PrioritisationIssueRow row;
    };
    //! The rows of one list, each from `made` when its issue is as it was, and `made` left
    //! holding just those rows. Rows are made anew when the day or the zone changed.
    struct ListedIssue
    {
        const IssueRecord *record = nullptr;
        QString status;
        std::optional<QDateTime> due;
        std::optional<QDateTime> opened;
    };
    //! The rows of `issues`, in their order, as far as `budget` rows to make anew allows (kept
    //! rows cost none of it); `budget` is left with what was not spent.
    static QList<PrioritisationIssueRow> listRows(const QString &org, QHash<QString, MadeRow> &made,
                                                  const QList<ListedIssue> &issues, RowFormat &format, qsizetype &budget);
    //! One list's issues as the last work listed them, the rows made for them, and, when a worker
    //! made every row, all of them in order.
    struct ListSide
    {
        QList<ListedIssue> listed;
        QHash<QString, MadeRow> made;
        QList<PrioritisationIssueRow> all;
        bool allMade = false;
    };
    //! Both lists, and the day and zone their rows' dates were written for.
    struct MadeLists
    {
        ListSide triage;
        ListSide committed;
        QDate day;
        QTimeZone zone;
    };
    //! The issues of `work`'s lists, keeping the rows of `previous` that still serve (none when the
    //! day or the zone changed since); no row is made.
    static MadeLists listIssues(const PrioritisationWork &work, MadeLists previous, const QDateTime &now);
    //! Every row of both lists, in order, as a worker makes them.
    static void makeAllRows(MadeLists &lists, const QString &org, const QDateTime &now);
    //! The rows `from` to `from + count` of a list: the worker's when it made them all, else made
    //! here as far as `budget` rows made anew allows.
    static QList<PrioritisationIssueRow> rowsOf(ListSide &side, const QString &org, qsizetype from, qsizetype count,
                                                RowFormat &format, qsizetype budget);
    //! What a worker hands back: the figures and lists, and their rows.
    struct PageWork
    {
        PrioritisationWork work;
        MadeLists lists;
    };
    PrioritisationIssueList *issueList();
    //! The picture of a login as the organisation's snapshot gives it (GitHub's picture of the
    //! login when it is no member, or without a snapshot); kept until the snapshot changes.
    std::optional<QUrl> pictureOf(const QString &login) const;
    void syncOnAppearance();
    //! The summary, both lists and their headers, made once; each rebuild gives them their texts
    //! and rows in place.
    void makeContent();
    //! The header bar, divider, panel and notice as the mode and the board say.
    void showMode(bool present, bool hasBoard);
    //! The tiles and shipped cards from the figures, at the sizes of the mode.
    void showSummary(bool present);
    //! Puts the six tiles in one row when each one's share of the width holds its caption and
    //! count whole, else in rows of three, or of two.
    void arrangeTiles();
    //! The two lists, their headers and empty texts from the lists worked out last.
    void showLists(const QString &field, bool hasHistory);
    //! Shows `work`: the summary, the date choices and both lists (whose issues `lists` holds,
    //! none yet when the work was done here).
    void showWork(PrioritisationWork work, std::optional<MadeLists> lists);
    //! Before the first figures of a page come from a worker: "Working out…" where they will show.
    void showFirstWorking();

    //! A figure tile: its frame and its three texts.
    struct Tile
    {
        QFrame *box = nullptr;
        QLabel *title = nullptr;
        QLabel *value = nullptr;
        QLabel *caption = nullptr;
    };
    //! A shipped card: its header's texts, its empty text and its list.
    struct ShippedCard
    {
        QFrame *box = nullptr;
        QVBoxLayout *column = nullptr;
        QLabel *title = nullptr;
        QLabel *count = nullptr;
        QLabel *subtitle = nullptr;
        QLabel *empty = nullptr;
        PrioritisationIssueList *list = nullptr;
    };

    Inputs m_in;
    QWidget *m_headerBar;
    QComboBox *m_datePicker;
    QToolButton *m_present;
    QStackedWidget *m_stack;
    kit::SymbolView *m_noticeSymbol = nullptr;
    QSplitter *m_split = nullptr;
    QVBoxLayout *m_list = nullptr;
    FieldCapturePanel *m_panel = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_pickerLabel = nullptr;
    QGridLayout *m_tileRow = nullptr;
    //! How many tiles stand in each row of m_tileRow; 0 before they are placed.
    int m_tilesPerRow = 0;
    QList<Tile> m_tiles;
    QList<QLabel *> m_tileValues;
    QList<QLabel *> m_tileCaptions;
    ShippedCard m_earlierCard;
    ShippedCard m_todayCard;
    QWidget *m_triageHeader = nullptr;
    QLabel *m_triageCount = nullptr;
    QPushButton *m_triageAction = nullptr;
    QLabel *m_triageNothing = nullptr;
    PrioritisationIssueList *m_triageRows = nullptr;
    QLabel *m_committedTitle = nullptr;
    QLabel *m_committedCount = nullptr;
    QLabel *m_committedNothing = nullptr;
    PrioritisationIssueList *m_committedRows = nullptr;
    // What the accessors hand out: the parts above that show now, null for those put away.
    QPushButton *m_triageButton = nullptr;
    QLabel *m_triageEmpty = nullptr;
    QLabel *m_committedEmpty = nullptr;
    PrioritisationIssueList *m_triageView = nullptr;
    PrioritisationIssueList *m_committedView = nullptr;
    PrioritisationIssueList *m_earlierShippedView = nullptr;
    PrioritisationIssueList *m_todayShippedView = nullptr;
    QStringList m_dateChoices;
    //! The lists point into a history that changed: nothing may read them until the rebuild.
    bool m_listsStale = false;
    bool m_rowsPending = false;
    //! The issues of the two lists as the last rebuild listed them, for the rows still to be made.
    MadeLists m_made;
    //! What the page shows; the lists below point into its records.
    PrioritisationWork m_work;
    //! The work of a large history, on a worker: the last request's result is shown when it lands.
    async::LatestResult<quint64, PageWork> m_aside;
    quint64 m_requests = 0;
    //! The request whose work is wanted, for the workers to read: work that is superseded or whose
    //! page has gone stops at its next step rather than keeping the workers busy.
    std::shared_ptr<std::atomic<quint64>> m_wanted = std::make_shared<std::atomic<quint64>>(0);
    bool m_workingOut = false;
    bool m_shownWork = false;
    QLabel *m_working = nullptr;
    QList<const IssueRecord *> m_triage;
    //! Parallel to m_triage: on the board without a Status, rather than off it.
    QList<bool> m_triageOnBoard;
    QList<std::pair<const IssueRecord *, QDateTime>> m_committed;
    bool m_synced = false;
    bool m_rebuilding = false;
    mutable QHash<QString, std::optional<QUrl>> m_pictures;
    bool m_splitMoved = false;
};

//! The field-notes store for the application's life and the Prioritisation page.
void registerFeature(Shell &shell);

} // namespace fieldnotes
