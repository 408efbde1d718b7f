/*
 * Shows a triage from the first wait to the final Apply. The constructor builds the dialog and
 * starts run(), which awaits the preparation, then Claude, and puts each result into the row
 * model. The model's choicesChanged signal drives the rest: the column header is made again, its
 * measured widths go to the delegate, and Apply is recounted. The delegate paints chips and tests
 * clicks with the same rectangles, so a chip is hit just where it is drawn. Destroying the sheet
 * cancels the token, and run() checks after its waits that the sheet still exists.
 */
#include "claude/TriageSheet.h"

#include "claude/ClaudeLogging.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/RowList.h"
#include "ui/ScreenFit.h"
#include "ui/Spinner.h"

#include <cmath>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QString columnTitle(const QString &column)
{
    // The category column's key starts with a null character and is not fit to show; other keys
    // are field names as they stand.
    return column == triage::Choices::categoryColumn ? QStringLiteral("Category") : column;
}

constexpr int symbolSize = 14;
constexpr int columnSpacing = 10;
constexpr int titleWidth = 420;
// Around a chip's text, as its button was padded.
constexpr int chipPaddingH = 8;
constexpr int chipPaddingV = 3;
constexpr int chipRadius = 5;

const QString agentHelp = QStringLiteral("Good for an agent");

QLabel *star()
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(QStringLiteral("star.fill"), theme::color(ThemeColor::Orange)).pixmap(symbolSize, symbolSize));
    label->setToolTip(agentHelp);
    return label;
}

} // namespace

//! Paints the triage sheet's rows in its columns: the issue's number, title and Claude's reasons
//! (a symbol whose help they are), the star of an issue good for an agent, and a chip per column,
//! ticked on an accent fill or struck through on a grey one; a click on a chip ticks or unticks it.
class TriageRowDelegate final : public QStyledItemDelegate
{
public:
    // The view becomes the delegate's QObject parent. The model is held by reference, so it must
    // live as long as rows are painted; the sheet is the model's parent.
    TriageRowDelegate(QAbstractItemView *view, const TriageRowsModel &model)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_model(model)
    {
    }

    //! The widths of the issue column, the star column and each chip column.
    void setWidths(int issue, int star, QList<int> chips)
    {
        // These have to be the widths the header's cells were given, or titles and chips no longer
        // line up; rebuildHeader() sets both.
        m_issueWidth = issue;
        m_starWidth = star;
        m_chipWidths = std::move(chips);
    }
    int totalWidth() const
    {
        // An issue column of 300, a star of 14 and chips of 60 and 80 take 300 + 10 + 14 + 10 + 60
        // + 10 + 80 = 484 pixels.
        int width = m_issueWidth + columnSpacing + m_starWidth;
        for (const int chip : m_chipWidths)
            width += columnSpacing + chip;
        return width;
    }

    //! The size of a chip showing `value`.
    QSize chipSize(const QString &value) const
    {
        // A text 40 wide in a font 16 high gives 56 by 22: a padding of 8 at each side, and of 3
        // above and below.
        const QFontMetrics metrics(m_view->font());
        return {metrics.horizontalAdvance(value) + 2 * chipPaddingH, metrics.height() + 2 * chipPaddingV};
    }
    //! The width the issue cell of `row` asks for.
    int issueWidth(const TriageRow &row) const
    {
        // The counterpart of titleRect() and whyRect(): whatever they place in the issue cell has
        // to be counted here, or the widest title would be cut.
        return numberAdvance(row) + theme::spacing::standard + titleAdvance(row.title)
            + (row.why ? theme::spacing::standard + symbolSize : 0);
    }

    //! The title as the row in `rowRect` shows it: whole, or cut with "…" past its room.
    QString shownTitle(const QRect &rowRect, const TriageRow &row) const
    {
        return QFontMetrics(m_view->font()).elidedText(row.title, Qt::ElideRight, titleRect(cellsOf(rowRect), row).width());
    }

