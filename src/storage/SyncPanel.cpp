/*
 * Lists sync runs as sections of painted step rows, and shows a budget reading as a badge. The
 * panel keeps one section per run; a section wraps its run in a step model, and that model's
 * signals lead to a pass that decides how far each highlight reaches and whether the spinners
 * turn. The row delegate holds a reference to its section and reads those eased values back while
 * painting, so a moving row needs only a repaint. Possible height changes travel the other way, as
 * contentChanged from section to panel to whoever sizes it. Highlights start easing and the
 * spinner clock is followed only while the section is visible.
 */
#include "storage/SyncPanel.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"
#include "storage/SyncStatus.h"
#include "storage/SyncStepsModel.h"
#include "ui/RowList.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Layout, in points.
constexpr int panelSpacing = 14;
constexpr int panelPadding = 12;
constexpr int sectionSpacing = 6;
constexpr int rowSpacing = 6;
constexpr int rowInsetV = 2;
// Also subtracted from the panel's side margins and added to its labels: 12 - 4 = 8 points of
// margin plus 4 of inset puts text at 12. A change here moves both together.
constexpr int rowInsetH = 4;
constexpr int iconFrameWidth = 14;
constexpr int iconSize = 12;
constexpr int spinnerSize = 10; // the mini control size
// Comes on top of rowSpacing, so a title and its count stay 6 + 4 = 10 points apart. sizeHint()
// and paint() must add up the same parts, or titles are cut although the row has its natural
// width.
constexpr int minimumGap = 4;
constexpr int highlightAnimationMs = 300;

const QString nothingSyncedText = QStringLiteral("Nothing synced yet this session.");
const QString nothingToFetchText = QStringLiteral("Nothing to fetch");

