#pragma once

#include <QDateTime>

#include "foundation/KeyedListModel.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>
#include <optional>

class AvatarCache;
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
    //! When the issue was opened, for the help "Opened " and the moment, written when it is asked
    //! for (a list holds thousands of rows and shows a few); none: `trailingHelp` stands alone.
    std::optional<QDateTime> openedHelp;
    DetailSelection destination;
    QUrl url;
    //! A shipped row's category bar along its leading edge; none for the other lists' rows.
    std::optional<QColor> bar;
    ThemeColor titleColor = ThemeColor::Link;
    TextStyle titleStyle = TextStyle::Body;
    TextStyle captionStyle = TextStyle::Caption;
    //! The lines the title may wrap over before it is cut.
    int titleLines = 1;
    //! The assignees' logins and their pictures (an empty address where there is none), drawn
    //! overlapping at the trailing edge, `avatarSize` points each.
    QStringList people;
    QList<QUrl> pictures;
    int avatarSize = 18;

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
    using KeyedListModel::appendRows;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

//! Paints a row: the title in its colour over its caption, the date at the trailing edge; a
//! hidden issue (shown while "show hidden" is on) dimmed. A shipped row also has its category bar
//! at the leading edge, a title of up to two lines and its assignees' pictures at the trailing edge.
class PrioritisationIssueDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 46;

    //! Pictures come from `avatars` (none: the people's initials), which outlives the delegate;
    //! `view` is the list whose width the rows' titles wrap in.
    PrioritisationIssueDelegate(const HiddenStore &hidden, QAbstractItemView *view, AvatarCache *avatars = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! The height of `row` drawn `width` points wide.
    static int heightOf(const PrioritisationIssueRow &row, int width);
    //! The lines the title of `row` is drawn on at `width` points, the last cut when more were needed.
    static QStringList titleLines(const PrioritisationIssueRow &row, int width);

private:
    const HiddenStore &m_hidden;
    QAbstractItemView *m_view;
    AvatarCache *m_avatars;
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

    //! Hideable: the triage and committed lists, whose rows hide; shipped: the cards' rows, which
    //! have no menu and whose heights follow their titles.
    enum class Kind { Hideable, Shipped };

    PrioritisationIssueList(HiddenStore &hidden, std::function<void(const DetailSelection &)> open, MenuItems openElsewhere,
                            QWidget *parent = nullptr, Kind kind = Kind::Hideable, AvatarCache *avatars = nullptr);

    PrioritisationIssueModel &rows() { return m_model; }
    void setRows(QList<PrioritisationIssueRow> rows);
    //! More rows after those shown (none of theirs among them).
    void appendRows(QList<PrioritisationIssueRow> rows);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    //! As tall as the first `visibleRows` rows at the width the list has.
    void fitHeight();

    Kind m_kind;
    HiddenStore &m_hidden;
    PrioritisationIssueModel m_model;
    std::function<void(const DetailSelection &)> m_open;
    MenuItems m_openElsewhere;
};

} // namespace fieldnotes
