/*
 * Lays out and paints the landing page of project boards. The view's model fills itself from the
 * store, and the first show starts its load. Row insertions, removals and resets come back through
 * rowsChanged(), which shows or hides the sentence above the list. Clicks and activations go the
 * other way, through open(), to the callback.
 */
#include "boards/ProjectsLandingView.h"

#include "boards/ProjectsLandingModel.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 16;
constexpr int inset = 14;

} // namespace

RowContent ProjectsLandingRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    const auto *model = qobject_cast<const ProjectsLandingModel *>(index.model());
    const ProjectsLandingRow *board = model ? model->rowAt(index) : nullptr;
    // An index of another model, or one without a row, gives empty content; paint() makes the same
    // test and adds nothing to the base painting.
    if (!board)
        return row;
    // Room on the left for the symbol, painted below.
    row.title = QStringLiteral("      ") + board->title;
    return row;
}

void ProjectsLandingRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    RowDelegate::paint(painter, option, index);
    const auto *model = qobject_cast<const ProjectsLandingModel *>(index.model());
    const ProjectsLandingRow *board = model ? model->rowAt(index) : nullptr;
    if (!board)
        return;
    // Saving and restoring keeps the font and pen set below from carrying over to whatever is
    // painted next.
    painter->save();
    const QRect rect = option.rect.adjusted(inset, 0, -inset, 0);
    const int top = rect.center().y() - symbolSize / 2;
    Symbols::icon(QStringLiteral("rectangle.split.3x1"), theme::color(ThemeColor::TextSecondary))
        .paint(painter, QRect(rect.left(), top, symbolSize, symbolSize));
    // QRect::right() is left + width - 1, hence the + 1. In a row 300 wide at x 0, rect spans 14
    // to 285, the chevron's box 270 to 285, and the number ends at 261, leaving 8 pixels between.
    const QRect chevron(rect.right() - symbolSize + 1, top, symbolSize, symbolSize);
    Symbols::icon(QStringLiteral("chevron.right"), theme::color(ThemeColor::TextTertiary)).paint(painter, chevron.adjusted(3, 3, -3, -3));
    painter->setFont(theme::font(TextStyle::Body));
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    painter->drawText(rect.adjusted(0, 0, -symbolSize - 8, 0), Qt::AlignRight | Qt::AlignVCenter, board->numberText());
    painter->restore();
}

ProjectsLandingView::ProjectsLandingView(ProjectStore &store, AvatarCache &avatars, const QString &org, Open open,
                                         QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
    m_model = new ProjectsLandingModel(store, org, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(kit::label(ProjectsLandingModel::header(), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_empty = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_empty);
    m_list = new RowListView(RowListView::Sizing::Scrolls, this);
    m_list->setModel(m_model);
    auto *delegate = new ProjectsLandingRowDelegate(m_list, avatars);
    delegate->setHorizontalInset(inset);
    m_list->setItemDelegate(delegate);
    column->addWidget(m_list, 1);

    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ProjectsLandingView::rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ProjectsLandingView::rowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProjectsLandingView::rowsChanged);
    connect(m_list, &QListView::clicked, this, &ProjectsLandingView::open);
    connect(m_list, &QListView::activated, this, &ProjectsLandingView::open);
    // The model filled its rows in its constructor, before these connections existed, so the
    // label's first state is set here.
    rowsChanged();
}

QString ProjectsLandingView::emptyText() const
{
    // isVisible() would also be false while the page itself is not shown, losing a sentence that
    // is set; isHidden() tells only about the label.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

void ProjectsLandingView::setOrg(const QString &org)
{
    m_model->setOrg(org);
}

void ProjectsLandingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, but start() returns at once after its first call, so coming back fetches
    // nothing.
    m_model->start();
}

void ProjectsLandingView::rowsChanged()
{
    const QString empty = m_model->emptyText();
    m_empty->setText(empty);
    m_empty->setVisible(!empty.isEmpty());
}

void ProjectsLandingView::open(const QModelIndex &index)
{
    const ProjectsLandingRow *row = m_model->rowAt(index);
    if (row && m_open)
        m_open(row->number);
}