    //! Where the chip of `column` is drawn in the row drawn in `rowRect`; empty without one.
    QRect chipRect(const QRect &rowRect, const QModelIndex &index, qsizetype column) const
    {
        // The model can already have new columns while the widths are still the old ones, so the
        // column is checked against both lists before either is read.
        const TriageRow *row = m_model.rowAt(index);
        if (!row || column < 0 || column >= row->chips.size() || column >= m_chipWidths.size()
            || !row->chips.at(column).value)
            return {};
        const QRect cell = chipCell(cellsOf(rowRect), column);
        const QSize size = chipSize(*row->chips.at(column).value);
        // The chip keeps its own width at the left of its column and is centred in height: one 22
        // high in a cell of 32 starts 5 pixels down.
        return {QPoint(cell.left(), cell.top() + (cell.height() - size.height()) / 2), size};
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const QFontMetrics metrics(m_view->font());
        const int cell = std::max(metrics.height() + 2 * theme::spacing::standard, metrics.height() + 2 * chipPaddingV);
        // The extra pixel is the divider that paint() draws and cellsOf() takes off again.
        return {totalWidth(), 1 + cell};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TriageRow *row = m_model.rowAt(index);
        if (!row)
            return;
        painter->save();
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), totalWidth(), 1), theme::color(ThemeColor::Separator));
        const QRect cells = cellsOf(option.rect);
        const QFontMetrics metrics(m_view->font());
        painter->setFont(m_view->font());

        // The issue: its number, its title and the symbol of Claude's reasons.
        QRect text(cells.left(), cells.top(), numberAdvance(*row), cells.height());
        painter->setFont(numberFont());
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number(*row));
        painter->setFont(m_view->font());
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->drawText(titleRect(cells, *row), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          shownTitle(option.rect, *row));
        // The symbols are made for the device's pixel ratio, so that they stay sharp on a
        // high-density screen.
        const qreal ratio = painter->device()->devicePixelRatioF();
        if (row->why)
            painter->drawPixmap(whyRect(cells, *row), Symbols::pixmap(u"info.circle", theme::color(ThemeColor::TextSecondary),
                                                                      QSize(symbolSize, symbolSize), ratio));
        if (row->agent)
            painter->drawPixmap(starRect(cells), Symbols::pixmap(u"star.fill", theme::color(ThemeColor::Orange),
                                                                 QSize(symbolSize, symbolSize), ratio));

        const QColor accent = theme::color(ThemeColor::Accent);
        const QColor secondary = theme::color(ThemeColor::TextSecondary);
        for (qsizetype c = 0; c < row->chips.size(); ++c) {
            const TriageChip &chip = row->chips.at(c);
            // The rectangle is empty for a column without a value, so the test below also guards
            // the reading of *chip.value.
            const QRect box = chipRect(option.rect, index, c);
            if (box.isEmpty())
                continue;
            // A chip that is no option is never ticked, so it too comes out grey and struck
            // through; its disabled text colour alone tells it from one the user left out.
            QColor fill = chip.ticked ? accent : secondary;
            fill.setAlphaF(chip.ticked ? 0.16f : 0.08f);
            QPainterPath path;
            path.addRoundedRect(QRectF(box), chipRadius, chipRadius);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, fill);
            QFont font = m_view->font();
            font.setStrikeOut(!chip.ticked);
            painter->setFont(font);
            painter->setPen(option.palette.color(chip.valid ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, *chip.value);
        }
        painter->restore();
    }

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
            && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const qsizetype column = chipAt(option.rect, index, mouse->position().toPoint());
        if (column < 0)
            return false;
        // The chip switches on release alone. Press and double-click are taken without effect, so
        // a press and its release do not toggle twice. The value passed is ignored: setData()
        // switches the tick itself, and turns down a chip that is no option.
        if (event->type() == QEvent::MouseButtonRelease)
            model->setData(index, true, int(triageroles::Chip + column));
        return true;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const TriageRow *row = m_model.rowAt(index);
        if (event->type() != QEvent::ToolTip || !row)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QRect cells = cellsOf(option.rect);
        QString help;
        // Tested from the most particular spot outwards: a chip, the reasons' symbol, the star.
        // The rest of the issue column gives the whole title, which may be cut on screen.
        if (const qsizetype column = chipAt(option.rect, index, event->pos()); column >= 0)
            help = row->chips.at(column).help();
        else if (row->why && whyRect(cells, *row).contains(event->pos()))
            help = *row->why;
        else if (row->agent && starRect(cells).contains(event->pos()))
            help = agentHelp;
        else if (event->pos().x() < cells.left() + m_issueWidth)
            help = row->title;
        // A spot without help takes down a hint left from another one.
        if (help.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), help, view);
        return true;
    }

