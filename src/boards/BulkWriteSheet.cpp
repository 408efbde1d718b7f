/*
 * Shows a BulkWrite in a dialog, with a list of its rows above a footer of progress, summary and
 * two buttons. The list model reads straight from the run, so no row state is held twice. The
 * action button starts the run, whose signals then drive the rest: a changed row is repainted and
 * counted, a changed phase relabels the buttons and starts or stops the spinner's timer. During
 * the writing the close button asks for a stop instead of closing; the sheet goes away only from
 * Ready or Finished.
 */
#include "boards/BulkWriteSheet.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// The title uses Qt::DisplayRole. These start above Qt::UserRole to stay clear of Qt's own roles.
enum Role
{
    DetailRole = Qt::UserRole + 1,
    ErrorRole,
    SymbolRole,
};

constexpr int iconSide = 16;
constexpr int rowSpacing = 10;
constexpr int lineSpacing = 2;
constexpr int verticalPadding = 6;
// A marker, not an icon to load: paint() compares against it and draws the spinner itself.
const QString spinnerSymbol = QStringLiteral("progress");

// RowPainter::paint() picks the colour from these names: "circle" is grey, a name starting with
// "checkmark" green and any other one red. A name changed here has to be checked there.
QString symbolOf(BulkWrite::RowState state)
{
    switch (state) {
    case BulkWrite::RowState::Waiting:
        break;
    case BulkWrite::RowState::Writing:
        return spinnerSymbol;
    case BulkWrite::RowState::Written:
        return QStringLiteral("checkmark.circle.fill");
    case BulkWrite::RowState::Failed:
        return QStringLiteral("xmark.circle.fill");
    }
    return QStringLiteral("circle");
}

} // namespace

//! The run's rows as a list: title, detail, the failure's sentence and the state's symbol.
class BulkWriteRows final : public QAbstractListModel
{
public:
    // Only a reference is kept and it is read at each call, so the model must not be asked for
    // data once the run is gone.
    explicit BulkWriteRows(const BulkWrite &run, QObject *parent)
        : QAbstractListModel(parent)
        , m_run(run)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_run.rows().size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_run.rows().size())
            return {};
        const BulkWrite::Row &row = m_run.rows().at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row.title;
        case DetailRole:
            return row.detail;
        case ErrorRole:
            return m_run.error(index.row());
        case SymbolRole:
            return symbolOf(m_run.state(index.row()));
        default:
            return {};
        }
    }
    // Naming no roles tells the view that any of them may have changed, which covers the symbol
    // and the error together.
    void changed(int row) { Q_EMIT dataChanged(index(row), index(row)); }

private:
    const BulkWrite &m_run;
};

