#pragma once

#include "shell/Registries.h"
#include "worklog/Standup.h"
#include "worklog/StandupStrip.h"
#include "worklog/views/WorkLogPages.h"

#include <QDialog>

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

//! The strip of a day: the track, the working hours shaded, a mark per tick (its time and label
//! under the pointer), and the hour labels every three hours.
class DayStripView final : public QWidget
{
    Q_OBJECT
public:
    DayStripView(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                 std::pair<double, double> range, QWidget *parent = nullptr);
    const QList<standupstrip::Tick> &ticks() const { return m_ticks; }
    //! The tick under a point, if any.
    const standupstrip::Tick *tickAt(QPointF point) const;
    double position(double hour) const;
    QSize sizeHint() const override { return {600, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QDateTime m_dayStart;
    QList<standupstrip::Tick> m_ticks;
    std::optional<WorkWeek::Hours> m_hours;
    std::pair<double, double> m_range;
};

//! The layouts of the Standup page.
enum class StandupLayout : quint8 { ByPerson, Team, Changelog };

//! The day's notes to read, edit, copy, have Claude rewrite, or commit to the organisation's
//! harness (asking first when that day's file is already there). The editor stays read-only while
//! Claude rewrites, so nothing typed meanwhile is lost.
class StandupNotesSheet final : public QDialog
{
    Q_OBJECT
public:
    StandupNotesSheet(WorkLogPages::Stores stores, QString org, QDate day, QString text, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *status() const { return m_status; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *rewriteButton() const { return m_rewrite; }
    QPushButton *commitButton() const { return m_commit; }
    //! Asked before a commit replaces a file another commit put there; tests answer it.
    void setConfirmReplace(std::function<bool(const QString &path)> confirm) { m_confirmReplace = std::move(confirm); }

    QCoro::Task<> rewrite();
    QCoro::Task<> commit();

private:
    void setWorking(bool working);

    WorkLogPages::Stores m_stores;
    QString m_org;
    QDate m_day;
    QPlainTextEdit *m_editor;
    QLabel *m_status;
    QPushButton *m_copy;
    QPushButton *m_rewrite;
    QPushButton *m_commit;
    std::function<bool(const QString &path)> m_confirmReplace;
};

//! The Standup page: what each person did on one working day (the last one before today unless
//! the user steps), by person, as one team timeline, or as the changelog of the issues closed
//! that day; who was off; and the day's notes.
class StandupPage final : public QWidget
{
    Q_OBJECT
public:
    StandupPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent = nullptr);

    void setClock(std::function<QDateTime()> clock);
    void setZone(QTimeZone zone);

    //! The start of the day shown (in the page's zone).
    const QDateTime &day() const { return m_day; }
    StandupLayout layout() const { return m_layout; }
    void setLayout(StandupLayout layout);
    void previousDay();
    void nextDay();
    //! The working day after the one shown, unless that is after today.
    std::optional<QDateTime> nextWorkingDay() const;
    //! The stand-up of the day shown; none while the work log has not arrived.
    std::optional<Standup> standup() const;
    //! The notes of the day shown.
    QString notesText() const;
    //! Opens the notes sheet; returns it.
    StandupNotesSheet *openNotes();

    QLabel *dayLabel() const { return m_dayLabel; }
    //! The day's people: a row each, and who was off or has nothing recorded.
    StandupPeopleModel *people() const { return m_people; }
    QWidget *content() const { return m_content; }

    //! Follows one of the page's links ("person:<login>").
    void openLink(const QString &link);

private:
    void rebuild();
    void startSyncs();

    WorkLogPages::Stores m_stores;
    PageEnvironment m_environment;
    std::function<QDateTime()> m_clock;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QDateTime m_day;
    StandupLayout m_layout = StandupLayout::ByPerson;
    QString m_syncKey;
    StandupPeopleModel *m_people = nullptr;
    QLabel *m_dayLabel = nullptr;
    QButtonGroup *m_layouts = nullptr;
    QPushButton *m_next = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