//! Paints a step's row as the panel shows it: the highlight of a running step, its state icon (a
//! spinner while it runs), its title cut with "…" and its count in digits of even width.
class SyncStepDelegate final : public QStyledItemDelegate
{
public:
    SyncStepDelegate(const SyncRunSection &section, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_section(section)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The tallest of title, count and icon sets the height, so rows with and without a count
        // are equally tall. With a content of 16 points a row takes 16 + 2 * 2 + 6 = 26, and the
        // last one 20, as it has no gap below.
        const int content = std::max({QFontMetrics(titleFont()).height(), QFontMetrics(countFont()).height(), iconSize});
        const QString count = index.data(syncsteproles::Count).toString();
        // Measured from kept widths: every reply of a sync changes a step, and each change asks
        // every row of the section for its size again.
        const int width = rowInsetH + iconFrameWidth + rowSpacing + keptext::advance(titleFont(), index.data().toString())
            + (count.isEmpty() ? 0 : minimumGap + rowSpacing + keptext::advance(countFont(), count)) + rowInsetH;
        return {width, content + 2 * rowInsetV + gapBelow(index)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The item's rectangle includes the gap that sizeHint() added below the row. It comes off
        // first, so that the highlight and the centred contents keep to the row itself.
        QRect row = option.rect;
        row.setHeight(row.height() - gapBelow(index));
        const bool running = index.data(syncsteproles::Running).toBool();
        // The painter is shared with the rest of the list, so the hint, font and pen set here are
        // undone by restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The eased fraction from the section, not the model's own progress, which jumps. In a row
        // 200 points wide, 0.5 fills the left 100; anything above 1 is held to the full width.
        const double shown = m_section.shownFraction(index.data(syncsteproles::Key).toString());
        if (running && shown > 0) {
            QColor fill = theme::color(ThemeColor::Accent);
            fill.setAlphaF(0.2);
            QPainterPath path;
            path.addRoundedRect(QRectF(row.left(), row.top(), row.width() * std::min(1.0, shown), row.height()),
                                theme::radius::small, theme::radius::small);
            painter->fillPath(path, fill);
        }

        const QRect inner = row.adjusted(rowInsetH, rowInsetV, -rowInsetH, -rowInsetV);
        const QRect iconFrame(inner.left(), inner.top(), iconFrameWidth, inner.height());
        if (running) {
            // QRect::center() rounds down for even sizes, and the + 1 makes up for it. In a frame
            // from 0 to 13 the centre is 6, so the spinner starts at 6 - 5 + 1 = 2 and ends at 11,
            // with 2 points free on both sides.
            const QRect spinner(QPoint(iconFrame.center().x() - spinnerSize / 2 + 1, iconFrame.center().y() - spinnerSize / 2 + 1),
                                QSize(spinnerSize, spinnerSize));
            Spinner::paintSpokes(*painter, QRectF(spinner), m_section.spinnerStep());
        } else {
            // The symbol is requested for the device's pixel ratio, so that it stays sharp on a
            // high-density screen while its box is still measured in points.
            const qreal ratio = painter->device()->devicePixelRatioF();
            const QPixmap symbol = Symbols::pixmap(index.data(syncsteproles::Symbol).toString(),
                                                   theme::color(ThemeColor(index.data(syncsteproles::SymbolColor).toInt())),
                                                   QSize(iconSize, iconSize), ratio);
            const QRect box(QPoint(iconFrame.center().x() - iconSize / 2 + 1, iconFrame.center().y() - iconSize / 2 + 1),
                            QSize(iconSize, iconSize));
            painter->drawPixmap(box, symbol);
        }

        // One past the last column, since QRect::right() is left + width - 1. The row is filled
        // from this edge inwards: in a row of 200 points from 0, right is 196; a count 30 wide
        // starts at 166 and moves right to 156; the title starts at 4 + 14 + 6 = 24 and gets 132.
        int right = inner.right() + 1;
        const QString count = index.data(syncsteproles::Count).toString();
        if (!count.isEmpty()) {
            const QFont digits = countFont();
            const int width = keptext::advance(digits, count);
            const QRect countRect(right - width, inner.top(), width, inner.height());
            painter->setFont(digits);
            painter->setPen(theme::color(ThemeColor::TextSecondary));
            // The count is never cut; the title gives up the room instead, down to a width of 0.
            keptext::draw(*painter, countRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count, Qt::ElideNone);
            right = countRect.left() - rowSpacing - minimumGap;
        }
        const int left = iconFrame.right() + 1 + rowSpacing;
        const QRect titleRect(left, inner.top(), std::max(0, right - left), inner.height());
        const QFont title = titleFont();
        painter->setFont(title);
        painter->setPen(theme::color(index.data(syncsteproles::Muted).toBool() ? ThemeColor::TextSecondary
                                                                               : ThemeColor::TextPrimary));
        // A kept line: the rows are painted again at each step's change and the highlight's frames.
        keptext::draw(*painter, titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString(),
                      Qt::ElideRight);
        painter->restore();
    }

private:
    static QFont titleFont() { return theme::font(TextStyle::Callout); }
    static QFont countFont()
    {
        QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Callout));
        return digits;
    }
    //! The rows stand apart as the section's parts do; none after the last.
    static int gapBelow(const QModelIndex &index)
    {
        // Depends on the number of rows: when a step is appended, the row that was last becomes 6
        // points taller.
        return index.row() + 1 < index.model()->rowCount() ? sectionSpacing : 0;
    }

    // The delegate is a child of the section's list, which is a child of the section, so the
    // reference lasts as long as painting can happen.
    const SyncRunSection &m_section;
};

} // namespace

// SyncPanel

