#pragma once

#include "timeoff/TeamCalendar.h"
#include "ui/BandsAhead.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarCache;
class BankHolidayStore;
class HolidayNotice;
class OrgConfigStore;
class PeopleDatesStore;
class Preferences;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QScrollArea;
class QToolButton;
class ShownRebuild;
class TimeOffCalendarView;

//! What the calendar reads and writes, and how it opens a person's dates and the absence sheet.
struct CalendarEnvironment
{
    PeopleDatesStore &store;
    OrgConfigStore &configs;
    BankHolidayStore &holidays;
    Preferences &preferences;
    //! People's pictures for the bars and rows; null: they are named instead.
    AvatarCache *avatars = nullptr;
    //! Opens the person's dates sheet over `parent`.
    std::function<void(const QString &org, const Person &person, QWidget *parent)> showDates = {};
    //! Opens the absence sheet for `absence` of `person` (with `choosable` people to pick from,
    //! empty: fixed) over `parent`; the sheet saves through the store.
    std::function<QWidget *(const QString &org, const Absence &absence, const Person &person,
                            const QList<Person> &choosable, QWidget *parent)>
        openAbsence = {};
    //! The time now; empty: the system clock. Tests set a day of their choosing.
    std::function<QDateTime()> now = {};
};

//! What the calendar shows for its period, worked out once per change of the stores, the period,
//! the people shown or the hidden regions; painting only reads it.
struct CalendarFrame
{
    CalendarScale scale = CalendarScale::Month;
    std::pair<QDateTime, QDateTime> range;
    TimeOffEntries entries;
    QHash<QString, WorkingCalendar> calendars;
    WorkingCalendar orgCalendar;
    //! The month grid's weeks (month scale) with their bars.
    QList<std::pair<QDateTime, TimeOffSpans>> weeks;
    //! Each shown person's bars of the week (week scale).
    QList<std::pair<Person, TimeOffSpans>> rows;
    int shownRegions = 0;
};