private:
    static QString number(const TriageRow &row) { return u'#' + QString::number(row.number); }
    //! Issue numbers stand in figures of one width, so the titles after them line up.
    QFont numberFont() const { return kit::withMonospacedDigits(m_view->font()); }
    // Measured in the font the number is painted with, as the view's own digits could have another
    // width.
    int numberAdvance(const TriageRow &row) const { return QFontMetrics(numberFont()).horizontalAdvance(number(row)); }

    //! The row below its divider.
    static QRect cellsOf(const QRect &rowRect) { return rowRect.adjusted(0, 1, 0, 0); }
    //! The width a title takes on one line, at most `titleWidth`: rounded up, since a text given
    //! only its rounded-down width is cut by a letter or three.
    int titleAdvance(const QString &title) const
    {
        // A width of 87.2 becomes 89: rounded up to 88, and one pixel more. A title of 500 is held
        // to 420.
        return std::min(titleWidth, int(std::ceil(QFontMetricsF(m_view->font()).horizontalAdvance(title))) + 1);
    }
    QRect titleRect(const QRect &cells, const TriageRow &row) const
    {
        const int left = cells.left() + numberAdvance(row) + theme::spacing::standard;
        // Room for the symbol is kept free only when there are reasons. In a column too narrow for
        // the number, right falls below left and the width becomes 0.
        const int right = cells.left() + m_issueWidth - (row.why ? theme::spacing::standard + symbolSize : 0);
        return {left, cells.top(), std::min(titleWidth, std::max(0, right - left)), cells.height()};
    }
    QRect whyRect(const QRect &cells, const TriageRow &row) const
    {
        const int titleLeft = cells.left() + numberAdvance(row) + theme::spacing::standard;
        // The symbol follows the title's end. The std::min() below stops it at the column's right
        // edge, so a long title cannot push it towards the star.
        const int left = titleLeft + titleAdvance(row.title) + theme::spacing::standard;
        return {std::min(left, cells.left() + m_issueWidth - symbolSize), cells.top() + (cells.height() - symbolSize) / 2,
                symbolSize, symbolSize};
    }
    QRect starRect(const QRect &cells) const
    {
        return {cells.left() + m_issueWidth + columnSpacing, cells.top() + (cells.height() - symbolSize) / 2, symbolSize,
                symbolSize};
    }
    QRect chipCell(const QRect &cells, qsizetype column) const
    {
        // With chip columns of 60 and 80, the second starts 70 right of the first: its width and a
        // gap of 10. The column must lie inside m_chipWidths, which chipRect() has checked.
        int left = cells.left() + m_issueWidth + columnSpacing + m_starWidth + columnSpacing;
        for (qsizetype c = 0; c < column; ++c)
            left += m_chipWidths.at(c) + columnSpacing;
        return {left, cells.top(), m_chipWidths.at(column), cells.height()};
    }
    //! The column of the chip at `pos` that takes a click, or -1.
    qsizetype chipAt(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const
    {
        const TriageRow *row = m_model.rowAt(index);
        if (!row)
            return -1;
        // Goes through chipRect(), so the empty space beside a narrow chip in a wide column is no
        // hit.
        for (qsizetype c = 0; c < row->chips.size(); ++c)
            if (chipRect(rowRect, index, c).contains(pos))
                return c;
        return -1;
    }

    QAbstractItemView *m_view;
    const TriageRowsModel &m_model;
    int m_issueWidth = 0;
    int m_starWidth = symbolSize;
    QList<int> m_chipWidths;
};

namespace {

// Wraps a setup that is already made as a task, so that both constructors can use run(). It is
// taken by value, so the coroutine's frame owns it.
QCoro::Task<triage::Setup> ready(triage::Setup setup)
{
    co_return setup;
}

} // namespace