SyncPanel::SyncPanel(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(panelSpacing);
    // Step rows reach 4 points further out than the rest, so that their text lines up with it
    // while their running highlight has room around it.
    m_layout->setContentsMargins(panelPadding - rowInsetH, panelPadding, panelPadding - rowInsetH, panelPadding);
    m_notice = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_notice->setObjectName(QStringLiteral("syncNotice"));
    m_notice->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    m_notice->hide();
    m_layout->addWidget(m_notice);
    m_empty = kit::label(nothingSyncedText, TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_empty->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    m_layout->addWidget(m_empty);
    // Room left over goes below the runs. Not the layout's own top alignment: an aligned layout is
    // given its size hint's height, and text that wraps gets the lines of its widest layout only.
    m_layout->addStretch(1);
    // The height hint is binding for a parent layout; the width may vary.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Tells an absent notice from an empty one, and emits contentChanged only on a real change, since
// the signal makes its receiver measure again.
void SyncPanel::setNotice(std::optional<QString> notice)
{
    // isHidden() reflects only this label's own setting. isVisible() would also be false while the
    // panel is collapsed, and the same notice would then count as a change.
    if (notice.value_or(QString()) == m_notice->text() && notice.has_value() == !m_notice->isHidden())
        return;
    m_notice->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    Q_EMIT contentChanged();
}

// Matches sections to runs by id, reuses those that still fit, drops the rest and then puts the
// layout in the order given. Equal ids in equal order leave the layout alone and emit nothing.
void SyncPanel::setRuns(QList<std::shared_ptr<SyncRun>> runs)
{
    QList<QUuid> shown;
    for (const SyncRunSection *section : std::as_const(m_sections))
        shown.push_back(section->run()->id());
    QList<QUuid> wanted;
    for (const std::shared_ptr<SyncRun> &run : runs)
        wanted.push_back(run->id());
    // Taken over before the comparison, so runs() returns the list last given even when no section
    // changes.
    m_runs = std::move(runs);
    if (shown == wanted)
        return;

    // A run that begins or ends leaves the others' sections as they are: on a large organisation
    // the panel lists dozens, and making them all anew laid out every one of their rows.
    QHash<QUuid, SyncRunSection *> kept;
    for (SyncRunSection *section : std::as_const(m_sections))
        kept.insert(section->run()->id(), section);
    QList<SyncRunSection *> sections;
    for (const std::shared_ptr<SyncRun> &run : std::as_const(m_runs)) {
        // Taking a section out marks it as used: whatever is still in the hash after the loop
        // belongs to no wanted run and is removed.
        SyncRunSection *section = kept.take(run->id());
        // Same id but another run object: the section follows the old object's signals, so it goes
        // back among the leftovers and a new one is made.
        if (section && section->run() != run) {
            kept.insert(run->id(), section);
            section = nullptr;
        }
        if (!section) {
            section = new SyncRunSection(run, this);
            connect(section, &SyncRunSection::contentChanged, this, &SyncPanel::contentChanged);
        }
        sections.push_back(section);
    }
    // deleteLater() acts only once control is back in the event loop, so the section is also
    // hidden to vanish at once.
    for (SyncRunSection *section : std::as_const(kept)) {
        m_layout->removeWidget(section);
        section->deleteLater();
        section->hide();
    }
    // In the runs' order, after the notice and the empty state's label.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // Positions 0 and 1 hold the notice and the empty label. Going from front to back,
        // everything before this position is already settled. From runs A, B, C to B, C, D: with A
        // gone, B and C already sit at 2 and 3, and D is inserted at 4, before the stretch.
        const int at = int(i) + 2;
        if (m_layout->indexOf(sections[i]) != at) {
            m_layout->removeWidget(sections[i]);
            m_layout->insertWidget(at, sections[i]);
        }
    }
    m_sections = std::move(sections);
    m_empty->setVisible(m_runs.isEmpty());
    Q_EMIT contentChanged();
}

// ClampedLabel

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An unchanged text returns early, as the section sets the failure again at each change of its
// steps. A new text can change the height as well as the drawing, hence both updates.
void ClampedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

// Lays out the whole text and counts its lines without clamping; callers apply the limit. Wrapping
// must be set up as in shownLines(), or the height reserved and the lines drawn would differ.
int ClampedLabel::linesAt(int width) const
{
    // Without this, QTextLayout would give one empty line for an empty text, and the label would
    // take up height.
    if (m_text.isEmpty())
        return 0;
    QString text = m_text;
    // QTextLayout breaks at a line separator but not at a newline. One character replaces one, so
    // positions in the layout also hold in the original text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), because that line begins where
        // this one ends.
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::lineCount() const
{
    return linesAt(width());
}

int ClampedLabel::shownLineCount() const
{
    return std::min(lineCount(), m_maxLines);
}

int ClampedLabel::heightForWidth(int width) const
{
    // Five wrapped lines with a limit of 2 and a line spacing of 14 give a height of 28; an empty
    // text gives 0.
    return std::min(linesAt(width), m_maxLines) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The natural width is that of the first paragraph; longer ones after it wrap within that
    // width and add to the height, up to the limit.
    const int natural = metrics.horizontalAdvance(m_text.section(QLatin1Char('\n'), 0, 0));
    return {natural, heightForWidth(std::max(natural, 1))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout narrow the label freely, as its text wraps.
    return {0, QFontMetrics(font()).lineSpacing()};
}

QStringList ClampedLabel::shownLines() const
{
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        // With a limit of 2, the first line is added whole (0 + 1 is not 2); at the second, 1 + 1
        // is 2, so it takes everything from its start on and the loop ends.
        if (lines.size() + 1 == m_maxLines) {
            // The last line shown takes the rest of the text, cut with "…" when more follows.
            QString rest = m_text.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width()));
            break;
        }
        // Trimming drops the newline or the space at which the line was broken.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    const QFontMetrics metrics(font());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = 0;
    for (const QString &line : shownLines()) {
        // Drawing at a point places the baseline there, so the ascent is added to the top of the
        // line.
        painter.drawText(QPoint(0, y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

// SyncRunSection

SyncRunSection::SyncRunSection(std::shared_ptr<SyncRun> run, QWidget *parent)
    : QWidget(parent)
    , m_run(std::move(run))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);

    m_empty = kit::label(nothingToFetchText, TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_empty->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    layout->addWidget(m_empty);

    m_model = new SyncStepsModel(m_run, this);
    m_list = new RowListView(RowListView::Sizing::FitsContent, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SyncStepDelegate(*this, m_list));
    layout->addWidget(m_list);

    m_failure = new QWidget(this);
    auto *failureRow = new QHBoxLayout(m_failure);
    failureRow->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    failureRow->setSpacing(rowSpacing);
    auto *warning = new QLabel(m_failure);
    const int captionSize = theme::textSize(TextStyle::Caption);
    warning->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill", theme::color(ThemeColor::Red),
                                       QSize(captionSize, captionSize), devicePixelRatioF()));
    warning->setAlignment(Qt::AlignTop);
    failureRow->addWidget(warning, 0, Qt::AlignTop);
    // Two lines keep a long failure from pushing the other runs away; the row's help has it whole.
    m_failureText = new ClampedLabel(2, m_failure);
    kit::setTextStyle(m_failureText, TextStyle::Caption, ThemeColor::Red);
    failureRow->addWidget(m_failureText, 1);
    layout->addWidget(m_failure);

    connect(m_model, &QAbstractItemModel::dataChanged, this, &SyncRunSection::followSteps);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SyncRunSection::followSteps);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SyncRunSection::followSteps);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SyncRunSection::followSteps);
    const auto follow = [this] { refresh(); };
    // The run is shared and may outlive the section; with the section as context, these
    // connections end when it is destroyed.
    connect(m_run.get(), &SyncRun::stepsChanged, this, follow);
    connect(m_run.get(), &SyncRun::failureChanged, this, follow);
    // The signals announce only later changes, so the state the run already has is read once here.
    followSteps();
    refresh();
}

