/*
 * Walks a fixed queue of issues one at a time, offers categories for each, and turns the choices
 * either into settings saved at once or into changes to write to GitHub. The free functions work
 * out wording, suggestions and changes without touching the sheet, while the sheet holds the
 * position and the choices keyed by issue id. Clicks, keys and buttons change that state and call
 * render(), which rebuilds the middle area from the current configuration; store signals queue the
 * same render(). An index equal to the queue's length means the end screen. Once reviewAndWrite()
 * has put a confirmation in the sheet, drawing and choosing stop for good.
 */
#include "investments/views/InvestmentTriage.h"

#include "investments/views/LayoutClearing.h"
#include "investments/views/InvestmentConfirmation.h"
#include "investments/views/InvestmentCategoriesSection.h"

#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RelativeDate.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace investmenttriage {

// The minimum matters on the end screen, where index equals count: with 12 issues, index 12 would
// give 13 and is held to "12 of 12". An empty queue gives "0 of 0".
QString position(qsizetype index, qsizetype count)
{
    return QString::number(std::min(index + 1, count)) + QStringLiteral(" of ") + QString::number(count);
}

QString summary(qsizetype chosen, bool onGitHub)
{
    if (chosen == 0)
        return {};
    const QString issues = chosen == 1 ? QStringLiteral("1 issue") : QString::number(chosen) + QStringLiteral(" issues");
    return issues + (onGitHub ? QStringLiteral(" to write") : QStringLiteral(" assigned"));
}

// With no choice made the tracking makes no difference: both kinds get the hint about Previous.
QString endMessage(bool anyChosen, bool onGitHub)
{
    if (!anyChosen)
        return QStringLiteral("Nothing assigned. Use Previous to pick up any you passed.");
    return onGitHub ? QStringLiteral("Review and Write shows the changes before anything is written to GitHub.")
                    : QStringLiteral("Your choices are saved.");
}

QString missingValueHelp(const InvestmentTracking &tracking)
{
    return QStringLiteral("Set this category's ") + investmentsettings::kindWord(tracking).toLower()
           + QStringLiteral(" in Settings first");
}

const InvestmentCategory *suggestion(const InvestmentConfig &config, const IssueRecord &issue, const IssueRecord *parent)
{
    // The issue's own rule match wins; the parent is asked only when the issue matches nothing,
    // and may be null.
    if (const InvestmentCategory *own = investments::ruleCategory(config, issue))
        return own;
    return parent ? investments::ruleCategory(config, *parent) : nullptr;
}

// Walks the queue and not the map, because a QMap iterates in key order and would list the changes
// by issue id. With A, B and C queued, B and C chosen, and C's category since deleted, the result
// holds B's change alone.
QList<InvestmentChange> changes(const QList<IssueRecord> &queue, const QMap<QString, QUuid> &chosen, const InvestmentConfig &config)
{
    QList<InvestmentChange> out;
    for (const IssueRecord &issue : queue) {
        const auto choice = chosen.constFind(issue.id);
        if (choice == chosen.cend())
            continue;
        // The choice is only an id, so it is looked up in the configuration passed in; a category
        // renamed or given another value since the click is used as it is now.
        const InvestmentCategory *category = config.category(*choice);
        if (!category)
            continue;
        if (std::optional<InvestmentChange> change = InvestmentChange::make(issue, *category, config))
            out.append(std::move(*change));
    }
    return out;
}

} // namespace investmenttriage

namespace {

//! One category to choose: its colour, name and description, and its digit key.
class CategoryTile final : public QAbstractButton
{
public:
    // The chosen and suggested states are fixed for the tile's life. Nothing updates a tile in
    // place: render() builds new ones when a choice or the configuration changes.
    CategoryTile(const InvestmentCategory &category, std::optional<int> digit, bool chosen, bool suggested, QWidget *parent)
        : QAbstractButton(parent), m_slot(category.slot), m_chosen(chosen), m_suggested(suggested)
    {
        setObjectName(QStringLiteral("triageCategoryTile"));
        // paintEvent() does not draw this text; the visible name is the label added below.
        setText(category.name);
        setProperty("chosen", chosen);
        setProperty("suggested", suggested);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addSpacing(16); // the swatch, painted
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = kit::label(category.name, TextStyle::Body, ThemeColor::TextPrimary, this);
        // Without this the label would be the target of the mouse over the words; with it, presses
        // and releases there go straight to the tile. The other labels in the tile get the same.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        if (!category.details.isEmpty()) {
            auto *details = kit::label(category.details, TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
            details->setAttribute(Qt::WA_TransparentForMouseEvents);
            // At most three lines.
            details->setMaximumHeight(details->fontMetrics().lineSpacing() * 3);
            texts->addWidget(details);
        }
        row->addLayout(texts, 1);
        if (digit) {
            auto *key = kit::label(QString::number(*digit), TextStyle::Caption, ThemeColor::TextSecondary, this);
            key->setObjectName(QStringLiteral("triageTileDigit"));
            kit::useMonospacedDigits(key);
            key->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(key, 0, Qt::AlignTop);
        }
    }