namespace {

//! Paints a row: the state's symbol (or the spinner) at the top, then the title, the detail in the
//! caption font and secondary colour, and a failure's sentence in red on as many lines as it takes.
class RowPainter final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The step of the turn, 0 to 11, moved on by BulkWriteSheet::timerEvent(). The list has one
    // delegate, so its rows share it.
    int spinStep = 0;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The rectangle may still be empty when the view asks for a size; 200 px keeps the error
        // from being wrapped into a needlessly tall column.
        const int width = std::max(option.rect.width(), 200) - textLeft();
        int height = QFontMetrics(theme::font(TextStyle::Body)).height() + lineSpacing
                     + QFontMetrics(theme::font(TextStyle::Caption)).height();
        const QString error = index.data(ErrorRole).toString();
        if (!error.isEmpty())
            height += lineSpacing + errorRect(error, width).height();
        // The icon is drawn 2 px below the top of the content, so a row needs at least 16 + 2 for
        // it and 12 for the padding: 30 px.
        return QSize(width + textLeft(), std::max(height, iconSide + 2) + 2 * verticalPadding);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with one painter, so the font, pen and antialiasing set here
        // must not reach the next row.
        painter->save();
        const QRect area = option.rect.adjusted(4, verticalPadding, -4, -verticalPadding);
        const QRect icon(area.left(), area.top() + 2, iconSide, iconSide);
        const QString symbol = index.data(SymbolRole).toString();
        if (symbol == spinnerSymbol) {
            paintSpinner(painter, icon);
        } else {
            const ThemeColor tint = symbol == u"circle" ? ThemeColor::TextTertiary
                                    : symbol.startsWith(u"checkmark") ? ThemeColor::Green
                                                                      : ThemeColor::Red;
            Symbols::icon(symbol, theme::color(tint)).paint(painter, icon);
        }
        int x = area.left() + iconSide + rowSpacing;
        const int width = textWidth(option.rect);
        int y = area.top();
        const QFont body = theme::font(TextStyle::Body);
        const QFont caption = theme::font(TextStyle::Caption);
        painter->setFont(body);
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        const QFontMetrics bodyMetrics(body);
        painter->drawText(QRect(x, y, width, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
        // The steps down from line to line have to add up as in sizeHint(), or the error would be
        // cut off or leave a gap.
        y += bodyMetrics.height() + lineSpacing;
        painter->setFont(caption);
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        const QFontMetrics captionMetrics(caption);
        painter->drawText(QRect(x, y, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(index.data(DetailRole).toString(), Qt::ElideRight, width));
        y += captionMetrics.height() + lineSpacing;
        const QString error = index.data(ErrorRole).toString();
        if (!error.isEmpty()) {
            painter->setPen(theme::color(ThemeColor::Red));
            painter->drawText(errorRect(error, width).translated(x, y), Qt::TextWordWrap | Qt::AlignLeft, error);
        }
        painter->restore();
    }

    //! A title or detail cut with "…" shows whole, both lines, under the pointer.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString title = index.data().toString();
        const QString detail = index.data(DetailRole).toString();
        // Measured against the width and fonts paint() elides with, so the tooltip appears just
        // when a line is really cut.
        const int width = textWidth(option.rect);
        const bool cut = QFontMetrics(theme::font(TextStyle::Body)).horizontalAdvance(title) > width
                         || QFontMetrics(theme::font(TextStyle::Caption)).horizontalAdvance(detail) > width;
        if (!cut) {
            event->ignore();
            return false;
        }
        // Passing the row's rectangle makes Qt hide the tooltip as soon as the pointer leaves that
        // row.
        QToolTip::showText(event->globalPos(), detail.isEmpty() ? title : title + u'\n' + detail, view->viewport(),
                           option.rect);
        return true;
    }

private:
    // The 8 is the 4 px margin paint() takes off on both sides.
    static int textLeft() { return 8 + iconSide + rowSpacing; }

    //! The room the title and the detail are drawn in, beside the state's symbol.
    static int textWidth(const QRect &row)
    {
        // QRect::right() is the last pixel inside, one less than left plus width. For a row 540 px
        // wide at x = 0 the area runs from 4 to 535 and the text starts at 30, which gives 505.
        const QRect area = row.adjusted(4, 0, -4, 0);
        return area.right() - (area.left() + iconSide + rowSpacing);
    }

    static QRect errorRect(const QString &error, int width)
    {
        // The height of 10000 is only a limit out of reach: the width alone decides the wrapping,
        // and the result has the height the lines need.
        return QFontMetrics(theme::font(TextStyle::Caption)).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, error);
    }

    void paintSpinner(QPainter *painter, const QRect &box) const
    {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(box).center();
        const double outer = box.width() / 2.0;
        QColor colour = theme::color(ThemeColor::TextSecondary);
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Twelve spokes stand 30 degrees apart, clockwise from the top. As y grows downwards,
            // the cosine is negated: spoke 0 points up, spoke 3 to the right.
            const double angle = spoke * std::numbers::pi / 6;
            // Adding 12 before the second remainder keeps the place from 0 to 11 when spoke is
            // below spinStep. At spinStep 2, spoke 2 has place 0 and alpha 0.25, while spoke 1 has
            // -1 + 12 = 11 and alpha 1. The bright spoke thus trails just behind spinStep and
            // moves clockwise with it.
            colour.setAlphaF(0.25 + 0.75 * (((spoke - spinStep) % 12 + 12) % 12) / 11.0);
            painter->setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter->drawLine(centre + direction * outer * 0.45, centre + direction * outer * 0.9);
        }
    }
};

} // namespace

