#include "claude/TriageSheet.h"

#include "claude/ClaudeLogging.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString columnTitle(const QString &column)
{
    return column == triage::Choices::categoryColumn ? QStringLiteral("Category") : column;
}

QLabel *star()
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(QStringLiteral("star.fill"), theme::color(ThemeColor::Orange)).pixmap(14, 14));
    label->setToolTip(QStringLiteral("Good for an agent"));
    return label;
}

QCoro::Task<triage::Setup> ready(triage::Setup setup)
{
    co_return setup;
}

} // namespace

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
    , m_choices(std::move(shown))
    , m_onApply(std::move(apply))
{
    setWindowTitle(QStringLiteral("Triage"));
    setMinimumSize(1100, 460);
    resize(1320, 620);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                                  theme::spacing::medium);
    headerRow->addWidget(kit::label(QStringLiteral("Triage"), TextStyle::Headline));
    m_spinner = new Spinner(10);
    m_status = kit::label(QStringLiteral("Claude is reading %1 issues").arg(m_choices.issues.size()), TextStyle::Body,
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
    m_grid = new QWidget;
    m_cells = new QGridLayout(m_grid);
    m_cells->setContentsMargins(0, 0, 0, 0);
    m_cells->setHorizontalSpacing(10);
    m_cells->setVerticalSpacing(0);
    blocks->addWidget(m_grid);
    blocks->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(kit::divider());

    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(theme::spacing::medium, theme::spacing::medium, theme::spacing::medium,
                                  theme::spacing::medium);
    m_note = kit::label(QStringLiteral("Board fields are written to GitHub. ") + m_choices.categoryNote(),
                        TextStyle::Caption, ThemeColor::TextSecondary);
    footerRow->addWidget(m_note, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setShortcut(Qt::Key_Escape);
    m_apply = new QPushButton;
    m_apply->setDefault(true);
    footerRow->addWidget(cancel);
    footerRow->addWidget(m_apply);
    layout->addWidget(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_onApply)
            m_onApply(m_choices, m_choices.fieldChanges(), m_choices.categoryChoices());
        accept();
    });

    rebuild();
    async::detach(run(runner, std::move(prepare)), lcClaude(), QStringLiteral("triaging issues with Claude"));
}

TriageSheet::~TriageSheet()
{
    m_token.cancel();
}

QCoro::Task<> TriageSheet::run(claude::ClaudeRunner &runner, Prepare prepare)
{
    const QPointer<TriageSheet> self(this);
    const CancellationToken token = m_token;
    triage::Setup setup;
    try {
        auto preparing = prepare(token);
        setup = co_await std::move(preparing);
    } catch (const CancelledError &) {
        co_return;
    } catch (const AppError &error) {
        if (self && !token.isCancelled())
            finish({error.message()}, std::nullopt);
        co_return;
    }
    if (!self || token.isCancelled())
        co_return;
    // Nothing can be ticked before the suggestions come, so the prepared choices replace the shown
    // ones whole.
    m_choices = std::move(setup.choices);
    m_note->setText(QStringLiteral("Board fields are written to GitHub. ") + m_choices.categoryNote());

    auto suggesting = triage::suggest(runner, std::move(setup.prompt), m_choices.issues, token);
    const triage::Outcome outcome = co_await std::move(suggesting);
    if (!self)
        co_return;
    m_choices.suggestions = outcome.suggestions;
    QStringList sentences;
    if (outcome.error)
        sentences.append(*outcome.error);
    if (const QString dropped = triage::droppedSentence(outcome.dropped); !dropped.isEmpty())
        sentences.append(dropped);
    finish(sentences, outcome.rawReply);
}

void TriageSheet::finish(const QStringList &sentences, const std::optional<QString> &rawReply)
{
    m_error->setText(sentences.join(u'\n'));
    m_error->setVisible(!sentences.isEmpty());
    if (rawReply) {
        m_raw->setText(*rawReply);
        m_rawToggle->show();
    }
    m_working = false;
    m_spinner->hide();
    m_status->hide();
    rebuild();
}

