/*
 * Builds three sections of the overview as widgets: goals, what changed, and pull request size and
 * risk. Each constructor makes the fixed headings and empty layouts once; a setter then compares
 * new data with what is shown and rebuilds the cards or rows only when needed. Clicks on a goal or
 * a largest pull request bring back an index, which the section looks up in the data it holds
 * before it emits a signal. Data and widgets are therefore replaced together.
 */
#include "overview/InsightSections.h"

#include "overview/StatTileView.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Empties a layout and destroys what it held. takeAt() hands each item over to the caller, so the
// item and its widget have to be deleted here.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // For a nested layout the item is the layout itself and has no widget: its contents are
        // cleared first, deleting the null widget does nothing, and deleting the item then frees
        // the layout.
        if (QLayout *inner = item->layout())
            clear(inner);
        delete item->widget();
        delete item;
    }
}

QLabel *symbol(const QString &name, const QColor &tint, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int size = theme::textSize(style) + 2;
    label->setPixmap(Symbols::icon(name, tint).pixmap(size, size));
    // The symbol's name doubles as the object name, so a lookup among the children can tell which
    // symbol is shown.
    label->setObjectName(name);
    return label;
}

QColor secondary()
{
    return theme::color(ThemeColor::TextSecondary);
}

//! A goal's card: the whole rounded rectangle takes the click.
class GoalCard final : public QWidget
{
public:
    // The result is read only here and not kept, so a changed result needs a new card. The card
    // holds nothing but the callback for a click.
    GoalCard(const GoalResult &result, std::function<void()> pressed, QWidget *parent)
        : QWidget(parent)
        , m_pressed(std::move(pressed))
    {
        setMinimumWidth(220);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(8);
        // The verdict has three states. An empty optional equals neither true nor false, so a goal
        // without a verdict falls through to the dashed circle here and to the secondary colour
        // below.
        const QString name = result.onTrack == true    ? QStringLiteral("checkmark.circle.fill")
                             : result.onTrack == false ? QStringLiteral("exclamationmark.circle.fill")
                                                       : QStringLiteral("circle.dashed");
        const QColor tint = result.onTrack == true ? chart::green() : result.onTrack == false ? chart::red() : secondary();
        row->addWidget(symbol(name, tint, TextStyle::Callout, this), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = kit::label(result.name, TextStyle::Callout, ThemeColor::TextPrimary, this);
        title->setObjectName(QStringLiteral("goalName"));
        title->setFont(theme::font(TextStyle::Callout, QFont::Medium));
        texts->addWidget(title);
        // The window's value beside its target: figures of one width, so cards read alike.
        auto *actual = kit::label(result.actual + QStringLiteral(" against ") + result.target, TextStyle::Callout,
                                  ThemeColor::TextPrimary, this);
        actual->setObjectName(QStringLiteral("goalActual"));
        kit::useMonospacedDigits(actual);
        texts->addWidget(actual);
        if (result.previous)
            texts->addWidget(kit::label(QStringLiteral("Was ") + *result.previous, TextStyle::Caption,
                                        ThemeColor::TextSecondary, this));
        row->addLayout(texts, 1);
        // The cursor alone marks a card that leads somewhere. The card calls back on a click
        // either way, and GoalsSection::press() ignores a goal without a drill.
        if (result.drill)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    // Only the rounded background is drawn here; the labels are child widgets and paint themselves
    // over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = secondary();
        fill.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acting on the release inside the card, as a button does, lets the user cancel by
        // dragging off before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_pressed();
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

GoalsSection::GoalsSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("goalsSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(kit::label(QStringLiteral("Goals"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    header->addWidget(m_count);
    header->addStretch(1);
    stack->addLayout(header);
    m_grid = new QGridLayout;
    m_grid->setSpacing(10);
    stack->addLayout(m_grid);
}

void GoalsSection::setResults(const QList<GoalResult> &results)
{
    // Equal results keep their cards. An empty list passes this test every time, which is what
    // sets the header count on a first call without goals.
    if (results == m_results && !m_cards.isEmpty())
        return;
    m_results = results;
    // This deletes the card widgets through the grid that holds them, so the pointers in m_cards
    // are dead until the list is emptied on the next line. The two steps belong together.
    clear(m_grid);
    m_cards.clear();
    // placeCards() works out at least 1 column, so 0 never matches and its early return cannot
    // skip the new cards.
    m_columns = 0;
    m_count->setText(insights::goalsHeaderCount(results));
    // A card's callback captures its index, not its goal. That stays right because m_results and
    // the cards change in the same call.
    for (int i = 0; i < results.size(); ++i)
        m_cards.append(new GoalCard(results[i], [this, i] { press(i); }, this));
    placeCards();
}

void GoalsSection::placeCards()
{
    // Columns at least 220 wide, 10 apart, as many as the width holds.
    const int columns = std::max(1, (width() + 10) / (220 + 10));
    // Most steps of a resize leave the column count as it was, and the grid is then left alone.
    // The second test makes sure that every card is in the grid already.
    if (columns == m_columns && m_grid->count() == m_cards.size())
        return;
    m_columns = columns;
    // Deletes only the grid's items, not the cards: those are children of the section and go back
    // in below. Calling clear() here would destroy them.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / columns, i % columns, Qt::AlignTop);
    // A grid layout remembers the stretch of a column after its items have gone. On the way from 3
    // columns to 2, the third is set back to 0 so that it takes no share of the width.
    for (int c = 0; c < 8; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void GoalsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

QString GoalsSection::headerCount() const
{
    return m_count->text();
}

QStringList GoalsSection::cardTexts() const
{
    QStringList out;
    for (const GoalResult &r : m_results)
        out.append(r.name + QStringLiteral(" | ") + r.actual + QStringLiteral(" against ") + r.target
                   + (r.previous ? QStringLiteral(" | Was ") + *r.previous : QString()));
    return out;
}

void GoalsSection::press(int index)
{
    // The range test comes first, as it guards the two lookups by index that follow.
    if (index >= 0 && index < m_results.size() && m_results[index].drill)
        Q_EMIT drillRequested(*m_results[index].drill);
}

WhatChangedSection::WhatChangedSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("whatChangedSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(kit::label(QStringLiteral("What changed"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_against = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    stack->addWidget(m_against);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    stack->addLayout(m_rows);
}

// m_shown is empty until the first call, so even an explanation without lines gets built once. The
// phrase is not stored by itself; it is compared through the text of the label, so the sentence
// must be put together the same way in the test and in the setter below.
void WhatChangedSection::setExplanation(const DeliveryExplanation &explanation, const QString &previousPhrase)
{
    // Told at every change of the overview, mostly with the lines it shows.
    if (m_shown && *m_shown == explanation && m_against->text() == QStringLiteral("Against ") + previousPhrase + QLatin1Char('.'))
        return;
    m_shown = explanation;
    m_against->setText(QStringLiteral("Against ") + previousPhrase + QLatin1Char('.'));
    clear(m_rows);
    m_texts.clear();
    m_symbols.clear();
    // The placeholder sentence is recorded as a text but has no symbol: rows() then returns one
    // entry and symbols() none. With real lines the two lists run in step, one entry each for
    // every line.
    if (explanation.lines.isEmpty()) {
        m_rows->addWidget(kit::label(QStringLiteral("Nothing moved much."), TextStyle::Body, ThemeColor::TextSecondary, this));
        m_texts.append(QStringLiteral("Nothing moved much."));
        return;
    }
    for (const DeliveryExplanation::Line &line : explanation.lines) {
        // Each line is a nested layout, while its labels are children of the section. Deleting the
        // layout alone would leave the labels on screen, which is why clear() goes into nested
        // layouts.
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The arrow follows the verdict, not the sign of a figure: a line that counts as worse
        // points up in red, a better one down in green, and one without a verdict gets a neutral
        // dot.
        const QString name = line.isWorse == true    ? QStringLiteral("arrow.up.right")
                             : line.isWorse == false ? QStringLiteral("arrow.down.right")
                                                     : QStringLiteral("circle.fill");
        const QColor tint = line.isWorse == true ? chart::red() : line.isWorse == false ? chart::green() : secondary();
        // The symbol stands on the text's first line, not above it: as tall as that line, centred.
        QLabel *mark = symbol(name, tint, TextStyle::Caption, this);
        QLabel *text = kit::label(line.text, TextStyle::Body, ThemeColor::TextPrimary, this)->wrapping();
        mark->setFixedHeight(text->fontMetrics().height());
        mark->setAlignment(Qt::AlignCenter);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        m_rows->addLayout(row);
        m_texts.append(line.text);
        m_symbols.append(name);
    }
}

QStringList WhatChangedSection::rows() const
{
    return m_texts;
}

QStringList WhatChangedSection::symbols() const
{
    return m_symbols;
}

SizeRiskSection::SizeRiskSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sizeRiskSection"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(kit::label(QStringLiteral("PR size and risk"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_tiles = new TileGrid(this);
    m_tiles->setObjectName(QStringLiteral("sizeTiles"));
    stack->addWidget(m_tiles);
    m_risks = new QVBoxLayout;
    m_risks->setSpacing(6);
    stack->addLayout(m_risks);
    // The largest pull requests have a widget of their own, so that setMetrics() can hide the
    // heading and the rows in one step.
    m_largestBox = new QWidget(this);
    m_largest = new QVBoxLayout(m_largestBox);
    m_largest->setContentsMargins(0, 0, 0, 0);
    m_largest->setSpacing(4);
    stack->addWidget(m_largestBox);
}

void SizeRiskSection::setMetrics(const OrgMetrics &metrics)
{
    // The tiles are handed over on every call, before the early return, because the comparison
    // below covers only the two lists of rows.
    m_tiles->setTiles(insights::sizeTiles(metrics));
    // Told at every change of the overview: the rows are made again only when they differ.
    QList<insights::RiskRow> risks = insights::riskRows(metrics);
    QList<insights::LargestRow> largestRows = insights::largestRows(metrics);
    // Without m_filled, a first call with two empty lists would equal the initial state and return
    // here, and the empty box for the largest pull requests would not be hidden.
    if (m_filled && risks == m_riskRows && largestRows == m_largestRows)
        return;
    m_filled = true;
    clear(m_risks);
    m_riskRows = std::move(risks);
    for (const insights::RiskRow &risk : m_riskRows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *name = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
        name->setName(risk.name);
        // Each risk row is a separate layout, so nothing lines them up with one another; the fixed
        // width makes the next label start at the same place in every row.
        name->setFixedWidth(160);
        row->addWidget(name);
        row->addWidget(kit::label(risk.large, TextStyle::Callout, ThemeColor::TextSecondary, this));
        if (risk.rushed) {
            // The shared bad-mark red, the same in both appearances.
            auto *rushed = kit::label(*risk.rushed, TextStyle::Callout, ThemeColor::Red, this);
            rushed->setObjectName(QStringLiteral("riskRushed"));
            QPalette palette = rushed->palette();
            palette.setColor(QPalette::WindowText, chart::red());
            rushed->setPalette(palette);
            row->addWidget(rushed);
        }
        row->addWidget(kit::label(risk.median, TextStyle::Callout, ThemeColor::TextSecondary, this));
        row->addStretch(1);
        m_risks->addLayout(row);
    }
    // The old buttons go before the new rows come in. A button knows only its index, so one that
    // outlived its list would open a different pull request.
    clear(m_largest);
    m_largestRows = std::move(largestRows);
    m_largestBox->setVisible(!m_largestRows.isEmpty());
    if (m_largestRows.isEmpty())
        return;
    auto *heading = kit::label(QStringLiteral("Largest"), TextStyle::Callout, ThemeColor::TextPrimary, m_largestBox);
    heading->setObjectName(QStringLiteral("largestHeading"));
    heading->setFont(theme::font(TextStyle::Callout, QFont::Medium));
    m_largest->addWidget(heading);
    for (int i = 0; i < m_largestRows.size(); ++i) {
        const insights::LargestRow &largest = m_largestRows[i];
        auto *button = new kit::LinkButton(QString(), m_largestBox);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *size = kit::label(largest.size, TextStyle::Callout, ThemeColor::TextPrimary, button);
        size->setObjectName(QStringLiteral("largestSize"));
        kit::useMonospacedDigits(size);
        // A fixed width with right alignment makes the sizes end at the same edge in every row, so
        // the titles after them start level.
        size->setFixedWidth(50);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(size);
        // The title takes the width its text needs, cut with "…" only when the row is too narrow,
        // and where the pull request lives follows it rather than standing at the far edge.
        auto *title = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, button);
        title->setObjectName(QStringLiteral("largestTitle"));
        title->setName(largest.title);
        // The cap and the stretch of 1000 work together: the title takes nearly all free width
        // until it reaches its text's own width plus 2, and what is left goes to the stretch at
        // the end of the row.
        title->setMaximumWidth(title->fontMetrics().horizontalAdvance(largest.title) + 2);
        row->addWidget(title, 1000);
        auto *where = kit::label(largest.where, TextStyle::Body, ThemeColor::TextSecondary, button);
        where->setObjectName(QStringLiteral("largestWhere"));
        row->addWidget(where);
        // The optional help decides whether the mark appears at all and is also its tooltip.
        if (largest.rushedHelp) {
            QLabel *mark = symbol(QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Orange),
                                  TextStyle::Body, button);
            mark->setToolTip(*largest.rushedHelp);
            row->addWidget(mark);
        }
        row->addStretch(1);
        // A push button sizes itself by its own text, which this one has none of: it takes the
        // size its row of labels needs, or the row is squeezed to a sliver.
        button->setObjectName(QStringLiteral("largestRow"));
        // These sizes are read from the row's layout, so they have to come after its last label
        // has been added. The height is the row's own, but at least the callout text size plus 10.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(row->minimumSize().width());
        button->setFixedHeight(std::max(row->sizeHint().height(), theme::textSize(TextStyle::Callout) + 10));
        connect(button, &kit::LinkButton::clicked, this, [this, i] { pressLargest(i); });
        m_largest->addWidget(button);
    }
}

QStringList SizeRiskSection::riskTexts() const
{
    // A risk without a rushed text keeps an empty field, so every line has four parts.
    // largestTexts() instead leaves its optional last part out.
    QStringList out;
    for (const insights::RiskRow &r : m_riskRows)
        out.append(QStringList{r.name, r.large, r.rushed.value_or(QString()), r.median}.join(QStringLiteral(" | ")));
    return out;
}

QStringList SizeRiskSection::largestTexts() const
{
    QStringList out;
    for (const insights::LargestRow &r : m_largestRows)
        out.append(r.size + QStringLiteral(" | ") + r.title + QStringLiteral(" | ") + r.where
                   + (r.rushedHelp ? QStringLiteral(" | ") + *r.rushedHelp : QString()));
    return out;
}

void SizeRiskSection::pressLargest(int index)
{
    // An index outside the current rows does nothing. The pull request comes from the stored row,
    // so m_largestRows must match the buttons on screen.
    if (index >= 0 && index < m_largestRows.size())
        Q_EMIT pullRequestRequested(m_largestRows[index].pr);
}