BulkWriteSheet::BulkWriteSheet(QString title, QString explanation, QString action, QList<BulkWrite::Row> rows,
                               BulkWrite::Perform perform, std::function<void()> onClose, QWidget *parent)
    : HeldSheet(parent)
    , m_onClose(std::move(onClose))
{
    // The rows are moved into the run, so everything below reads them back through m_run.
    m_run = new BulkWrite(std::move(rows), std::move(perform), this);
    m_model = new BulkWriteRows(*m_run, this);
    setFixedWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    setWindowTitle(title);
    m_title = kit::label(title, TextStyle::Title3);
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(m_title);
    column->addWidget(kit::label(explanation, TextStyle::Body, ThemeColor::TextSecondary)->wrapping());
    m_list = new QListView(this);
    m_list->setModel(m_model);
    // setItemDelegate() does not take ownership; the list as parent deletes the painter.
    m_list->setItemDelegate(new RowPainter(m_list));
    m_list->setMinimumHeight(120);
    m_list->setMaximumHeight(360);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Rows with an error are taller than the rest; uniform sizes would give every row the height
    // of the first.
    m_list->setUniformItemSizes(false);
    m_list->setWordWrap(true);
    m_list->setResizeMode(QListView::Adjust);
    column->addWidget(m_list);

    auto *footer = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setFixedWidth(160);
    m_progress->setRange(0, int(m_run->rows().size()));
    m_progress->setTextVisible(false);
    m_progress->hide();
    footer->addWidget(m_progress);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    // Fixed-width digits keep the count from jittering as it climbs.
    kit::useMonospacedDigits(m_count);
    m_count->hide();
    footer->addWidget(m_count);
    m_summary = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_summary->hide();
    footer->addWidget(m_summary);
    footer->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Cancel"), this);
    // A button in a dialog is auto-default unless told otherwise. Switching that off leaves Enter
    // to the action button until the run has finished.
    m_close->setAutoDefault(false);
    footer->addWidget(m_close);
    m_action = new QPushButton(action, this);
    m_action->setDefault(true);
    // With no rows, run() returns without leaving Ready, so a press would have no visible effect.
    m_action->setEnabled(!m_run->rows().isEmpty());
    footer->addWidget(m_action);
    column->addLayout(footer);

    connect(m_action, &QPushButton::clicked, this, &BulkWriteSheet::start);
    connect(m_close, &QPushButton::clicked, this, &BulkWriteSheet::closePressed);
    connect(m_run, &BulkWrite::rowChanged, this, &BulkWriteSheet::rowChanged);
    connect(m_run, &BulkWrite::phaseChanged, this, &BulkWriteSheet::phaseChanged);
}

BulkWriteSheet::~BulkWriteSheet() = default;

QString BulkWriteSheet::titleText() const
{
    return m_title->text();
}

QString BulkWriteSheet::rowText(int row) const
{
    const QModelIndex index = m_model->index(row);
    QString text = index.data().toString() + u'\n' + index.data(DetailRole).toString();
    const QString error = index.data(ErrorRole).toString();
    if (!error.isEmpty())
        text += u'\n' + error;
    return text;
}

QString BulkWriteSheet::rowSymbol(int row) const
{
    return m_model->index(row).data(SymbolRole).toString();
}

QString BulkWriteSheet::progressText() const
{
    // isHidden() looks at the label's own flag, so the text is also given while the sheet is not
    // on screen, where isVisible() would be false.
    return m_count->isHidden() ? QString() : m_count->text();
}

QString BulkWriteSheet::summaryText() const
{
    return m_summary->isHidden() ? QString() : m_summary->text();
}

bool BulkWriteSheet::summaryIsRed() const
{
    return !m_summary->isHidden() && m_run->summaryIsFailure();
}

bool BulkWriteSheet::isHeld() const
{
    const BulkWrite::Phase phase = m_run->phase();
    // Stopping still counts as held, since the row under way has yet to finish.
    return phase == BulkWrite::Phase::Writing || phase == BulkWrite::Phase::Stopping;
}

