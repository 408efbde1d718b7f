#pragma once

#include "foundation/LazyUrl.h"
#include "insights/Recap.h"
#include "org/OrgRecords.h"
#include "shell/DetailSelection.h"
#include "ui/RowList.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>
#include <optional>

class AvatarCache;
class QMenu;
class RowPictures;

//! The closed issues of a period as rows: a heading per group, its issues, then those closed as not
//! planned. Worked out when set, never while painting.
class ClosedIssuesModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IsHeadingRole = Qt::UserRole + 1 };

    struct PullLink
    {
        qint64 number = 0;
        //! Parsed when opened: a long period has hundreds.
        LazyUrl url;
        friend bool operator==(const PullLink &, const PullLink &) = default;
    };
    struct Entry
    {
        enum class Kind { Heading, Issue, Empty };
        Kind kind = Kind::Issue;
        //! A heading's group name, an issue's title, or the empty list's sentence.
        QString text;
        //! Heading: its issues; a swatch under the category grouping.
        qint64 count = 0;
        std::optional<QColor> swatch;
        //! Issue rows.
        std::optional<IssueRecord> issue;
        bool completed = false;
        //! The closing day (several days shown) or time; empty without a closing instant.
        QString when;
        //! "acme/app#12"-style reference, "· Bug", "· opened by ann", in order.
        QStringList caption;
        //! The merged pull requests after "· via".
        QList<PullLink> merged;
        QList<Person> people;
        //! Space above the entry: before the first block, and between blocks.
        int gapAbove = 0;
        //! Space below the last entry.
        int gapBelow = 0;
    };

    explicit ClosedIssuesModel(QObject *parent = nullptr);
    //! `showsDay`: the row shows the closing day (several days) rather than the time; `swatches`:
    //! the headings show their category's colour. Assignees who are not `members` get their
    //! picture from `webRoot` ("https://github.com/").
    void setIssues(const QList<recap::Group> &groups, const QList<IssueRecord> &notPlanned, const QString &emptyText,
                   bool showsDay, bool swatches = false, const QList<Person> &members = {}, const QUrl &webRoot = {});

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const Entry *entryAt(int row) const;
    //! The issue of a row; null for a heading or the empty text.
    const IssueRecord *issueAt(int row) const;
    //! The headings, for tests: "Keeping the lights on 2".
    QStringList headings() const;
    bool showsDay() const { return m_showsDay; }

private:
    QList<Entry> m_entries;
    bool m_showsDay = true;
};

//! Paints the rows of a ClosedIssuesModel: a heading with its swatch, name and count; an issue
//! with its status symbol, closing day or time, title on up to two lines, its caption with the
//! merged pull requests as links, and the assignees' pictures at the trailing end.
class ClosedIssuesDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    //! `avatars` (may be null: placeholders) outlives the delegate.
    ClosedIssuesDelegate(QListView *view, AvatarCache *avatars);

    struct Geometry
    {
        QRect swatch;
        QRect name;
        QRect count;
        QRect icon;
        QRect when;
        QRect title;
        QStringList titleLines;
        QRect caption;
        QList<QRect> links;
        QList<QRect> avatars;
    };
    Geometry geometry(const QRect &rowRect, const ClosedIssuesModel::Entry &entry, bool showsDay) const;
    //! The geometry of the row at `index` in `rowRect`: laid out once per row and width, then kept
    //! (moved to where the row is) until the rows are set again.
    Geometry geometryAt(const QRect &rowRect, const QModelIndex &index) const;
    //! How many rows were laid out (tests prove each is laid out once per width).
    int layouts() const { return m_layouts; }
    //! Forgets the rows laid out: the model's rows changed.
    void forgetLayouts();
    //! Space between the list's edges and what a row draws: a list under a page's own margins
    //! takes none.
    void setInset(int inset);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void titleClicked(int row);
    void linkClicked(const QUrl &url);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int rowWidth() const;

    QListView *m_view;
    RowPictures *m_pictures = nullptr;
    int m_inset;
    //! Each row's geometry at m_laidWidth, laid out at the origin; empty until asked for.
    mutable QList<std::optional<Geometry>> m_laid;
    mutable int m_laidWidth = -1;
    mutable int m_layouts = 0;
};

//! The list of a period's closed issues: a click on a title opens the issue on the window's page
//! stack, the title's menu opens it in a new tab or window, and a pull request's link opens it on
//! GitHub. Scrolls fills its place and scrolls itself; FitsContent is as tall as its rows, for a
//! page that scrolls as a whole.
class ClosedIssuesList final : public QListView
{
    Q_OBJECT

public:
    using Sizing = RowListView::Sizing;
    ClosedIssuesList(QString org, AvatarCache *avatars, QWidget *parent = nullptr, Sizing sizing = Sizing::Scrolls);

    ClosedIssuesModel *model() const { return m_model; }
    ClosedIssuesDelegate *delegate() const { return m_delegate; }
    //! No navigation: a title's click does nothing.
    void setNavigate(std::function<void(const DetailSelection &)> navigate) { m_navigate = std::move(navigate); }
    void setOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add) { m_openElsewhere = std::move(add); }
    void setOpenUrl(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }
    //! Where the issue of `row` opens.
    std::optional<DetailSelection> destination(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void updateGeometries() override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_org;
    Sizing m_sizing;
    int m_contentHeight = 0;
    ClosedIssuesModel *m_model;
    ClosedIssuesDelegate *m_delegate;
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<void(QMenu &, const DetailSelection &)> m_openElsewhere;
    std::function<void(const QUrl &)> m_openUrl;
};