    // Both sizes come from the labels laid out inside, so the constructor must have installed the
    // layout before either is asked for.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The one-pixel inset leaves room for the outline: a 1.5 wide pen is centred on the path
        // and reaches 0.75 outside it, which would be clipped at the widget's edge.
        const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
        shape.addRoundedRect(bounds, 8, 8);
        QColor fill = m_chosen ? theme::color(ThemeColor::Accent) : theme::color(ThemeColor::TextSecondary);
        fill.setAlphaF(m_chosen ? 0.25 : 0.10);
        painter.fillPath(shape, fill);
        // Chosen shows in the fill and suggested in the outline, so a tile that is both shows
        // both.
        if (m_suggested) {
            painter.setPen(QPen(theme::color(ThemeColor::Accent), 1.5));
            painter.drawPath(shape);
        }
        // The swatch covers 10 to 22 across, within the space the constructor keeps free with its
        // left margin of 10 and gap of 16. Change the margin, the gap and this rectangle together.
        QPainterPath swatch;
        swatch.addRoundedRect(QRectF(10, 10, 12, 12), 3, 3);
        painter.fillPath(swatch, chart::paletteColor(m_slot));
        // Drawn last so that it dims fill, outline and swatch alike. The labels are child widgets
        // and are painted after it.
        if (!isEnabled()) {
            QColor veil = palette().color(QPalette::Window);
            veil.setAlphaF(0.5);
            painter.fillPath(shape, veil);
        }
    }

private:
    int m_slot;
    bool m_chosen;
    bool m_suggested;
};

} // namespace

