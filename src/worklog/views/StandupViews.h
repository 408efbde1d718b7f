#pragma once

#include "shell/DetailSelection.h"
#include "worklog/Standup.h"
#include "worklog/StandupStrip.h"
#include "worklog/views/ActivityViews.h"

#include <QAbstractButton>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class QAbstractScrollArea;
class QFrame;
class QGridLayout;
class QMenu;
class QVBoxLayout;

//! The colour of a stand-up kind: commits, reviews, openings, merges and issues take the series
//! palette's slots 0 to 4; a pull request closed unmerged the neutral grey.
QColor standupToneColor(standupstrip::Tone tone);

//! What the stand-up's links to a person do: show their page, and fill the menu that opens it in
//! a new tab or window.
struct PersonLinkActions
{
    std::function<void(const Person &person)> open;
    std::function<void(QMenu &menu, const Person &person)> menu;
};

//! A person as a plain button: their picture and name (and a note in the secondary colour), as a
//! row's header (28-point picture, the headline font) or a chip (16-point picture on a capsule).
//! A click shows their page; its context menu opens it elsewhere.
class PersonLink final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style : quint8 { Header, Chip };

    PersonLink(Person person, Style style, QString note, AvatarCache *avatars, PersonLinkActions actions,
               QWidget *parent = nullptr);

    const Person &person() const { return m_person; }
    const QString &note() const { return m_note; }
    Style style() const { return m_style; }
    //! The context menu; null when it offers nothing.
    std::unique_ptr<QMenu> menu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    //! How often its picture, capsule and name were drawn (tests prove a repaint copies them).
    int drawings() const { return m_drawings; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int pictureSize() const { return m_style == Style::Header ? 28 : 16; }
    QFont nameFont() const;
    void draw(QPainter &painter);

    Person m_person;
    Style m_style;
    QString m_note;
    PersonLinkActions m_actions;
    PersonPictures m_pictures;
    //! What it shows, drawn once: a page of chips scrolled or kept to its end repainted each of
    //! them, its capsule filled and its name shaped again, at every frame.
    QPixmap m_drawn;
    int m_drawings = 0;
};

//! People as chips, left to right, 6 points apart, wrapping onto further lines: the stand-up's
//! "Off" (each with the label of their mark) and "Nothing recorded" groups.
class FlowPeople final : public QWidget
{
    Q_OBJECT
public:
    //! `note`: the short text after a person's name, or none.
    FlowPeople(const QList<StandupEntry> &entries, std::function<std::optional<QString>(const StandupEntry &)> note,
               AvatarCache *avatars, PersonLinkActions actions, QWidget *parent = nullptr);

    QList<PersonLink *> chips() const { return m_chips; }

private:
    QList<PersonLink *> m_chips;
};

//! The strip of a day: the track, the working hours shaded, a mark per tick (its time and label
//! under the pointer), and the hour labels every three hours.
class DayStripView final : public QWidget
{
    Q_OBJECT
public:
    DayStripView(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                 std::pair<double, double> range, QWidget *parent = nullptr);
    //! Another day or range in the same strip; repainted only when something changed.
    void setContent(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                    std::pair<double, double> range);
    const QList<standupstrip::Tick> &ticks() const { return m_ticks; }
    const std::optional<WorkWeek::Hours> &hours() const { return m_hours; }
    //! The tick under a point, if any.
    const standupstrip::Tick *tickAt(QPointF point) const;
    double position(double hour) const;
    //! The hour labels under the bar: digits of one width, as every time on an axis.
    static QFont hourLabelFont();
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

//! One person's day in the "By Person" layout: the header (the person, their mark as a pill, their
//! counts), the strip of the day and their timeline; wide, the header keeps a 190-point column
//! beside the strip and timeline, narrow, all three are stacked.
class StandupRowView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int headerWidth = 190;

    //! `timeline`: the person's timeline, adopted by the row.
    StandupRowView(const StandupEntry &entry, DayStripView *strip, QWidget *timeline, AvatarCache *avatars,
                   PersonLinkActions actions, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    void setWide(bool wide);
    const StandupEntry &entry() const { return m_entry; }
    //! The person's day again: the header is made again when the entry changed; the strip and
    //! timeline are the caller's to update.
    void setEntry(const StandupEntry &entry);
    PersonLink *personLink() const { return m_person; }
    QWidget *header() const { return m_header; }
    DayStripView *strip() const { return m_strip; }
    QWidget *timeline() const { return m_timeline; }

private:
    void arrange();
    void makeHeader();

    StandupEntry m_entry;
    AvatarCache *m_avatars = nullptr;
    PersonLinkActions m_actions;
    bool m_wide = true;
    QWidget *m_header = nullptr;
    PersonLink *m_person = nullptr;
    DayStripView *m_strip = nullptr;
    QWidget *m_timeline = nullptr;
    QGridLayout *m_grid = nullptr;
};

//! The "By Person" list: a row per person between dividers. The rows are wide while the list is at
//! least 1000 points wide, and before it is first measured.
//!
//! The rows are stacked by the list itself, not by a layout: a row shown in a laid-out list laid
//! the whole list out again at once, so the rows a turn made cost a pass over every row each.
//!
//! Given a day (setDay), a person's row is kept from the day before and updated in place, so a
//! rebuild makes only the rows of people new to the list. Rows are made or updated a few per turn
//! of the event loop, in the day's order, so a day of two hundred people never holds the window.
class StandupRowsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideFrom = 1000;