//! The painted calendar of one scale: a year of month cards shaded by who is off, a month of week
//! rows with bars and bank-holiday chips, or a week of person rows. Clicks pick days (a single
//! click waits out the double-click interval), double clicks open a week or add time off, and
//! bars and days have their menus.
class CalendarCanvas final : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarCanvas(TimeOffCalendarView &view, QWidget *parent = nullptr);

    //! Where a day is drawn (on a person's row on the week scale); empty when it is not shown.
    QRectF dayRect(const QDateTime &day, const std::optional<QString> &login = std::nullopt) const;
    //! Where a bar is drawn, by span id ("ann <UUID>"); empty when none.
    QRectF barRect(const QString &spanID) const;
    QRectF chipRect(const QString &dayKey, int line) const;
    //! The spans drawn, in drawing order, with their rectangles.
    QList<std::pair<TimeOffSpan, QRectF>> bars() const;
    //! The tooltip of whatever is at `point`.
    QString helpAt(const QPointF &point) const;
    //! The context menu of whatever is at `point`; null over nothing.
    std::unique_ptr<QMenu> menuAt(const QPointF &point);
    //! Lays out again for the frame shown.
    void relayout();
    //! Draws everything again at the next paint: what it shows changed.
    void redraw();
    //! How many tiles of the canvas were drawn; a paint of what is unchanged copies those kept.
    int tilesDrawn() const { return m_tilesDrawn; }
    //! How many kept tiles still show a placeholder for a picture that has since arrived; they
    //! are drawn again one a turn, those in sight first.
    int staleTiles() const { return int(m_stale.size()); }
    //! Whether every tile near sight (a screen either side, and a screen at each end) is drawn:
    //! those still to draw are drawn one a turn while nothing else happens.
    bool isDrawnAhead() const { return nextTileAhead() < 0; }
    //! Whether a single click still waits out the double-click interval.
    bool hasPendingClick() const { return m_clickTimer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Hit
    {
        enum class Kind : quint8 { Day, Bar, Chip, Name };
        Kind kind = Kind::Day;
        QRectF rect;
        QDateTime day;
        std::optional<QString> login;
        bool inMonth = true;
        qsizetype span = -1;
        TimeOffHoliday holiday;
        Person person;
    };
    const Hit *hitAt(const QPointF &point) const;
    //! Paints what lies in `area` (the canvas's coordinates).
    void paintContent(QPainter &painter, const QRect &area);
    //! Forgets the tiles drawn for another pixel ratio, width or day.
    void keepTilesValid();
    //! Forgets every kept tile and what they waited for.
    void forgetTiles();
    //! Draws tile `band` into the kept tiles.
    void drawTile(int band);
    //! The canvas's tiles as bands: those a screen either side of what is in sight, and the first
    //! and last screens (Home and End), are kept.
    bandsahead::Bands bands() const;
    //! The nearest tile near sight not drawn yet; -1 when none.
    int nextTileAhead() const;
    //! Drops the kept tiles that are neither near sight nor in `exposed`.
    void dropTilesAway(const QRect &exposed);
    //! The person's picture (loading it when not kept), or a null image for the placeholder, in
    //! which case the tile being drawn waits for it.
    QImage avatar(const Person &person) const;
    //! A picture arrived: the tiles that drew its placeholder are drawn again, the others kept.
    void pictureArrived(const QUrl &url);
    void singleClick(const Hit &hit, bool shift);

    TimeOffCalendarView &m_view;
    QList<Hit> m_hits;
    QList<TimeOffSpan> m_spans;
    int m_height = 200;
    QTimer m_clickTimer;
    std::function<void()> m_pendingClick;
    //! The canvas drawn, in bands of tileHeight from the top, by band.
    static constexpr int tileHeight = 256;
    QHash<int, QPixmap> m_tiles;
    qreal m_tileRatio = 0;
    QDate m_tileDay;
    int m_tileWidth = 0;
    int m_tilesDrawn = 0;
    //! The band being drawn (-1 outside drawTile), and the bands that drew each missing picture's
    //! placeholder: a picture's arrival redrew every tile, and the pictures of two hundred
    //! people arrive one by one as the calendar is first shown and scrolled.
    int m_drawingBand = -1;
    mutable QHash<QUrl, QSet<int>> m_waiting;
    //! Kept tiles to draw again, painted as they are meanwhile.
    QSet<int> m_stale;
    QTimer m_drawAhead;
};

//! The team calendar of time off: everyone's (or one person's) absences and bank holidays on a
//! year, a month or a week, with day picking and adding, editing, approving and removing time off.
class TimeOffCalendarView final : public QWidget
{
    Q_OBJECT

public:
    //! `fixedPerson`: the calendar of that one person (a person's page); else of `people`.
    TimeOffCalendarView(CalendarEnvironment environment, QString org, QList<Person> people,
                        std::optional<Person> fixedPerson = std::nullopt, QWidget *parent = nullptr);

    // State
    CalendarScale scale() const { return m_scale; }
    void setScale(CalendarScale scale);
    const QDateTime &anchor() const { return m_anchor; }
    void setAnchor(const QDateTime &anchor);
    const std::optional<QString> &focus() const { return m_focus; }
    void setFocusedPerson(const std::optional<QString> &login);
    const DayPick &pick() const { return m_pick; }
    void pickDay(const QDateTime &day, const std::optional<QString> &login, bool shift);
    void clearSelection();
    void step(int periods);
    void openWeek(const QDateTime &day);
    //! Back to the state of a calendar just made: today's period, nobody focused, no days picked;
    //! the stored scale and regions stay. Worked out again only when that
    //! differs from what it shows.
    void startAfresh();

