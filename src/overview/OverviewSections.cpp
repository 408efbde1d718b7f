#include "overview/OverviewSections.h"

#include "ui/ChartPalette.h"
#include "overview/StatTileView.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Banner *errorBanner(const QString &message, QWidget *parent, std::function<void()> retry)
{
    auto *banner = new Banner(message, QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                              std::move(retry), parent);
    banner->setObjectName(QStringLiteral("cardError"));
    return banner;
}

void clear(QWidget *container)
{
    for (QWidget *child : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

} // namespace

OverviewSectionHeader::OverviewSectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionHeader"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(20, 10, 20, 10);
    m_row->setSpacing(12);
    m_title = kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, this);
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    m_row->addWidget(m_title);
    m_row->addStretch(1);
    column->addLayout(m_row);
    column->addWidget(kit::divider(Qt::Horizontal, this));
}

QString OverviewSectionHeader::title() const
{
    return m_title->text();
}

void OverviewSectionHeader::setTitle(const QString &title)
{
    if (title != m_title->text())
        m_title->setText(title);
}

void OverviewSectionHeader::setLink(const QString &link, std::function<void()> open)
{
    if (!open)
        return;
    m_link = new kit::LinkButton(QStringLiteral("Open ") + link, this);
    m_link->setFont(theme::font(TextStyle::Body));
    connect(m_link, &QPushButton::clicked, this, [open = std::move(open)] { open(); });
    m_row->addWidget(m_link);
}

ActionsSummaryCard::ActionsSummaryCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("actionsSummary"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_banner = errorBanner(QString(), this, [this] { Q_EMIT retryRequested(); });
    m_banner->hide();
    m_column->addWidget(m_banner);
    m_message = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    m_column->addWidget(m_message);
    m_tiles = new TileGrid(this);
    m_column->addWidget(m_tiles);
    m_attentionHeading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    m_column->addWidget(m_attentionHeading);
    m_attention = new QWidget(this);
    auto *list = new QVBoxLayout(m_attention);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    m_column->addWidget(m_attention);
    setContent(std::nullopt, MetricsWindow{});
}

void ActionsSummaryCard::setContent(const std::optional<ActionsCardContent> &content, const MetricsWindow &window)
{
    m_content = content;
    const bool ready = content && content->hasHistory && content->hasRuns;
    const bool failed = content && !content->hasHistory && content->error;
    if (failed) {
        delete m_banner;
        m_banner = errorBanner(summarycards::actionsErrorText(*content->error), this, [this] { Q_EMIT retryRequested(); });
        m_column->insertWidget(0, m_banner);
    }
    m_banner->setVisible(failed);
    QString message;
    if (!content)
        message = summarycards::unavailableText(QStringLiteral("CI numbers"));
    else if (!content->hasHistory && !content->error)
        message = summarycards::fetchingRunsText();
    else if (content->hasHistory && !content->hasRuns)
        message = summarycards::noRunsText(window);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_tiles->setTiles(ready ? content->tiles : QList<StatTile>{});
    m_tiles->setVisible(ready);

    clear(m_attention);
    const bool attention = ready && !content->attention.isEmpty();
    m_attentionHeading->setVisible(attention);
    m_attention->setVisible(attention);
    if (!attention)
        return;
    m_attentionHeading->setText(summarycards::attentionHeading(content->attention.size()));
    for (qsizetype i = 0; i < std::min(content->attention.size(), summarycards::attentionShown); ++i) {
        auto *item = new kit::LinkButton(content->attention[i], m_attention);
        const QString id = content->attentionWorkflowIds.value(i);
        connect(item, &QPushButton::clicked, this, [this, id] { Q_EMIT workflowChosen(id); });
        m_attention->layout()->addWidget(item);
    }
}

QString ActionsSummaryCard::message() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

InvestmentsSummaryCard::InvestmentsSummaryCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("investmentsSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_banner = errorBanner(QString(), this, [this] { Q_EMIT retryRequested(); });
    m_banner->hide();
    column->addWidget(m_banner);
    m_summary = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
    column->addWidget(m_summary);
    m_message = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_message);
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    column->addWidget(m_rows);
    setContent(std::nullopt, MetricsWindow{});
}

void InvestmentsSummaryCard::setContent(const std::optional<InvestmentsCardContent> &content, const MetricsWindow &window)
{
    m_content = content;
    const bool failed = content && !content->hasHistory && content->error;
    if (failed) {
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        delete m_banner;
        m_banner = errorBanner(summarycards::investmentsErrorText(*content->error), this,
                               [this] { Q_EMIT retryRequested(); });
        layout->insertWidget(0, m_banner);
    }
    m_banner->setVisible(failed);
    const bool ready = content && content->hasHistory;
    QString message;
    if (!content)
        message = summarycards::unavailableText(QStringLiteral("Investment numbers"));
    else if (!content->hasHistory && !content->error)
        message = summarycards::fetchingIssuesText(window);
    else if (ready && content->completed < 1)
        message = QStringLiteral("Nothing completed in the window.");
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_summary->setVisible(ready);
    m_summary->setText(ready ? summarycards::investmentsSummary(*content).join(QLatin1Char(' ')) : QString());

    clear(m_rows);
    if (!ready)
        return;
    for (const InvestmentRow &row : content->rows) {
        if (row.count < 1)
            continue;
        auto *button = new QPushButton(m_rows);
        button->setFlat(true);
        QPixmap pixmap(12, 12);
        pixmap.fill(chart::paletteColor(row.slot.value_or(-1)));
        button->setIcon(QIcon(pixmap));
        button->setText(row.name + QStringLiteral("  ") + QString::number(row.count) + QStringLiteral("  ")
                        + summarycards::investmentShare(row, content->completed));
        const MetricDrill drill = row.drill;
        connect(button, &QPushButton::clicked, this, [this, drill] { Q_EMIT drillChosen(drill); });
        m_rows->layout()->addWidget(button);
    }
}

QString InvestmentsSummaryCard::message() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

QString InvestmentsSummaryCard::summaryText() const
{
    return m_summary->isVisibleTo(this) ? m_summary->text() : QString();
}