    //! What every row of a day is made from besides its person's entry.
    struct Day
    {
        QString org;
        QDateTime start;
        std::pair<double, double> range;
        //! Each person's working hours that day, by login; none for someone not listed.
        QHash<QString, std::optional<WorkWeek::Hours>> hours;
        bool showCommits = false;
    };
    //! What the rows lead to: the people's pages and their items' pages.
    struct Links
    {
        AvatarCache *avatars = nullptr;
        PersonLinkActions actions;
        std::function<void(const DetailSelection &)> navigate;
        //! The open-elsewhere items of the timelines' context menus; unset: none.
        std::function<void(QMenu &menu, const DetailSelection &destination)> addOpenElsewhere = {};
    };

    explicit StandupRowsView(QWidget *parent = nullptr);
    void setLinks(Links links) { m_links = std::move(links); }
    //! Shows the day's people with work, in order: rows of people gone are removed at once, the
    //! others made or updated from the next turn on.
    void setDay(QList<StandupEntry> entries, Day day);
    //! Whether every row of the day is made and up to date, and no row is left over from before.
    bool isComplete() const { return rowsMade() && m_spare.isEmpty(); }
    //! How many rows are made or updated in one turn (tests make it small).
    void setRowsPerTurn(int rows) { m_rowsPerTurn = std::max(1, rows); }

    //! A row made by the caller, added at the end.
    void addRow(StandupRowView *row);
    //! The rows, in order.
    QList<StandupRowView *> rows() const;
    //! The width last measured; 1200 before the first measurement.
    int measuredWidth() const { return m_width; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot
    {
        StandupRowView *row = nullptr;
        QFrame *divider = nullptr;
        //! What the row shows: a row already showing it is left alone.
        struct Shown
        {
            StandupEntry entry;
            std::optional<WorkWeek::Hours> hours;
            QDateTime start;
            std::pair<double, double> range;
            bool showCommits = false;
            friend bool operator==(const Shown &, const Shown &) = default;
        };
        std::optional<Shown> shown;
    };
    //! Brings rows from m_next on up to date, at most `budget` made or updated.
    void advance(qsizetype budget);
    bool rowsMade() const { return m_next >= m_entries.size(); }
    //! Whether every row has the arrangement of the list's width.
    bool arranged() const;
    void update(Slot &slot, const StandupEntry &entry, const Slot::Shown &shown);
    Slot::Shown shownFor(const StandupEntry &entry) const;
    void insertSlot(qsizetype at, Slot slot);
    //! Places the rows again, once, after the events under way.
    void placeLater();
    //! Stacks the top divider, then each row over its divider, at the list's width; the list asks
    //! for their height.
    void place();
    //! Shows the rows within a screen of what the scroll area shows of the list (and those of its
    //! first and last two screens, for Home and End); the others are
    //! hidden a few a turn (tidy): a day of two hundred people is thousands of widgets, and
    //! showing or hiding them all at a switch of layout held the press.
    void reveal();
    void tidy();
    //! The parts of the list whose rows stay shown: near sight, and the first and last screens.
    QList<QRect> nearSight();
    static bool isNear(const Slot &slot, const QList<QRect> &near);
    static constexpr int tidiedPerTurn = 4;
    //! The part of the list its scroll area shows; the whole list outside one.
    QRect sight();

    QFrame *m_top = nullptr;
    QPointer<QAbstractScrollArea> m_area;
    bool m_placeQueued = false;
    QSize m_hint{0, 0};
    //! In the day's order; positions from m_next on may hold rows of the day before, or none yet.
    QList<Slot> m_slots;
    //! Rows of people no longer on the list, hidden: taken for people new to it, the rest deleted a
    //! few a turn once every row is made.
    QList<Slot> m_spare;
    QList<StandupEntry> m_entries;
    Day m_day;
    Links m_links;
    qsizetype m_next = 0;
    int m_rowsPerTurn = 3;
    QTimer m_turn;
    QTimer m_tidy;
    int m_width = 1200;
};

//! The counts of some entries (coloured dot and text per kind, then the lines added and removed),
//! flowing on one line or one per line.
//! The counts of the entries' work: a row per kind with its symbol in its colour, then the lines
//! added and removed across their commits. Horizontal: the counts flow left to right and wrap.
class StandupLegend final : public QWidget
{
    Q_OBJECT
public:
    StandupLegend(const QList<StandupEntry> &entries, bool horizontal, QWidget *parent = nullptr);

    //! The rows as they are shown, in order.
    const QList<standupstrip::LegendRow> &rows() const { return m_rows; }
    //! The line total; none when the entries hold no commit.
    QWidget *lineTotal() const { return m_lineTotal; }

private:
    QList<standupstrip::LegendRow> m_rows;
    QWidget *m_lineTotal = nullptr;
};
