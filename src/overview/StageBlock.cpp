/*
 * Shows the stages' medians as a segmented bar above a legend whose entries ask for a stage's
 * drill when clicked. StageBlock::setStages hands the same list to the bar and to the legend
 * entries, which are matched to stages by position. Segment and swatch both take their colour from
 * the stage's palette index, so they agree. The bar keeps no geometry: painting and tooltips both
 * work the segments out from the current width.
 */
#include "overview/StageBlock.h"

#include "overview/FlowGeometry.h"
#include "overview/FlowLayout.h"
#include "ui/ChartPalette.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int barHeight = 18;
// Used twice in segments(), for working out the widths and for stepping from one segment to the
// next; both have to use the same value.
constexpr double segmentGap = 2;

QPixmap swatch(const QColor &colour)
{
    QPixmap pixmap(10, 10);
    // A new pixmap's contents are undefined, so it is cleared first; the corners outside the
    // rounded shape stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
    painter.fillPath(path, colour);
    // Painting has to end before the pixmap is returned, as a pixmap should not be handed on while
    // a painter is active on it.
    painter.end();
    return pixmap;
}

} // namespace

// Builds an empty entry; setStage fills it and may be called again, since StageBlock reuses
// entries for other stages.
StageLegendEntry::StageLegendEntry(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(theme::font(TextStyle::Callout));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_swatch = new QLabel(this);
    m_swatch->setFixedSize(10, 10);
    row->addWidget(m_swatch, 0, Qt::AlignVCenter);
    m_title = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    m_value = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    kit::useMonospacedDigits(m_value);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    // The parts only show; the whole entry takes the click.
    for (QWidget *part : std::initializer_list<QWidget *>{m_swatch, m_title, m_value})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StageLegendEntry::setStage(const deliverytiles::StageEntry &stage)
{
    setObjectName(QStringLiteral("stage:") + stage.title);
    // The text is set although paintEvent never draws it, because the button's accessible name
    // comes from it.
    setText(stage.title + QStringLiteral("  ") + stage.value);
    setToolTip(stage.explanation);
    m_swatch->setPixmap(swatch(chart::paletteColor(int(stage.stage))));
    m_title->setText(stage.title);
    m_value->setText(stage.value);
    // The size hint follows the labels, so the layout around the entry has to be told that it may
    // have changed.
    updateGeometry();
}

QSize StageLegendEntry::sizeHint() const
{
    // QPushButton's own hint would measure the button's text and bezel, neither of which is drawn;
    // the inner layout knows the size of the parts.
    return layout()->totalSizeHint();
}

QSize StageLegendEntry::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout that respects it does not squeeze the title or the
    // number.
    return sizeHint();
}

void StageLegendEntry::paintEvent(QPaintEvent *)
{
    // Plain: no bezel and no text of the button's own; its parts draw themselves. Only keyboard
    // focus is marked, so that tabbing through the legend shows where it is.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

StageBar::StageBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stageBar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StageBar::setStages(const QList<deliverytiles::StageEntry> &stages)
{
    // The same stages again cause no repaint.
    if (stages == m_stages)
        return;
    m_stages = stages;
    update();
}

// Rectangles come in the order of m_stages, and event() and paintEvent() use a rectangle's index
// to find its stage. An empty segment therefore stays in the list instead of being dropped. Widths
// of 60, 30 and 10 start at 0, 62 and 94.
QList<QRectF> StageBar::segments() const
{
    QList<double> medians;
    for (const deliverytiles::StageEntry &stage : m_stages)
        medians.append(stage.median);
    const QList<double> widths = flowgeometry::segmentWidths(medians, width(), segmentGap);
    QList<QRectF> rects;
    double x = 0;
    for (double w : widths) {
        rects.append(QRectF(x, 0, w, height()));
        x += w + segmentGap;
    }
    return rects;
}

bool StageBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QList<QRectF> rects = segments();
        for (qsizetype i = 0; i < rects.size(); ++i)
            if (rects[i].contains(help->pos())) {
                // Passing the segment's rectangle makes Qt hide the tip once the pointer leaves
                // that segment, so a neighbour's text does not linger.
                QToolTip::showText(help->globalPos(), m_stages[i].barHelp, this, rects[i].toRect());
                return true;
            }
        // In a gap no segment is hit: the old tip goes away, and the ignored event lets Qt offer
        // it to the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void StageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = segments();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // A stage without width is skipped here but keeps its index, so the later segments still
        // get their own colours.
        if (rects[i].width() <= 0)
            continue;
        QPainterPath path;
        path.addRoundedRect(rects[i], 4, 4);
        painter.fillPath(path, chart::paletteColor(int(m_stages[i].stage)));
    }
}

StageBlock::StageBlock(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("whereCycleTimeGoes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(kit::label(QStringLiteral("Where cycle time goes"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_bar = new StageBar(this);
    column->addWidget(m_bar);
    m_legend = new FlowLegend(this);
    column->addWidget(m_legend);
    column->addWidget(kit::label(QStringLiteral("Bars are the median of each stage, so they needn't add up to the median "
                                                "cycle time. Stages most PRs skip show how often they happen and their "
                                                "median when they do."),
                                 TextStyle::Callout, ThemeColor::TextTertiary, this)
                          ->wrapping());
}

void StageBlock::setStages(const QList<deliverytiles::StageEntry> &stages)
{
    // An unchanged list is skipped once there are entries. Before that the call goes through,
    // which for an empty list builds nothing.
    if (stages == m_stages && !m_entries.isEmpty())
        return;
    // Stored before the entries change, because their click handlers read the drill from m_stages.
    m_stages = stages;
    m_bar->setStages(stages);
    // Surplus entries go from the end, so those that remain keep the index their click handler
    // captured. takeLast removes the pointer from the list before the widget is deleted.
    while (m_entries.size() > stages.size())
        delete m_entries.takeLast();
    while (m_entries.size() < stages.size()) {
        auto *entry = new StageLegendEntry(m_legend);
        // The position is captured, not the stage, so a reused entry opens the drill of whatever
        // stage stands there at the time of the click. The bounds check in the handler covers an
        // index past the current list.
        const qsizetype index = m_entries.size();
        connect(entry, &QPushButton::clicked, this, [this, index] {
            if (index < m_stages.size())
                Q_EMIT activated(m_stages[index].drill);
        });
        m_legend->addEntry(entry);
        m_entries.append(entry);
    }
    // Old and new entries alike are refilled: going from 5 stages to 4 deletes the last entry and
    // rewrites the other 4.
    for (qsizetype i = 0; i < stages.size(); ++i)
        m_entries[i]->setStage(stages[i]);
    // The texts may have changed the entries' widths, so the flow layout has to drop what it
    // worked out from the old ones.
    m_legend->flow()->invalidate();
}
