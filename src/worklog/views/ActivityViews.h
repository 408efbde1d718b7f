#pragma once

#include "worklog/Punchcard.h"
#include "worklog/ThreadLanes.h"
#include "worklog/WorkLogGrid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QPointer>
#include <QUrl>
#include <QPen>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class QMenu;

//! The people's pictures of a painted page: each asked of the cache once (a failed one is not asked
//! for again at every paint), and the page repainted when one arrives.
class PersonPictures
{
public:
    //! `widget` is repainted as pictures arrive, or `arrived` is told of each instead; no cache:
    //! no pictures.
    void attach(QWidget *widget, AvatarCache *avatars, std::function<void(const QUrl &url)> arrived = {});
    //! Paints the person's picture in `square` (the placeholder while there is none yet).
    void paint(QPainter &painter, const QRectF &square, const Person &person) const;
    bool hasCache() const { return m_avatars != nullptr; }

private:
    AvatarCache *m_avatars = nullptr;
    QPointer<QWidget> m_widget;
};

//! What the person cells of a page's menus offer: "Dates and Time Off" and the items that open the
//! person's page elsewhere (the person), or the items that open a pull request elsewhere.
struct ActivityMenus
{
    std::function<void(QMenu &menu, const Person &person)> person;
    std::function<void(QMenu &menu, const WorkLogPullRequest &pullRequest)> pullRequest;
};

//! A person cell 170 points wide from `top`: the picture at 22 points and the name, with a second
//! line in the caption font when `summary` is not empty.
void paintPersonCell(QPainter &painter, const QWidget &widget, const PersonPictures &pictures, const Person &person,
                     const QRectF &cell, const QString &summary = {});
//! The tooltip of a person cell painted so: its name and summary whole, one a line, when either
//! is cut with "…"; empty when both show whole.
QString personCellHelp(const QWidget &widget, const Person &person, const QRectF &cell, const QString &summary = {});

//! The labels over a page's columns from `left` on: the day of the month over the weekday (the
//! month on the weeks scale).
void paintColumnLabels(QPainter &painter, const QWidget &widget, const QList<WorkLogColumn> &columns, WorkLogScale scale,
                       const QTimeZone &zone, double left, double height);

//! The help of the column label under a point: "Week of 3 Mar 2025" on the weeks scale, else the
//! day's full date; empty off the labels.
//! A legend's closing note, drawn from `left` to `right` on the line centred at `middle`: cut with
//! "…" when the row is too narrow for it.
struct LegendNote
{
    QString text;
    QRectF rect;
    bool cut = false;

    static LegendNote fit(const QString &text, const QFontMetricsF &metrics, double left, double right, double middle);
    void paint(QPainter &painter) const;
    //! The whole note, for the pointer over a note that was cut; empty elsewhere.
    QString helpAt(QPointF point) const;
};

QString columnLabelHelp(const QWidget &widget, const QList<WorkLogColumn> &columns, WorkLogScale scale, const QTimeZone &zone,
                        double left, double height, QPointF point);

//! The threads painted in one pass: a lane per person (name, then the lane area with its day-off
//! shading, its bands, its bars with their commit, review and merge dots, and the reviews the
//! person gave); a bar's help shows under the pointer and a click opens its pull request.
class ThreadsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int nameWidth = 170;
    static constexpr int headerHeight = 44;
    static constexpr int legendHeight = 44;

    struct Lane
    {
        ThreadLanes::Lane lane;
        QList<threadbands::Band> bands;
        //! Per column: shaded as a day off.
        QList<bool> shaded;
        friend bool operator==(const Lane &, const Lane &) = default;
    };

    explicit ThreadsView(QWidget *parent = nullptr);

    void setContent(QList<WorkLogColumn> columns, WorkLogScale scale, QList<Lane> lanes, QTimeZone zone);
    void setOpen(std::function<void(const WorkLogPullRequest &)> open) { m_open = std::move(open); }
    void setMenus(ActivityMenus menus) { m_menus = std::move(menus); }
    void setAvatars(AvatarCache *avatars) { m_pictures.attach(this, avatars); }
    const QList<Lane> &lanes() const { return m_lanes; }
    XScale scale() const;
    //! The bar under a point, if any.
    const ThreadLanes::Bar *barAt(QPointF point) const;
    //! The review the lane's person gave whose dot (grown by 3 points each side) is under a point.
    const WorkLogEvent *givenReviewAt(QPointF point) const;
    //! The lane whose person cell is under a point; -1 for none.
    int personAt(QPointF point) const;
    //! The context menu of what is under a point: a person cell's, a bar's; null over anything else.
    std::unique_ptr<QMenu> menuAt(QPointF point);
    //! A bar's border: green for merged and open (dashed 3 on, 2 off while open), grey when closed
    //! unmerged, at 55% opacity, 1 point wide with butt caps and mitred corners.
    static QPen barBorder(const ThreadLanes::Bar &bar);
    //! "3 PRs · 1 review" of a lane; empty when it has neither.
    static QString laneSummary(const ThreadLanes::Lane &lane);
    //! What shows under the pointer at a point: a bar's help, a given review's summary, or the
    //! whole label of a band that is cut.
    QString helpAt(QPointF point) const;
    //! Where a band of a lane is drawn.
    QRectF bandRect(int lane, const threadbands::Band &band) const;
    //! Where a bar of a lane is drawn.
    QRectF barRect(int lane, const ThreadLanes::Bar &bar) const;
    //! A band's label as drawn in a band `width` wide: from its start, ending in "…" when cut.
    QString shownBandLabel(const threadbands::Band &band, double width) const;
    //! The top of a lane; of the legend for the lane past the last.
    int laneTop(int lane) const;
    //! The lane at a height; -1 above the first and below the last.
    int laneAt(double y) const;

    QSize sizeHint() const override;
    //! As tall as its lanes and legend: the scroll area around it scrolls the rest.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintLegend(QPainter &painter, double top);

    QList<WorkLogColumn> m_columns;
    WorkLogScale m_scale = WorkLogScale::Days;
    QList<Lane> m_lanes;
    //! Each lane's top, then the legend's: worked out once per content.
    QList<int> m_tops;
    QTimeZone m_zone;
    std::function<void(const WorkLogPullRequest &)> m_open;
    ActivityMenus m_menus;
    PersonPictures m_pictures;
    LegendNote m_note;
};