bool SyncRunSection::showsFailure() const
{
    // Asks for the row's own setting, so the answer holds even while the panel around it is
    // collapsed.
    return !m_failure->isHidden();
}

// Brings the empty label, the list and the failure row in line with the run. Steps and failure are
// independent: a run that failed before its first step shows both the empty label and the failure.
void SyncRunSection::refresh()
{
    const bool steps = m_model->rowCount() > 0;
    m_empty->setVisible(!steps);
    m_list->setVisible(steps);
    const std::optional<QString> &failure = m_run->failure();
    m_failure->setVisible(failure.has_value());
    m_failureText->setText(failure.value_or(QString()));
    m_failure->setToolTip(failure.value_or(QString()));
    Q_EMIT contentChanged();
}

// One pass over the steps: those running in sight ease towards their progress, while the others
// take it at once. It then drops the animations of vanished steps and follows or leaves the
// spinner clock. Runs at each model change and whenever the section is shown.
void SyncRunSection::followSteps()
{
    bool anyRunning = false;
    QList<QString> running;
    // Built apart from m_shownFractions, which the loop still reads for the old widths, and moved
    // over it at the end, so that vanished steps drop out.
    QHash<QString, double> shown;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        const QString id = index.data(syncsteproles::Key).toString();
        const bool isRunning = index.data(syncsteproles::Running).toBool();
        const double target = index.data(syncsteproles::Progress).toDouble();
        anyRunning = anyRunning || isRunning;
        if (isRunning)
            running.push_back(id);
        // A reference into the hash, null for a step seen for the first time, so the assignment
        // below stores the new animation.
        QVariantAnimation *&highlight = m_highlights[id];
        if (!isRunning || !isVisible()) {
            if (highlight)
                highlight->stop();
            // Out of sight the fraction jumps to the target, so a panel opened later shows the
            // present progress instead of growing each highlight from 0.
            shown.insert(id, target);
            continue;
        }
        shown.insert(id, m_shownFractions.value(id));
        if (!highlight) {
            highlight = new QVariantAnimation(this);
            highlight->setDuration(highlightAnimationMs);
            highlight->setEasingCurve(QEasingCurve::OutCubic);
            connect(highlight, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &value) {
                m_shownFractions[id] = value.toDouble();
                updateRows({id}, false);
            });
        }
        // Eased only towards a new width: a change elsewhere in the run leaves a highlight that
        // has arrived as it is, rather than repainting the list for the length of an animation.
        const bool easing = highlight->state() == QAbstractAnimation::Running;
        // An animation under way restarts only for a different target; at rest the distance
        // decides, with 1e-6 to absorb rounding. A step shown at 0.4 eases from there to 0.6; if
        // 0.8 arrives when it has reached 0.5, it continues from 0.5 to 0.8.
        if (easing ? highlight->endValue().toDouble() != target : std::abs(shown.value(id) - target) > 1e-6) {
            // start() does nothing on a running animation, so it is stopped before it gets its new
            // ends.
            highlight->stop();
            highlight->setStartValue(shown.value(id));
            highlight->setEndValue(target);
            highlight->start();
        }
    }
    // The animations of steps that are gone go with them.
    for (auto it = m_highlights.begin(); it != m_highlights.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_highlights.erase(it);
    }
    m_shownFractions = std::move(shown);
    m_running = std::move(running);
    if (anyRunning && isVisible()) {
        // The connection tests false once disconnected, so the clock is followed once at a time
        // and can be taken up again. Each tick reads m_running afresh, which covers steps that
        // started since.
        if (!m_spinnerTicks)
            m_spinnerTicks = Spinner::followClock(this, [this](int) { updateRows(m_running, true); });
    } else {
        disconnect(m_spinnerTicks);
    }
    m_list->viewport()->update();
}

