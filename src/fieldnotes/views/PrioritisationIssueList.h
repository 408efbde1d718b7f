#pragma once

#include "foundation/KeyedListModel.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>
#include <optional>

class HiddenStore;
class QMenu;

namespace fieldnotes {

//! One issue of the triage or committed-date list: its title (a link), the caption under it and
//! the trailing date with its tone and help.
struct PrioritisationIssueRow
{
    QString id;
    QString title;
    QString caption;
    QString trailing;
    ThemeColor trailingColor = ThemeColor::TextSecondary;
    TextStyle trailingStyle = TextStyle::Caption;
    QString trailingHelp;
    DetailSelection destination;
    QUrl url;

    const QString &key() const { return id; }
    friend bool operator==(const PrioritisationIssueRow &, const PrioritisationIssueRow &) = default;
};

//! The rows of one of the page's two issue lists; updated in place, row by row.
class PrioritisationIssueModel final : public KeyedListModel<PrioritisationIssueRow>
{
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;
    using KeyedListModel::setRows;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

//! Paints a row: the title in the link colour over its caption, the date at the trailing edge; a
//! hidden issue (shown while "show hidden" is on) dimmed.
class PrioritisationIssueDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 46;

    PrioritisationIssueDelegate(const HiddenStore &hidden, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const HiddenStore &m_hidden;
};

//! The list view of the triage or committed-date issues: thousands of issues are one view that
//! paints the rows in sight. A click opens the issue; a secondary click gives the menu every
//! hideable row has. As tall as its rows up to `visibleRows`, scrolling beyond.
class PrioritisationIssueList final : public QListView
{
    Q_OBJECT
public:
    static constexpr int visibleRows = 12;
    using MenuItems = std::function<void(QMenu &menu, const DetailSelection &destination)>;

    PrioritisationIssueList(HiddenStore &hidden, std::function<void(const DetailSelection &)> open, MenuItems openElsewhere,
                            QWidget *parent = nullptr);

    PrioritisationIssueModel &rows() { return m_model; }
    void setRows(QList<PrioritisationIssueRow> rows);

private:
    HiddenStore &m_hidden;
    PrioritisationIssueModel m_model;
    std::function<void(const DetailSelection &)> m_open;
    MenuItems m_openElsewhere;
};

} // namespace fieldnotes