// For a prompt that is already made. The choices are copied both times instead of moved, because
// C++ does not fix the order in which the arguments are evaluated.
TriageSheet::TriageSheet(claude::ClaudeRunner &runner, triage::Choices choices, QString prompt, Apply apply,
                         QWidget *parent)
    : TriageSheet(runner, choices,
                  [setup = triage::Setup{choices, std::move(prompt)}](const CancellationToken &) { return ready(setup); },
                  std::move(apply), parent)
{
}

TriageSheet::TriageSheet(claude::ClaudeRunner &runner, triage::Choices shown, Prepare prepare, Apply apply,
                         QWidget *parent)
    : QDialog(parent)
    , m_rows(new TriageRowsModel(std::move(shown), this))
    , m_onApply(std::move(apply))
{
    setWindowTitle(QStringLiteral("Triage"));
    setMinimumSize(1100, 460);
    // On a screen narrower than the sheet it takes the screen; its table scrolls inside.
    screenfit::fitWindow(this, QSize(1320, 620));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                                  theme::spacing::medium);
    headerRow->addWidget(kit::label(QStringLiteral("Triage"), TextStyle::Headline));
    m_spinner = new Spinner(10);
    m_status = kit::label(QStringLiteral("Claude is reading %1 issues").arg(choices().issues.size()), TextStyle::Body,
                          ThemeColor::TextSecondary);
    headerRow->addWidget(m_spinner);
    headerRow->addWidget(m_status);
    headerRow->addStretch();
    layout->addWidget(header);
    layout->addWidget(kit::divider());

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *blocks = new QVBoxLayout(content);
    blocks->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                               theme::spacing::large);
    blocks->setSpacing(theme::spacing::medium);
    m_error = kit::label(QString(), TextStyle::Body, ThemeColor::Red)->wrapping()->selectable();
    m_error->hide();
    blocks->addWidget(m_error);
    m_rawToggle = new QToolButton;
    m_rawToggle->setText(QStringLiteral("What Claude said"));
    m_rawToggle->setCheckable(true);
    m_rawToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rawToggle->setArrowType(Qt::RightArrow);
    m_rawToggle->hide();
    blocks->addWidget(m_rawToggle);
    m_raw = kit::label(QString(), TextStyle::Monospaced, ThemeColor::TextPrimary)->wrapping()->selectable();
    m_raw->hide();
    blocks->addWidget(m_raw);
    connect(m_rawToggle, &QToolButton::toggled, this, [this](bool open) {
        m_raw->setVisible(open);
        m_rawToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // The columns' titles, then the issues' rows painted beneath them in the same columns.
    auto *grid = new QVBoxLayout;
    grid->setSpacing(0);
    m_header = new QWidget;
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(0, 0, 0, 6);
    // The same gap the delegate's chipCell() counts with; another value would shift the titles
    // against the chips.
    m_headerRow->setSpacing(columnSpacing);
    grid->addWidget(m_header);
    m_list = new RowListView(RowListView::Sizing::FitsContent);
    m_list->setFont(theme::font(TextStyle::Callout));
    m_list->setModel(m_rows);
    m_delegate = new TriageRowDelegate(m_list, *m_rows);
    m_list->setItemDelegate(m_delegate);
    grid->addWidget(m_list);
    blocks->addLayout(grid);
    blocks->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(kit::divider());

    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                                  theme::spacing::medium);
    m_note = kit::label(QStringLiteral("Board fields are written to GitHub. ") + choices().categoryNote(),
                        TextStyle::Caption, ThemeColor::TextSecondary);
    footerRow->addWidget(m_note, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setShortcut(Qt::Key_Escape);
    // Focus on Cancel must not take Return from Apply.
    cancel->setAutoDefault(false);
    m_apply = new QPushButton;
    kit::prominent(m_apply);
    // Drawn as the primary button and still the sheet's Return.
    m_apply->setDefault(true);
    footerRow->addWidget(cancel);
    footerRow->addWidget(m_apply);
    layout->addWidget(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Called while the sheet still stands, since the choices are passed by reference from its
        // model. accept() closes the sheet, which deletes it when WA_DeleteOnClose is set.
        if (m_onApply)
            m_onApply(choices(), choices().fieldChanges(), choices().categoryChoices());
        accept();
    });

    connect(m_rows, &TriageRowsModel::choicesChanged, this, [this] {
        rebuildHeader();
        updateApply();
    });
    // The model published its first rows before the connection above existed, so the header and
    // the button are set up by hand once.
    rebuildHeader();
    updateApply();
    // Last on purpose: the coroutine starts at once and, with a setup that is ready, may reach
    // setChoices() before the constructor is done, and that needs the widgets, the delegate and
    // the connection made above.
    async::detach(run(runner, std::move(prepare)), lcClaude(), QStringLiteral("triaging issues with Claude"));
}

