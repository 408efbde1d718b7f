#include "investments/views/InvestmentIssueList.h"

#include "issues/IssueRecords.h"

#include <QMenu>

#include <algorithm>

void InvestmentIssueListModel::setIssues(const QString &org, const QList<IssueRecord> &ordered)
{
    QList<InvestmentIssueRow> rows;
    rows.reserve(ordered.size());
    for (const IssueRecord &issue : ordered)
        rows.append({IssueReference{org, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()},
                     issue.title + QStringLiteral("  ") + issue.repo + u'#' + QString::number(issue.number)});
    setRows(std::move(rows));
}

QVariant InvestmentIssueListModel::data(const QModelIndex &index, int role) const
{
    const InvestmentIssueRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->text;
    if (role == Qt::ToolTipRole)
        return row->reference.displayText();
    return {};
}

InvestmentIssueList::InvestmentIssueList(std::function<void(const IssueReference &)> open,
                                         std::function<void(QMenu &, const IssueReference &)> fillMenu, QWidget *parent)
    : QListView(parent)
    , m_open(std::move(open))
    , m_fillMenu(std::move(fillMenu))
{
    setObjectName(QStringLiteral("investmentIssueList"));
    setModel(&m_model);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const InvestmentIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->reference);
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex &index) {
        if (const InvestmentIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->reference);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const InvestmentIssueRow *row = m_model.rowAt(indexAt(at));
        if (!row || !m_fillMenu)
            return;
        const IssueReference reference = row->reference;
        QMenu menu(this);
        m_fillMenu(menu, reference);
        menu.exec(viewport()->mapToGlobal(at));
    });
}

void InvestmentIssueList::fitHeight()
{
    const int rows = std::min(m_model.rowCount(), visibleRows);
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height() + 8);
    setFixedHeight(std::max(1, rows) * rowHeight + 2 * frameWidth() + 2);
}