    // Reads
    const QString &org() const { return m_org; }
    const QList<Person> &people() const { return m_people; }
    //! The people in view changed (the workload did); the period, pick and focus stay.
    void setPeople(QList<Person> people);
    QList<Person> shownPeople() const;
    QList<BankHolidayRegion> holidayRegions() const;
    QSet<QString> hiddenRegions() const;
    bool isRegionShown(const BankHolidayRegion &region) const;
    void setRegionShown(const BankHolidayRegion &region, bool shown);
    const CalendarFrame &frame() const { return m_frame; }
    QTimeZone zone() const { return m_zone; }
    //! The time now, from the environment's clock.
    QDateTime now() const;
    PeopleDatesStore &store() const { return m_env.store; }
    AvatarCache *avatars() const { return m_env.avatars; }

    // Actions
    //! Opens the absence sheet for new time off (Part of adding); false when there is nobody.
    bool addTimeOff(const std::optional<QDateTime> &day, const std::optional<QString> &login);
    void editAbsence(const Person &person, const Absence &absence);
    void approveAbsence(const Person &person, const Absence &absence);
    //! Removes at once, without asking and without undo.
    void removeAbsence(const Person &person, const Absence &absence);
    void showDates(const Person &person);

    // Parts, for tests
    QLabel *rangeTitle() const { return m_title; }
    //! The header controls in one group (add, bank holidays, person, scale, navigation).
    QWidget *controls() const { return m_controls; }
    //! The header the view shows itself: a person's pinned header, or, on the people page, the
    //! row that holds the title and controls until the page takes them into its toolbar.
    QWidget *header() const { return m_header; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *holidaysButton() const { return m_holidaysButton; }
    //! The bank holidays' title as the button shows it at its width: whole, or cut with "…".
    QString holidaysTitleShown() const;
    QMenu *holidaysMenu() const { return m_holidaysMenu; }
    QComboBox *personPicker() const { return m_personPicker; }
    QPushButton *scaleButton(CalendarScale scale) const;
    QPushButton *earlierButton() const { return m_earlier; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *laterButton() const { return m_later; }
    CalendarCanvas *canvas() const { return m_canvas; }
    QLabel *legendHint() const { return m_hint; }
    //! Says which bank holidays could not be loaded, with Try Again; hidden otherwise.
    HolidayNotice *holidayNotice() const { return m_notice; }
    //! The last sheet opened (absence or dates); null once closed.
    QWidget *openSheet() const { return m_sheet; }
    //! The record the open absence sheet was made from.
    const std::optional<teamcalendar::NewTimeOff> &adding() const { return m_adding; }

Q_SIGNALS:
    void frameChanged();

protected:
    //! Takes Escape ahead of the window's shortcut while days are picked, so that it clears them.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    //! Keeps the open sheet; `adding` ends when it closes.
    void followSheet(QWidget *sheet);
    void refreshHeader();
    void fillHolidaysMenu();
    void loadHolidays();
    void readPreferences();

    CalendarEnvironment m_env;
    QString m_org;
    QList<Person> m_people;
    std::optional<Person> m_fixed;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    CalendarScale m_scale = CalendarScale::Month;
    QDateTime m_anchor;
    std::optional<QString> m_focus;
    DayPick m_pick;
    QString m_hidden;
    CalendarFrame m_frame;
    ShownRebuild *m_soon = nullptr;
    std::optional<teamcalendar::NewTimeOff> m_adding;
    std::optional<std::pair<std::pair<int, int>, QList<BankHolidayRegion>>> m_loadKey;

    QLabel *m_title = nullptr;
    QWidget *m_controls = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_holidaysButton = nullptr;
    QMenu *m_holidaysMenu = nullptr;
    QComboBox *m_personPicker = nullptr;
    QButtonGroup *m_scales = nullptr;
    QPushButton *m_earlier = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_later = nullptr;
    QScrollArea *m_scroll = nullptr;
    CalendarCanvas *m_canvas = nullptr;
    QLabel *m_hint = nullptr;
    HolidayNotice *m_notice = nullptr;
    QPointer<QWidget> m_sheet;
};