// Builds the header and footer once and leaves the middle empty for render() to fill. The stores
// are held by reference and must outlive the sheet, whereas the organisation name and the queue
// are its own.
InvestmentTriage::InvestmentTriage(Stores stores, QString org, investmenttriage::Queue queue, QWidget *parent)
    : HeldSheet(parent), m_stores(stores), m_org(std::move(org)), m_queue(std::move(queue))
{
    setObjectName(QStringLiteral("investmentTriage"));
    setWindowTitle(QStringLiteral("Assign to Categories"));
    // Finishing or closing the dialog deletes it, so it must be created with new, and callers
    // should not keep a plain pointer to it past that moment.
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixes the minimum and the maximum alike; reviewAndWrite() has to lift both before it can
    // give the sheet another size.
    setFixedSize(680, 640);
    m_stack = new QStackedLayout(this);

    auto *triage = new QWidget(this);
    auto *column = new QVBoxLayout(triage);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(kit::label(QStringLiteral("Assign to Categories"), TextStyle::Headline, ThemeColor::TextPrimary, triage));
    header->addStretch(1);
    // The sheet's own face, its figures of one width so that "9 of 12" and "10 of 12" line up.
    m_position = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, triage);
    kit::useMonospacedDigits(m_position);
    m_position->setObjectName(QStringLiteral("triagePosition"));
    header->addWidget(m_position);
    m_progress = new QProgressBar(triage);
    m_progress->setObjectName(QStringLiteral("triageProgress"));
    m_progress->setFixedWidth(120);
    m_progress->setTextVisible(false);
    header->addWidget(m_progress);
    column->addLayout(header);
    column->addWidget(kit::divider(Qt::Horizontal, triage));
    // The only part that is torn down and rebuilt. Widgets made for one issue take m_middle as
    // parent and go into m_middleColumn, which render() clears.
    m_middle = new QWidget(triage);
    m_middleColumn = new QVBoxLayout(m_middle);
    m_middleColumn->setContentsMargins(0, 0, 0, 0);
    m_middleColumn->setSpacing(10);
    column->addWidget(m_middle, 1);
    column->addWidget(kit::divider(Qt::Horizontal, triage));
    auto *footer = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("Previous"), triage);
    m_previous->setObjectName(QStringLiteral("triagePrevious"));
    m_previous->setIcon(Symbols::icon(QStringLiteral("chevron.left")));
    m_next = new QPushButton(QStringLiteral("Next"), triage);
    m_next->setObjectName(QStringLiteral("triageNext"));
    m_next->setIcon(Symbols::icon(QStringLiteral("chevron.right")));
    m_summary = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, triage);
    m_summary->setObjectName(QStringLiteral("triageSummary"));
    m_review = new QPushButton(QStringLiteral("Review and Write"), triage);
    m_review->setObjectName(QStringLiteral("triageReview"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), triage);
    m_cancel->setObjectName(QStringLiteral("triageCancel"));
    m_done = new QPushButton(QStringLiteral("Done"), triage);
    m_done->setObjectName(QStringLiteral("triageDone"));
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    footer->addStretch(1);
    footer->addWidget(m_summary);
    footer->addWidget(m_review);
    footer->addWidget(m_cancel);
    footer->addWidget(m_done);
    column->addLayout(footer);
    m_stack->addWidget(triage);

    connect(m_previous, &QPushButton::clicked, this, &InvestmentTriage::previous);
    connect(m_next, &QPushButton::clicked, this, &InvestmentTriage::next);
    connect(m_review, &QPushButton::clicked, this, &InvestmentTriage::reviewAndWrite);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);

    // The shortcuts belong to the sheet and outlive the triage page, so each one checks for a
    // confirmation first; otherwise an arrow or digit pressed there would still reach the triage
    // behind it.
    const auto shortcut = [this](const QKeySequence &keys, const std::function<void()> &action) {
        auto *s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, [this, action] {
            if (!m_confirmation)
                action();
        });
    };
    shortcut(QKeySequence(Qt::Key_Left), [this] { previous(); });
    shortcut(QKeySequence(Qt::Key_Right), [this] { next(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openOnGitHub(); });
    // Digit 1 stands for position 0 and digit 9 for position 8, matching the numbers renderIssue()
    // puts on the first nine tiles.
    for (int digit = 1; digit <= 9; ++digit)
        shortcut(QKeySequence(Qt::Key_0 + digit), [this, digit] { chooseAt(digit - 1); });

    // The configuration is read afresh at every drawing: a change of tracking made elsewhere shows at once.
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        // An empty name counts as concerning this organisation too. The drawing is queued so that
        // it runs after the code that raised the signal has finished, and a call still pending
        // when the sheet is destroyed is dropped.
        if (changed.isEmpty() || changed == m_org)
            QMetaObject::invokeMethod(this, &InvestmentTriage::render, Qt::QueuedConnection);
    });
    // The queued issues are the sheet's own records and are not refreshed from the history. What a
    // new history can change here is the parent, and with it the Parent fact and the suggestion.
    connect(&m_stores.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            QMetaObject::invokeMethod(this, &InvestmentTriage::render, Qt::QueuedConnection);
    });
    connect(&m_stores.details, &DetailStore::itemChanged, this, [this](const QString &id) {
        // The id is compared with the issue on show when the signal arrives, so a late answer for
        // an issue already passed causes no drawing. The bound check covers the end screen, where
        // no issue is shown.
        if (m_index < m_queue.issues.size() && m_queue.issues.at(m_index).id == id)
            QMetaObject::invokeMethod(this, &InvestmentTriage::render, Qt::QueuedConnection);
    });
    // Has to come last: render() uses the label, button and layout pointers, which have no value
    // until the lines above assign them.
    render();
}

InvestmentTriage::~InvestmentTriage()
{
    // The load was detached and is not tied to the sheet's lifetime, so it is told to stop here.
    m_describeToken.cancel();
}

void InvestmentTriage::stopDescribing()
{
    if (m_describing.isEmpty())
        return;
    // The cancelled token is replaced at once, since a load started with it would count as
    // cancelled from the start. Clearing the id lets description() load the same issue again after
    // the section was folded and reopened.
    m_describeToken.cancel();
    m_describeToken = CancellationToken();
    m_describing.clear();
}

// Returns a copy made for the call. Pointers and references to its categories last only as long as
// the caller's local, so callers keep the whole configuration while they use one.
InvestmentConfig InvestmentTriage::config() const
{
    return investments::effectiveConfig(m_stores.configs.config(m_org).get<InvestmentSettings>().investments);
}