void TriageSheet::rebuild()
{
    while (QLayoutItem *item = m_cells->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_chips.clear();
    m_columnButtons.clear();
    const QStringList columns = m_choices.columns();

    auto *issueHeader = kit::label(QStringLiteral("Issue"), TextStyle::Caption, ThemeColor::TextSecondary);
    m_cells->addWidget(issueHeader, 0, 0);
    m_cells->addWidget(star(), 0, 1);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QString column = columns[c];
        auto *button = new QPushButton(columnTitle(column));
        button->setFlat(true);
        button->setToolTip(QStringLiteral("Tick or untick ") + columnTitle(column) + QStringLiteral(" for every issue"));
        connect(button, &QPushButton::clicked, this, [this, column] {
            m_choices.toggleColumn(column);
            updateChips();
        });
        m_columnButtons.insert(column, button);
        m_cells->addWidget(button, 0, int(c) + 2);
    }

    int row = 1;
    for (const IssueRecord &issue : std::as_const(m_choices.issues)) {
        m_cells->addWidget(kit::divider(), row++, 0, 1, int(columns.size()) + 2);
        const auto suggestion = m_choices.suggestions.constFind(issue.id);
        auto *cell = new QWidget;
        cell->setToolTip(issue.title);
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, theme::spacing::standard, 0, theme::spacing::standard);
        cellRow->addWidget(kit::label(u'#' + QString::number(issue.number), TextStyle::Body, ThemeColor::TextSecondary));
        auto *title = kit::label(issue.title);
        title->setMaximumWidth(420);
        cellRow->addWidget(title);
        if (suggestion != m_choices.suggestions.cend() && suggestion->why) {
            auto *why = new QLabel;
            why->setPixmap(Symbols::icon(QStringLiteral("info.circle")).pixmap(14, 14));
            why->setToolTip(*suggestion->why);
            cellRow->addWidget(why);
        }
        m_cells->addWidget(cell, row, 0);
        if (suggestion != m_choices.suggestions.cend() && suggestion->agent.value_or(false))
            m_cells->addWidget(star(), row, 1);
        for (qsizetype c = 0; c < columns.size() && suggestion != m_choices.suggestions.cend(); ++c) {
            const QString column = columns[c];
            const std::optional<QString> value = column == triage::Choices::categoryColumn
                                                     ? suggestion->category
                                                     : (suggestion->fields.contains(column)
                                                            ? std::optional<QString>(suggestion->fields.value(column))
                                                            : std::nullopt);
            if (!value)
                continue;
            auto *chip = new QPushButton(*value);
            chip->setFlat(true);
            const QString id = issue.id;
            connect(chip, &QPushButton::clicked, this, [this, id, column] {
                m_choices.toggle(id, column);
                updateChips();
            });
            m_chips.insert(triage::Choices::chipKey(issue.id, column), chip);
            m_cells->addWidget(chip, row, int(c) + 2);
        }
        ++row;
    }
    updateChips();
}

void TriageSheet::updateChips()
{
    const QColor accent = theme::color(ThemeColor::Accent);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    for (const IssueRecord &issue : std::as_const(m_choices.issues)) {
        for (const QString &column : m_choices.columns()) {
            QPushButton *chip = m_chips.value(triage::Choices::chipKey(issue.id, column));
            if (!chip)
                continue;
            const bool valid = m_choices.isValid(issue.id, column);
            const bool ticked = m_choices.isTicked(issue.id, column);
            QColor fill = ticked ? accent : secondary;
            fill.setAlphaF(ticked ? 0.16 : 0.08);
            chip->setEnabled(valid);
            chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 5px; padding: 3px 8px; %2 }")
                                    .arg(fill.name(QColor::HexArgb),
                                         ticked ? QString() : QStringLiteral("text-decoration: line-through;")));
            chip->setToolTip(!valid   ? QStringLiteral("Not an option on the board")
                             : ticked ? QStringLiteral("Click to leave it out")
                                      : QStringLiteral("Click to keep it"));
        }
    }
    const int count = m_working ? 0 : m_choices.applyCount();
    m_apply->setText(QStringLiteral("Apply %1").arg(count));
    m_apply->setEnabled(!m_working && count > 0);
}

QPushButton *TriageSheet::chip(const QString &issueId, const QString &column) const
{
    return m_chips.value(triage::Choices::chipKey(issueId, column));
}

QPushButton *TriageSheet::columnButton(const QString &column) const
{
    return m_columnButtons.value(column);
}

QString TriageSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QString TriageSheet::rawReply() const
{
    return m_raw->text();
}

QString TriageSheet::progressText() const
{
    return m_working ? m_status->text() : QString();
}