void BulkWriteSheet::escapeWhileHeld()
{
    // Escape takes the same path as the button: the first press asks for a stop, further ones do
    // nothing until the run has finished.
    closePressed();
}

void BulkWriteSheet::escape()
{
    closePressed();
}

void BulkWriteSheet::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_spin.timerId())
        return QDialog::timerEvent(event);
    // The cast holds because the constructor installs a RowPainter and nothing here replaces it.
    auto *painter = static_cast<RowPainter *>(m_list->itemDelegate());
    painter->spinStep = (painter->spinStep + 1) % 12;
    for (int i = 0; i < m_run->rows().size(); ++i) {
        // Only the row being written shows the spinner. Repainting its rectangle alone leaves the
        // model and the layout untouched.
        if (m_run->state(i) == BulkWrite::RowState::Writing)
            m_list->viewport()->update(m_list->visualRect(m_model->index(i)));
    }
}

void BulkWriteSheet::start()
{
    // Nobody awaits the task; its course reaches the sheet through the run's signals. A second
    // call does no harm, as run() returns at once outside Ready.
    async::detach(m_run->run(), lcApp(), QStringLiteral("writing the rows of a sheet to GitHub"));
}

void BulkWriteSheet::closePressed()
{
    switch (m_run->phase()) {
    case BulkWrite::Phase::Writing:
        // The sheet stays open: the phase change disables the button until the run ends, and
        // closing then takes another press.
        m_run->requestStop();
        return;
    case BulkWrite::Phase::Stopping:
        return;
    case BulkWrite::Phase::Ready:
    case BulkWrite::Phase::Finished:
        break;
    }
    // The qualified call goes straight to QDialog, past any override of done(). The result is
    // Rejected even after a finished run, so it says nothing about the writes. The callback comes
    // last, and no member is used after it.
    QDialog::done(QDialog::Rejected);
    if (m_onClose)
        m_onClose();
}

void BulkWriteSheet::rowChanged(int row)
{
    m_model->changed(row);
    // The signal comes twice for each row, at its start and at its end. Rows are written in order,
    // so the handled count is also the index of the next one: after two of five rows the label
    // says "2 of 5" and index 2, the third row, is scrolled to.
    const int handled = m_run->handled();
    m_progress->setValue(handled);
    m_count->setText(QStringLiteral("%1 of %2").arg(handled).arg(m_run->rows().size()));
    // Keep the next row to write in the middle; after the last one, stay where the list is.
    if (m_run->state(row) != BulkWrite::RowState::Writing && handled < m_run->rows().size())
        m_list->scrollTo(m_model->index(handled), QAbstractItemView::PositionAtCenter);
}

void BulkWriteSheet::phaseChanged()
{
    const BulkWrite::Phase phase = m_run->phase();
    const bool writing = phase == BulkWrite::Phase::Writing || phase == BulkWrite::Phase::Stopping;
    m_progress->setVisible(writing);
    m_count->setVisible(writing);
    // The run never returns to Ready, so the first phase change can disable the action for good.
    m_action->setEnabled(false);
    // The check keeps the change to Stopping from restarting the timer. Twelve steps of 80 ms make
    // a turn of just under a second.
    if (writing && !m_spin.isActive())
        m_spin.start(80, this);
    switch (phase) {
    case BulkWrite::Phase::Ready:
        break;
    case BulkWrite::Phase::Writing:
        m_close->setText(QStringLiteral("Stop"));
        break;
    case BulkWrite::Phase::Stopping:
        m_close->setText(QStringLiteral("Stopping"));
        m_close->setEnabled(false);
        break;
    case BulkWrite::Phase::Finished:
        m_spin.stop();
        m_action->hide();
        m_close->setText(QStringLiteral("Done"));
        // Undoes the disabling done in Stopping; without it a stopped run could not be closed with
        // this button.
        m_close->setEnabled(true);
        m_close->setDefault(true);
        // summary() is empty before Finished, but setPhase() stores the phase before it emits, so
        // the text is ready here.
        m_summary->setText(m_run->summary());
        kit::setTextColor(m_summary, m_run->summaryIsFailure() ? ThemeColor::Red : ThemeColor::TextSecondary);
        m_summary->show();
        break;
    }
}