// Null when the issue has no parent, when the organisation has no history, or when the parent is
// not among the history's issues. The record belongs to the store's history, so it is used within
// one drawing and not kept.
const IssueRecord *InvestmentTriage::parentRecord(const IssueRecord &issue) const
{
    if (!issue.parentID)
        return nullptr;
    const IssueHistory *history = m_stores.issues.history(m_org);
    if (!history)
        return nullptr;
    const auto found = history->issues.constFind(*issue.parentID);
    return found == history->issues.cend() ? nullptr : &*found;
}

void InvestmentTriage::render()
{
    // A render queued by a store signal can still arrive after the confirmation has taken over;
    // the triage page has then left the stack and needs no more drawing.
    if (m_confirmation)
        return;
    const InvestmentConfig investments = config();
    const bool onGitHub = investments.trackingOrDefault().onGitHub();
    const qsizetype count = m_queue.issues.size();
    m_position->setText(investmenttriage::position(m_index, count));
    // A QProgressBar whose range is 0 to 0 shows a busy animation, so an empty queue gets a
    // maximum of 1.
    m_progress->setRange(0, int(std::max<qsizetype>(count, 1)));
    // The value counts issues passed, not the one on show: the first of 12 gives 0, the last gives
    // 11, and only the end screen fills the bar.
    m_progress->setValue(int(std::min(m_index, count)));
    investmentviews::clearLayout(m_middleColumn);
    const bool showing = m_index >= 0 && m_index < count;
    if (showing)
        renderIssue(m_queue.issues.at(m_index), investments);
    else
        renderEnd(onGitHub);
    // For a shown issue description() decides whether a load goes on; the end screen never calls
    // it, so the load is ended here.
    if (!showing)
        stopDescribing();
    m_previous->setEnabled(m_index > 0);
    // Stays enabled on the last issue, because one more step leads to the end screen.
    m_next->setEnabled(m_index < count);
    m_summary->setText(investmenttriage::summary(m_chosen.size(), onGitHub));
    // Under GitHub tracking the footer offers Review and Write and Cancel, since nothing is saved
    // yet. Otherwise each choice is already stored and Done is enough. The default button follows
    // the same split, so Return does not land on a hidden one.
    m_review->setVisible(onGitHub);
    m_review->setEnabled(!m_chosen.isEmpty());
    m_cancel->setVisible(onGitHub);
    m_done->setVisible(!onGitHub);
    m_review->setDefault(onGitHub);
    m_done->setDefault(!onGitHub);
}

