#include "harness/HarnessRows.h"

#include "harness/HarnessSelections.h"
#include "harness/HarnessTable.h"
#include "stats/StatsTable.h"
#include "ui/Kit.h"
#include "ui/Pill.h"

#include <QHBoxLayout>
#include <QPainter>

HarnessRowButton::HarnessRowButton(QWidget *parent)
    : QPushButton(parent)
    , m_row(new QHBoxLayout(this))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    m_row->setContentsMargins(4, 3, 4, 3);
    m_row->setSpacing(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize HarnessRowButton::sizeHint() const
{
    return m_row->sizeHint();
}

QSize HarnessRowButton::minimumSizeHint() const
{
    return m_row->minimumSize();
}

bool HarnessRowButton::hasHeightForWidth() const
{
    return m_row->hasHeightForWidth();
}

int HarnessRowButton::heightForWidth(int width) const
{
    return m_row->hasHeightForWidth() ? m_row->totalHeightForWidth(width) : sizeHint().height();
}

TaskCount::TaskCount(int done, int total, QWidget *parent)
    : QWidget(parent)
    , m_done(done)
    , m_total(total)
{
    setObjectName(QStringLiteral("taskCount"));
    setToolTip(QStringLiteral("%1 of %2 tasks ticked off").arg(done).arg(total));
    setAccessibleName(GaugeCell{done, total}.text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TaskCount::sizeHint() const
{
    const QFontMetrics caption(theme::font(TextStyle::Caption));
    return {16 + 4 + caption.horizontalAdvance(GaugeCell{m_done, m_total}.text()) + 1, std::max(16, caption.height())};
}

void TaskCount::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    StatsTable::paintGauge(painter, GaugeCell{m_done, m_total}, rect());
}

HarnessDocumentRowView::HarnessDocumentRowView(const HarnessDocument &document, std::function<void(const DetailSelection &)> navigate,
                                       QWidget *parent)
    : HarnessRowButton(parent)
    , m_path(document.path)
{
    setObjectName(QStringLiteral("harnessDocumentRow"));
    setToolTip(document.path);
    setAccessibleName(document.title);
    QHBoxLayout *line = row();
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *symbol = new kit::SymbolView(harnesstable::symbol(document.kind), theme::color(ThemeColor::TextSecondary), 16, this);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto *title = kit::label(document.title, TextStyle::Body, ThemeColor::TextPrimary, this)->wrapping();
    // Two lines at most: a longer title is cut where the second line ends.
    title->setMaximumHeight(2 * title->fontMetrics().lineSpacing());
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(title, 1, Qt::AlignTop);
    if (const std::optional<QString> status = document.shortStatus()) {
        auto *pill = new Pill(*status, theme::color(ThemeColor::TextSecondary), this);
        pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(pill, 0, Qt::AlignTop);
    }
    connect(this, &QPushButton::clicked, this, [navigate = std::move(navigate), path = document.path] {
        if (navigate)
            navigate(HarnessDocumentSelection{path});
    });
}