int SyncRunSection::spinnerStep() const
{
    return Spinner::clockStep();
}

// Looks the rows up by key at each call, since rows can move between frames; a key without a row
// repaints nothing.
void SyncRunSection::updateRows(const QList<QString> &ids, bool spinnersOnly)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (!ids.contains(index.data(syncsteproles::Key).toString()))
            continue;
        QRect rect = m_list->visualRect(index);
        if (spinnersOnly)
            rect.setWidth(rowInsetH + iconFrameWidth + 1);
        // For spinners the rectangle is cut to 4 + 14 + 1 = 19 points, which covers the icon frame
        // and leaves out the title and count.
        m_list->viewport()->update(rect);
    }
}

// The list of steps settles its height after the turn that changed its rows: whoever sizes the
// panel measures again then.
bool SyncRunSection::event(QEvent *event)
{
    // Handled first, so that whoever measures on the signal finds the layout request already
    // processed.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        Q_EMIT contentChanged();
    return handled;
}

void SyncRunSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget already counts as visible here, so this starts the spinner clock for steps that
    // were running while it was hidden.
    followSteps();
}

void SyncRunSection::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No clock ticks are needed out of sight; showEvent() follows the clock again if a step is
    // still running.
    disconnect(m_spinnerTicks);
}

// RateLimitBadge

RateLimitBadge::RateLimitBadge(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Set once: a font set again with every reading changed it twice, and each change laid out the
    // footer's row.
    QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Caption));
    setFont(digits);
    kit::setTextColor(this, ThemeColor::TextSecondary);
}

void RateLimitBadge::setRateLimit(const RateLimit &reading)
{
    // One time for all three calls, so that colour, text and help agree even when a minute turns
    // over in between.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_low = syncstatus::isBudgetLow(reading, now);
    kit::setTextColor(this, m_low ? ThemeColor::Orange : ThemeColor::TextSecondary);
    setText(syncstatus::badgeText(reading, now));
    setToolTip(syncstatus::badgeHelpText(reading, now));
}
