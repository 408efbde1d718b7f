#pragma once

#include "foundation/LatestResult.h"
#include "shell/Registries.h"
#include "worklog/Standup.h"
#include "worklog/StandupStrip.h"
#include "worklog/views/StandupViews.h"
#include "worklog/views/WorkLogPages.h"

#include <QDialog>

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class NotesSheet;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

//! The layouts of the Standup page.
enum class StandupLayout : quint8 { ByPerson, Team, Changelog };

//! The Standup page: what each person did on one working day (the last one before today unless
//! the user steps), by person, as one team timeline, or as the changelog of the issues closed
//! that day; who was off or has nothing recorded, as chips; and the day's notes.
class StandupPage final : public QWidget
{
    Q_OBJECT
public:
    //! How the page works out the day it shows. In the background, on a worker: the rows shown
    //! stay (or the page says it is working the day out) until it lands, so that a history of a
    //! large organisation never holds the window. The window's pages do; a page made alone works
    //! it out at once. standup() answers at once either way.
    enum class DayWork : quint8 { AtOnce, InBackground };

    StandupPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent = nullptr,
                DayWork dayWork = DayWork::AtOnce);

    //! A new clock starts again on the default day.
    void setClock(std::function<QDateTime()> clock);
    void setZone(QTimeZone zone);

    //! The start of the day shown (in the page's zone): the one chosen, else the last working day.
    QDateTime day() const;
    //! The working day before today under the organisation's week.
    QDateTime lastWorkingDay() const;
    StandupLayout layout() const { return m_layout; }
    void setLayout(StandupLayout layout);
    //! "Earlier": the working day before the one shown.
    void previousDay();
    //! "Later": the next working day, up to today.
    void nextDay();
    //! The default-day button: back to the last working day.
    void goToDefaultDay();
    void goToday();
    //! Where "Later" leads; none while today is shown.
    std::optional<QDateTime> nextWorkingDay() const;
    //! The stand-up of the day shown; none while the work log has not arrived.
    std::optional<Standup> standup() const;
    //! The notes of the day shown.
    QString notesText() const;
    //! Opens the shared notes sheet on the day shown; returns it. None when there is no Claude or
    //! harness store to give it, in which case the Notes button is off.
    NotesSheet *openNotes();
    //! The days back the issue sync reaches for the day shown: two more than the day is old, 14
    //! at least.
    int issueWindow() const;

    QLabel *dayLabel() const { return m_dayLabel; }
    QLabel *todaySoFar() const { return m_todaySoFar; }
    QPushButton *earlierButton() const { return m_earlier; }
    QPushButton *defaultDayButton() const { return m_defaultDay; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *laterButton() const { return m_later; }
    QPushButton *notesButton() const { return m_notes; }
    QPushButton *commitsButton() const { return m_commits; }
    //! The day's people: a row each, and who was off or has nothing recorded.
    StandupPeopleModel *people() const { return m_people; }
    QWidget *content() const { return m_content; }
    //! How often the rows were made (tests prove a change that leaves the day as it was makes
    //! none).
    int builds() const { return m_builds; }
    //! The "By Person" rows, hidden in the other layouts; null before the first were shown.
    StandupRowsView *personRows() const { return m_personRows; }
    QScrollArea *scrollArea() const { return m_scroll; }
    //! How many people's rows are made in one turn of the event loop; the rest follow in later
    //! turns, so a day of two hundred people never holds the window (tests make it small).
    void setRowsPerTurn(int rows);
    //! Whether a day is being worked out on a worker for what the page shows.
    bool isWorkingOutDay() const { return m_background && m_working; }
    //! How often the day was worked out on a worker (tests prove a superseded one is not shown).
    int dayWorkers() const { return m_dayWorkers; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void showSyncing();
    void startSyncs();
    void addChangelog(const QDateTime &start, const QDateTime &end);
    void addQuietPeople(const QList<StandupEntry> &quiet);
    //! Empties the content; the person rows are only hidden.
    void clearRows();
    //! The Team layout's legend, strip and timeline of `shown`, kept while the day and the
    //! Commits button stay as they were.
    void showTeam(const Standup &shown, const QList<StandupEntry> &working, const QDateTime &start,
                  std::pair<double, double> range, bool showCommits);
    //! Who was off or has nothing recorded and the page's note under the rows, kept while the day
    //! stays as it was.
    void showQuiet(const Standup &shown, const QList<StandupEntry> &quiet);
    //! Shows a kept part the turn after it is put back among the rows.
    void showSoon(QWidget *part);
    //! A spinner and `text`, as the page's state while what it shows is on its way.
    void addStateRow(const QString &text, const QString &name = QStringLiteral("standupState"));
    PersonLinkActions personActions() const;
    std::optional<Standup> makeStandup(const QDateTime &start) const;
    //! Forgets the day worked out: something it is read from changed.
    void forgetDay();
    //! The day's stand-up when it is known without working it out now; else starts it on a worker
    //! (once per day and change of its inputs) and says so.
    bool dayInBackground(const QDateTime &start);

    WorkLogPages::Stores m_stores;
    PageEnvironment m_environment;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<QDateTime> m_chosen;
    StandupLayout m_layout = StandupLayout::ByPerson;
    QString m_syncKey;
    QString m_holidayKey;
    StandupPeopleModel *m_people = nullptr;
    QLabel *m_dayLabel = nullptr;
    QLabel *m_todaySoFar = nullptr;
    QWidget *m_spinner = nullptr;
    QButtonGroup *m_layouts = nullptr;
    QPushButton *m_earlier = nullptr;
    QPushButton *m_defaultDay = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_notes = nullptr;
    QPushButton *m_commits = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    StandupRowsView *m_personRows = nullptr;
    //! The layouts' parts kept while another layout shows, and what each was made from: made
    //! again at each switch, a large team's timeline and chips held the click.
    QWidget *m_team = nullptr;
    std::optional<std::pair<Standup, bool>> m_teamShown;
    QWidget *m_quiet = nullptr;
    std::optional<Standup> m_quietShown;
    int m_rowsPerTurn = 3;
    //! End was pressed and nothing scrolled since: the view follows the end as the rows grow.
    bool m_keepToEnd = false;
    //! What the rows were last made from: a change of the histories that leaves the day as it
    //! was (a sync that brought nothing for it) makes nothing again.
    struct Shown
    {
        StandupLayout layout = StandupLayout::ByPerson;
        bool commits = false;
        std::optional<Standup> standup;
        std::optional<QString> error;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    std::optional<Shown> m_shown;
    //! The stand-up last worked out and the day it is of: a layout switch or the Commits button
    //! takes it again; a change of anything it is read from forgets it.
    mutable std::optional<std::pair<QDateTime, std::optional<Standup>>> m_made;
    //! Counts the changes of what the day is read from, so that a day worked out before one is
    //! never taken for the day after it.
    quint64 m_inputs = 0;
    using DayKey = std::pair<QDateTime, quint64>;
    async::LatestResult<DayKey, std::optional<Standup>> m_worker;
    std::optional<DayKey> m_asked;
    bool m_background = false;
    bool m_working = false;
    int m_dayWorkers = 0;
    int m_builds = 0;
};