// Fills the cleared middle from top to bottom: title, subtitle, facts, description, tiles, then
// the suggestion. The configuration is the one render() read, so tiles, tooltips and suggestion
// agree within a drawing.
void InvestmentTriage::renderIssue(const IssueRecord &issue, const InvestmentConfig &investments)
{
    const InvestmentTracking tracking = investments.trackingOrDefault();
    auto *titleRow = new QHBoxLayout;
    auto *title = kit::label(issue.title, TextStyle::Headline, ThemeColor::TextPrimary, m_middle)->wrapping();
    title->setObjectName(QStringLiteral("triageTitle"));
    titleRow->addWidget(title, 1);
    titleRow->addSpacing(8);
    auto *open = new QPushButton(QStringLiteral("Open on GitHub"), m_middle);
    open->setObjectName(QStringLiteral("triageOpen"));
    open->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square")));
    open->setToolTip(QStringLiteral("Open ") + issue.repo + u'#' + QString::number(issue.number)
                     + QStringLiteral(" on GitHub (Ctrl+O)"));
    connect(open, &QPushButton::clicked, this, &InvestmentTriage::openOnGitHub);
    titleRow->addWidget(open, 0, Qt::AlignTop);
    m_middleColumn->addLayout(titleRow);

    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(4);
    const auto dimmed = [this](const QString &text) { return kit::label(text, TextStyle::Callout, ThemeColor::TextSecondary, m_middle); };
    QLabel *where = dimmed(issue.repo + u'#' + QString::number(issue.number));
    where->setObjectName(QStringLiteral("triageSubtitle"));
    subtitle->addWidget(where);
    if (!issue.closedAt) {
        subtitle->addWidget(dimmed(QStringLiteral("\u00b7 open")));
    } else {
        subtitle->addWidget(dimmed(QStringLiteral("\u00b7 completed")));
        auto *when = new RelativeDate(*issue.closedAt, m_middle);
        kit::setTextStyle(when, TextStyle::Callout, ThemeColor::TextSecondary);
        subtitle->addWidget(when);
    }
    if (!issue.assignees.isEmpty())
        subtitle->addWidget(dimmed(QStringLiteral("\u00b7 ") + issue.assignees.join(QStringLiteral(", "))));
    subtitle->addStretch(1);
    m_middleColumn->addLayout(subtitle);

    // What helps to decide.
    const IssueRecord *parent = parentRecord(issue);
    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(4);
    // Advanced by fact() only when a fact exists, so rows have no gaps: an issue with labels and a
    // parent alone uses rows 0 and 1. A count still at 0 afterwards means there was nothing to
    // show.
    int row = 0;
    const auto fact = [&](const QString &name, const QString &value) {
        facts->addWidget(kit::label(name, TextStyle::Callout, ThemeColor::TextSecondary, m_middle), row, 0, Qt::AlignTop);
        auto *shown = kit::label(value, TextStyle::Callout, ThemeColor::TextPrimary, m_middle)->wrapping();
        shown->setObjectName(QStringLiteral("triageFact"));
        facts->addWidget(shown, row, 1);
        ++row;
    };
    if (!issue.labels.isEmpty())
        fact(QStringLiteral("Labels"), issue.labels.join(QStringLiteral(", ")));
    if (issue.issueType)
        fact(QStringLiteral("Type"), *issue.issueType);
    if (issue.milestone)
        fact(QStringLiteral("Milestone"), *issue.milestone);
    if (parent)
        fact(QStringLiteral("Parent"), parent->title + QStringLiteral(" (#") + QString::number(parent->number) + u')');
    if (row == 0) {
        auto *none = kit::label(QStringLiteral("No labels, type, milestone or parent."), TextStyle::Callout,
                                ThemeColor::TextSecondary, m_middle);
        none->setObjectName(QStringLiteral("triageNoFacts"));
        facts->addWidget(none, 0, 0, 1, 2);
    }
    facts->setColumnStretch(1, 1);
    m_middleColumn->addLayout(facts);

    m_middleColumn->addWidget(description(issue));

    // The categories to choose from.
    auto *caption = kit::label(QStringLiteral("Category"), TextStyle::Caption, ThemeColor::TextSecondary, m_middle);
    caption->setObjectName(QStringLiteral("triageCategoryCaption"));
    caption->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
    m_middleColumn->addWidget(caption);
    const InvestmentCategory *suggested = investmenttriage::suggestion(investments, issue, parent);
    auto *tiles = new QGridLayout;
    tiles->setSpacing(8);
    tiles->setColumnStretch(0, 1);
    tiles->setColumnStretch(1, 1);
    // An empty optional equals no category id, so an issue without a choice marks no tile. Coming
    // back with Previous finds the earlier choice here.
    const std::optional<QUuid> chosen = m_chosen.contains(issue.id) ? std::optional(m_chosen.value(issue.id)) : std::nullopt;
    for (qsizetype i = 0; i < investments.categories.size(); ++i) {
        const InvestmentCategory &category = investments.categories.at(i);
        auto *tile = new CategoryTile(category, i < 9 ? std::optional(int(i + 1)) : std::nullopt, chosen == category.id,
                                      suggested && suggested->id == category.id, m_middle);
        // Under GitHub tracking a category without a value has nothing to write, so its tile is
        // disabled and the tooltip says what to set. chooseAt() makes the same test for the digit
        // keys; keep the two alike.
        const bool missing = tracking.onGitHub() && (!category.githubValue || category.githubValue->isEmpty());
        tile->setEnabled(!missing);
        if (missing)
            tile->setToolTip(investmenttriage::missingValueHelp(tracking));
        // The category is captured by value because the reference points into the configuration
        // local to render(), which is gone by the time of a click.
        connect(tile, &QAbstractButton::clicked, this, [this, category] { choose(category); });
        // Two columns filled row by row: the sixth tile, i = 5, goes to row 2, column 1.
        tiles->addWidget(tile, int(i / 2), int(i % 2));
    }
    m_middleColumn->addLayout(tiles);
    if (suggested) {
        auto *line = kit::label(QStringLiteral("Suggested by the rules: ") + suggested->name, TextStyle::Caption,
                                ThemeColor::TextSecondary, m_middle);
        line->setObjectName(QStringLiteral("triageSuggestion"));
        m_middleColumn->addWidget(line);
    }
    m_middleColumn->addStretch(1);
}