TriageSheet::~TriageSheet()
{
    // run() holds a copy of this token and learns from it that its work is to stop.
    m_token.cancel();
}

QCoro::Task<> TriageSheet::run(claude::ClaudeRunner &runner, Prepare prepare)
{
    // Both are kept in the coroutine's own frame: once the sheet is destroyed, its members may not
    // be touched any more, but self and token still can be.
    const QPointer<TriageSheet> self(this);
    const CancellationToken token = m_token;
    triage::Setup setup;
    try {
        auto preparing = prepare(token);
        setup = co_await std::move(preparing);
    } catch (const CancelledError &) {
        co_return;
    } catch (const AppError &error) {
        // The shown rows stay and finish() puts the message above them; without suggestions Apply
        // remains disabled.
        if (self && !token.isCancelled())
            finish({error.message()}, std::nullopt);
        co_return;
    }
    if (!self || token.isCancelled())
        co_return;
    // Nothing can be ticked before the suggestions come, so the prepared choices replace the shown
    // ones whole.
    m_rows->setChoices(std::move(setup.choices));
    // The prepared choices may bring another tracking than the shown ones, so the note is made
    // again.
    m_note->setText(QStringLiteral("Board fields are written to GitHub. ") + choices().categoryNote());

    // The issues are passed as a copy, so the matching does not depend on the model living on. A
    // failure of Claude comes back in outcome.error instead of being thrown.
    auto suggesting = triage::suggest(runner, std::move(setup.prompt), choices().issues, token);
    const triage::Outcome outcome = co_await std::move(suggesting);
    if (!self)
        co_return;
    // A copy with only the suggestions replaced: the fields, categories and issues stay those the
    // prompt was made of.
    triage::Choices answered = choices();
    answered.suggestions = outcome.suggestions;
    QStringList sentences;
    if (outcome.error)
        sentences.append(*outcome.error);
    // Shown along with good suggestions too: when some were dropped, the rest can still be
    // applied.
    if (const QString dropped = triage::droppedSentence(outcome.dropped); !dropped.isEmpty())
        sentences.append(dropped);
    // The suggestions arrive with the end of the run, so that Apply counts them only then.
    m_working = false;
    m_rows->setChoices(std::move(answered));
    finish(sentences, outcome.rawReply);
}

void TriageSheet::finish(const QStringList &sentences, const std::optional<QString> &rawReply)
{
    m_error->setText(sentences.join(u'\n'));
    m_error->setVisible(!sentences.isEmpty());
    // The reply itself stays folded away until the user opens the toggle.
    if (rawReply) {
        m_raw->setText(*rawReply);
        m_rawToggle->show();
    }
    // Already false after a full run; a failed preparation comes here with it still true.
    m_working = false;
    m_spinner->hide();
    m_status->hide();
    // After a failed preparation the choices do not change again, so nothing else would refresh
    // the button.
    updateApply();
}

QFont TriageSheet::headerFont()
{
    return theme::font(TextStyle::Caption, QFont::DemiBold);
}