//! The punchcards painted in one pass: a card per person, as many side by side as fit at 380 points
//! each, each with the person's picture, name and zone label, a grid of weekdays by hours with
//! their working hours shaded and a dot per slot sized by its events, the hour axis, the caption
//! (naming the slot under the pointer) and their time off; the note on time zones beneath.
class PunchcardsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int labelWidth = 32;
    static constexpr int minimumCardWidth = 380;
    static constexpr int spacing = 16;
    static constexpr int inset = 12;

    struct Card
    {
        Punchcard card;
        WorkWeek week;
        DaysOffSummary daysOff;
        //! The day index of the only column shown, when there is one: its row and those its
        //! activity reached on the person's clock.
        std::optional<int> day;
        friend bool operator==(const Card &, const Card &) = default;
    };

    explicit PunchcardsView(QWidget *parent = nullptr);
    void setContent(QList<Card> cards);
    void setAvatars(AvatarCache *avatars) { m_pictures.attach(this, avatars); }
    void setMenus(ActivityMenus menus) { m_menus = std::move(menus); }
    const QList<Card> &cards() const { return m_cards; }
    //! The card under a point; -1 for none.
    int cardAt(QPointF point) const;
    //! The context menu of the card under a point: its person's; null elsewhere.
    std::unique_ptr<QMenu> menuAt(QPointF point);
    //! How many cards stand side by side at the view's width.
    int columnCount() const;
    QRectF cardRect(int card) const;
    //! The grid of a card (its day labels' gutter included), without the hour axis.
    QRectF gridRect(int card) const;
    //! Where the picture of a card's person is drawn.
    QRectF avatarRect(int card) const;
    //! The day indexes of a card's rows, top to bottom.
    static QList<int> rowsOf(const Card &card);
    //! 15 points a row over the week, 24 for a single day.
    static double rowHeight(const Card &card) { return card.day ? 24 : 15; }
    //! A slot's dot: its area grows with its count, the busiest slot 1 point short of the cell.
    static double dotRadius(qint64 count, qint64 busiest, double cellWidth, double rowHeight);
    //! The card and slot under a point.
    std::optional<std::pair<int, Punchcard::Slot>> slotAt(QPointF point) const;
    //! The caption of a card as shown now.
    QString captionOf(int card) const;
    //! Why a card's clock is the one it is, for the tooltip of its zone label.
    static QString zoneHelp(const Punchcard &card);
    //! The tooltip at a point: the zone label's help, or the whole name or caption where either is
    //! cut; empty elsewhere.
    QString helpAt(QPointF point) const;
    //! The hour axis under each grid: digits of one width, so that its four times line up.
    static QFont hourAxisFont();

    //! The height the cards and the note take at a width.
    int contentHeight(int width) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    //! Where a card's zone label, its person's name and its caption are drawn.
    QRectF zoneRect(int card) const;
    QRectF nameRect(int card) const;
    QRectF captionRect(int card) const;

    //! The cards' rectangles at a width, and the height they take.
    struct Placement
    {
        double width = 0;
        QList<QRectF> rects;
        double height = 0;
    };

    double cardHeight(int card) const;
    const Placement &placed(double width) const;
    void paintCard(QPainter &painter, int index);

    QList<Card> m_cards;
    //! Each card's rows (rowsOf), worked out once per content.
    QList<QList<int>> m_rows;
    mutable std::optional<Placement> m_placement;
    std::optional<std::pair<int, Punchcard::Slot>> m_hovered;
    PersonPictures m_pictures;
    ActivityMenus m_menus;
};