// Builds the foldable section and, when it is open, also starts the load. It runs at every
// drawing, so it has to cope with being called again for the same issue while that load is under
// way.
QWidget *InvestmentTriage::description(const IssueRecord &issue)
{
    auto *box = new QWidget(m_middle);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const bool expanded = m_stores.preferences.boolValue(showsDescriptionKey, false);
    auto *toggle = new QToolButton(box);
    toggle->setObjectName(QStringLiteral("triageDescriptionToggle"));
    toggle->setText(QStringLiteral("Description"));
    // The arrow says whether it is open; a checked button's sunken frame would box the heading in.
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    kit::setTextStyle(toggle, TextStyle::Caption, ThemeColor::TextSecondary);
    toggle->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
    // The handler stores the opposite of the state this toggle was drawn with. The drawing is
    // queued because it clears the layout holding the very button whose click is being handled.
    connect(toggle, &QToolButton::clicked, this, [this, expanded] {
        m_stores.preferences.setValue(showsDescriptionKey, !expanded);
        QMetaObject::invokeMethod(this, &InvestmentTriage::render, Qt::QueuedConnection);
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    if (!expanded) {
        // Collapsed, nothing is loaded.
        stopDescribing();
        return box;
    }
    QWidget *content = nullptr;
    // A stored description wins over an error, so a failed load does not hide text already held.
    // The spinner stands only while there is neither, until itemChanged brings the next drawing.
    if (const ItemDetail *detail = m_stores.details.detail(issue.id)) {
        const QString body = detail->body.trimmed();
        if (body.isEmpty()) {
            content = kit::label(QStringLiteral("No description."), TextStyle::Callout, ThemeColor::TextSecondary, box);
        } else {
            auto *scroll = new QScrollArea(box);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            // The sheet has a fixed height, so a long description scrolls within 220 instead of
            // crowding out the tiles.
            scroll->setMaximumHeight(220);
            scroll->setWidget(new MarkdownText(body, scroll));
            content = scroll;
        }
    } else if (const std::optional<QString> error = m_stores.details.error(issue.id)) {
        content = kit::label(*error, TextStyle::Callout, ThemeColor::TextSecondary, box)->wrapping();
    } else {
        content = new Spinner(16, box);
    }
    content->setObjectName(QStringLiteral("triageDescription"));
    column->addWidget(content);
    // One load per issue shown; the store decides whether what it holds is fresh enough, and skips
    // an id already loading.
    if (m_describing != issue.id) {
        stopDescribing();
        m_describing = issue.id;
        async::detach(m_stores.details.load(issue.id, std::nullopt, false, m_describeToken), lcApp(),
                      QStringLiteral("loading an issue's description for the triage"));
    }
    return box;
}

// Reached after the last issue, and at once when the queue is empty. The stretches above and below
// keep the lines in the middle of the height.
void InvestmentTriage::renderEnd(bool onGitHub)
{
    m_middleColumn->addStretch(1);
    constexpr int markSide = 44;
    auto *mark = new kit::SymbolView(QStringLiteral("checkmark.circle"), theme::color(ThemeColor::TextSecondary), markSide, m_middle);
    mark->setObjectName(QStringLiteral("triageEndMark"));
    m_middleColumn->addWidget(mark, 0, Qt::AlignHCenter);
    m_middleColumn->addWidget(kit::label(QStringLiteral("That's the lot."), TextStyle::Title3, ThemeColor::TextPrimary, m_middle), 0,
                              Qt::AlignHCenter);
    auto *message = kit::label(investmenttriage::endMessage(!m_chosen.isEmpty(), onGitHub), TextStyle::Body,
                               ThemeColor::TextSecondary, m_middle);
    message->setObjectName(QStringLiteral("triageEndMessage"));
    m_middleColumn->addWidget(message, 0, Qt::AlignHCenter);
    m_middleColumn->addStretch(1);
}

// Records the choice and moves on to the next issue, or from the last one to the end screen. It
// does not test for a missing GitHub value: the disabled tile and chooseAt() see to that
// beforehand, as a new caller must.
void InvestmentTriage::choose(const InvestmentCategory &category)
{
    if (m_index < 0 || m_index >= m_queue.issues.size() || m_confirmation)
        return;
    const IssueRecord &issue = m_queue.issues.at(m_index);
    // Keyed by issue id, so choosing again after Previous replaces the earlier category and the
    // summary does not count the issue twice.
    m_chosen.insert(issue.id, category.id);
    // Without GitHub tracking the choice also goes straight into the manual assignments of the
    // settings. With it, the choice stays in m_chosen until reviewAndWrite(), and Cancel drops it.
    if (!config().trackingOrDefault().onGitHub())
        investments::update(m_stores.configs, m_org,
                            [id = issue.id, category = category.id](InvestmentConfig &c) { c.manual.insert(id, category); });
    ++m_index;
    render();
}

void InvestmentTriage::chooseAt(qsizetype position)
{
    if (m_index < 0 || m_index >= m_queue.issues.size())
        return;
    const InvestmentConfig investments = config();
    // With four categories, digit 7 asks for position 6 and does nothing.
    if (position >= investments.categories.size())
        return;
    const InvestmentCategory &category = investments.categories.at(position);
    const InvestmentTracking tracking = investments.trackingOrDefault();
    // A tile disabled for want of a GitHub value ignores its key too.
    if (tracking.onGitHub() && (!category.githubValue || category.githubValue->isEmpty()))
        return;
    choose(category);
}

// Only moves back; the choice made for that issue stays and shows as its chosen tile.
void InvestmentTriage::previous()
{
    if (m_index <= 0)
        return;
    --m_index;
    render();
}

// Passes an issue without recording anything, and may step one past the last issue to the end
// screen.
void InvestmentTriage::next()
{
    if (m_index >= m_queue.issues.size())
        return;
    ++m_index;
    render();
}

void InvestmentTriage::openOnGitHub()
{
    // Ctrl+O stays active on the end screen, where there is no issue to open.
    if (m_index < 0 || m_index >= m_queue.issues.size())
        return;
    const QUrl url = m_queue.issues.at(m_index).url.toUrl();
    if (url.isValid())
        desktop::openUrl(url);
}

// Turns the choices into changes under the configuration of this moment and swaps the triage page
// for a confirmation. There is no way back to the triage after this.
void InvestmentTriage::reviewAndWrite()
{
    if (m_confirmation || m_chosen.isEmpty())
        return;
    const InvestmentConfig investments = config();
    const QList<InvestmentChange> changes = investmenttriage::changes(m_queue.issues, m_chosen, investments);
    // Choices can exist and still change nothing, for instance when their categories have been
    // deleted. There is nothing to confirm then, so the sheet simply closes.
    if (changes.isEmpty()) {
        accept();
        return;
    }
    InvestmentPrompt::Pending pending{QUuid::createUuid(), m_org, investments.trackingOrDefault(), changes};
    // The confirmation stands in this sheet, in place of the triage; closing it ends the sheet.
    m_confirmation = new InvestmentConfirmation(std::move(pending), m_stores.auth, m_stores.issues, this);
    // A dialog is a window of its own by default; this flag makes it an ordinary child that the
    // stack can lay out.
    m_confirmation->setWindowFlags(Qt::Widget);
    // However the confirmation ends, the sheet closes as accepted. The call is queued so that the
    // confirmation is done emitting before the sheet that owns it is deleted.
    connect(m_confirmation, &QDialog::finished, this, [this] { QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection); });
    // The triage never comes back, so it leaves the stack, whose size would otherwise stay the
    // triage's; the sheet then takes the confirmation's width and height instead of spreading
    // the confirmation's lines over the triage's 640 points.
    QWidget *triage = m_stack->widget(0);
    // Removing the page from the layout does not delete it. It remains a hidden child of the
    // sheet, so the label and button members stay valid.
    m_stack->removeWidget(triage);
    triage->hide();
    m_stack->addWidget(m_confirmation);
    m_stack->setCurrentWidget(m_confirmation);
    // Taken before the resizing below, which would otherwise shift the centre.
    const QPoint centre = geometry().center();
    // Both limits from the constructor's fixed size must go, or the new width and height would be
    // held at the old ones.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedWidth(m_confirmation->width());
    kit::fitHeight(this);
    // Where it stood: over the middle of the window.
    move(centre - QPoint(width() / 2, height() / 2));
}

bool InvestmentTriage::isHeld() const
{
    return m_confirmation && m_confirmation->isApplying();
}

// Uses m_confirmation without a null check, so it may be called only while isHeld() is true, which
// implies that a confirmation exists.
void InvestmentTriage::escapeWhileHeld()
{
    m_confirmation->reject();
}