void TriageSheet::rebuildHeader()
{
    const QStringList &columns = m_rows->columns();
    QList<int> chipWidths(columns.size(), 0);
    int issueWidth = 0;
    // The title's width is the least the column gets; the rows below can only widen it.
    issueWidth = QFontMetrics(headerFont()).horizontalAdvance(QStringLiteral("Issue"));
    for (const TriageRow &row : m_rows->rows()) {
        issueWidth = std::max(issueWidth, m_delegate->issueWidth(row));
        for (qsizetype c = 0; c < row.chips.size() && c < chipWidths.size(); ++c)
            if (row.chips.at(c).value)
                chipWidths[c] = std::max(chipWidths[c], m_delegate->chipSize(*row.chips.at(c).value).width());
    }

    // The header is a handful of widgets: made again whole.
    while (QLayoutItem *item = m_headerRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_columnButtons.clear();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString column = columns[c];
        auto *button = new QPushButton(kit::buttonText(columnTitle(column)));
        button->setFlat(true);
        button->setFont(headerFont());
        kit::setTextColor(button, ThemeColor::TextSecondary);
        button->setToolTip(QStringLiteral("Tick or untick ") + columnTitle(column) + QStringLiteral(" for every issue"));
        connect(button, &QPushButton::clicked, this, [this, column] { m_rows->toggleColumn(column); });
        m_columnButtons.insert(column, button);
        // Chips 56 and 90 wide under a title of 70 give a column of 90.
        chipWidths[c] = std::max(chipWidths[c], button->sizeHint().width());
    }
    auto *issueHeader = kit::label(QStringLiteral("Issue"), TextStyle::Caption, ThemeColor::TextSecondary);
    issueHeader->setObjectName(QStringLiteral("issueHeader"));
    issueHeader->setFont(headerFont());
    issueHeader->setFixedWidth(issueWidth);
    m_headerRow->addWidget(issueHeader);
    QLabel *agent = star();
    agent->setFixedWidth(symbolSize);
    m_headerRow->addWidget(agent);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // The title stands at the column's leading edge, above the chips' own.
        auto *cell = new QWidget;
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->addWidget(m_columnButtons.value(columns[c]));
        cellRow->addStretch();
        cell->setFixedWidth(chipWidths[c]);
        m_headerRow->addWidget(cell);
    }
    m_headerRow->addStretch();

    m_delegate->setWidths(issueWidth, symbolSize, chipWidths);
    // Keeps the columns at full width: on a narrow sheet the surrounding area scrolls sideways
    // instead of squeezing them.
    m_list->setMinimumWidth(m_delegate->totalWidth());
    // The model knows nothing of the widths, so a row without a change of its own would not be
    // drawn again for them.
    m_list->viewport()->update();
}

void TriageSheet::updateApply()
{
    // With nothing ticked the button is disabled as well, so a click cannot hand the callback two
    // empty lists.
    const int count = m_working ? 0 : choices().applyCount();
    m_apply->setText(QStringLiteral("Apply %1").arg(count));
    m_apply->setEnabled(!m_working && count > 0);
}

const TriageChip *TriageSheet::chip(const QString &issueId, const QString &column) const
{
    const TriageRow *row = m_rows->rowAt(m_rows->indexOf(issueId));
    const qsizetype at = m_rows->columns().indexOf(column);
    // An unknown issue, an unknown column and a column without a value all give null. Otherwise
    // the pointer leads into the model's rows and holds only until the choices change.
    if (!row || at < 0 || at >= row->chips.size() || !row->chips.at(at).value)
        return nullptr;
    return &row->chips.at(at);
}

QString TriageSheet::shownTitle(const QString &issueId) const
{
    const QModelIndex index = m_rows->indexOf(issueId);
    const TriageRow *row = m_rows->rowAt(index);
    return row ? m_delegate->shownTitle(m_list->visualRect(index), *row) : QString();
}

QRect TriageSheet::chipRect(const QString &issueId, const QString &column) const
{
    const QModelIndex index = m_rows->indexOf(issueId);
    if (!index.isValid())
        return {};
    // In the coordinates of the list's viewport. For an unknown column indexOf() gives -1, which
    // the delegate answers with an empty rectangle.
    return m_delegate->chipRect(m_list->visualRect(index), index, m_rows->columns().indexOf(column));
}

QPushButton *TriageSheet::columnButton(const QString &column) const
{
    // Null for a column that is not shown. The buttons are made anew whenever the choices change,
    // so the pointer is not one to keep.
    return m_columnButtons.value(column);
}

QString TriageSheet::errorText() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false as
    // long as the sheet is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

QString TriageSheet::rawReply() const
{
    return m_raw->text();
}

QString TriageSheet::progressText() const
{
    // The label keeps its text after finish() hides it, so m_working decides.
    return m_working ? m_status->text() : QString();
}
