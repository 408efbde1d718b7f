#pragma once

#include <QDateTime>

#include "foundation/KeyedListModel.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"
#include "ui/RelativeDateText.h"

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class AvatarCache;
class HiddenStore;
class QMenu;

namespace fieldnotes {

//! One issue of the triage or committed-date list: its title (a link), the caption under it, the
//! trailing date with its tone and help, and its assignees' pictures.
struct PrioritisationIssueRow
{
    QString id;
    QString title;
    QString caption;
    QString trailing;
    ThemeColor trailingColor = ThemeColor::TextSecondary;
    TextStyle trailingStyle = TextStyle::Caption;
    //! The trailing text in digits of one width, for dates that stand in a column down the list.
    bool trailingDigitsAligned = false;
    QString trailingHelp;
    //! When the issue was opened: the trailing text is then how long ago, in relative words kept
    //! current while shown, and the help "Opened " and the moment; both are written when they are
    //! asked for (a list holds thousands of rows and shows a few). None: `trailing` and
    //! `trailingHelp` stand as they are.
    std::optional<QDateTime> opened;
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
    //! overlapping at the trailing edge, `avatarSize` points each. Without pictures the list's
    //! own lookup finds them as the row is painted.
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

    //! The trailing text as shown: a row's relative date as of `setNow`, else its text.
    static constexpr int TrailingRole = Qt::UserRole + 1;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The moment relative dates are written from; their texts are made again from it.
    void setNow(const QDateTime &now) { m_dates.setNow(now); }
    const QDateTime &now() const { return m_dates.now(); }
    QString trailingText(const PrioritisationIssueRow &row) const;

private:
    relative::DateTexts m_dates;
};

//! Paints a row: the title in its colour over its caption, the date at the trailing edge; a
//! hidden issue (shown while "show hidden" is on) dimmed. A shipped row also has its category bar
//! at the leading edge, a title of up to two lines and its assignees' pictures at the trailing edge.
class PrioritisationIssueDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 46;

    //! Where a login's picture is when a row does not say; none: no picture.
    using PictureOf = std::function<std::optional<QUrl>(const QString &login)>;

    //! Pictures come from `avatars` (none: the people's initials), which outlives the delegate;
    //! `view` is the list whose width the rows' titles wrap in.
    PrioritisationIssueDelegate(const HiddenStore &hidden, QAbstractItemView *view, AvatarCache *avatars = nullptr);
    void setPictureOf(PictureOf pictureOf) { m_pictureOf = std::move(pictureOf); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! The height of `row` drawn `width` points wide.
    static int heightOf(const PrioritisationIssueRow &row, int width);
    //! The lines the title of `row` is drawn on at `width` points, the last cut when more were needed.
    static QStringList titleLines(const PrioritisationIssueRow &row, int width);
    //! The font the trailing text of `row` is drawn in.
    static QFont trailingFont(const PrioritisationIssueRow &row);
    //! The whole title and caption of `row` drawn in `rect` beside `trailing`, where either is cut
    //! there with "…"; empty while both show whole.
    static QString cutText(const PrioritisationIssueRow &row, const QString &trailing, const QRect &rect);

protected:
    //! A cut title or caption shows whole under the pointer, above the row's own help.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    const HiddenStore &m_hidden;
    QAbstractItemView *m_view;
    AvatarCache *m_avatars;
    PictureOf m_pictureOf;
};

//! The list view of the triage or committed-date issues: thousands of issues are one view that
//! paints the rows in sight. A click opens the issue; a secondary click gives the menu every
//! hideable row has. As tall as all its rows: the page around it is what scrolls, and a row made
//! current by the keys is brought into its sight.
class PrioritisationIssueList final : public QListView
{
    Q_OBJECT
public:
    using MenuItems = std::function<void(QMenu &menu, const DetailSelection &destination)>;

    //! Hideable: the triage and committed lists, whose rows hide; shipped: the cards' rows, which
    //! have no menu and whose heights follow their titles.
    enum class Kind { Hideable, Shipped };

    PrioritisationIssueList(HiddenStore &hidden, std::function<void(const DetailSelection &)> open, MenuItems openElsewhere,
                            QWidget *parent = nullptr, Kind kind = Kind::Hideable, AvatarCache *avatars = nullptr);

    PrioritisationIssueModel &rows() { return m_model; }
    //! Where the pictures of rows that carry only logins come from.
    void setPictureOf(PrioritisationIssueDelegate::PictureOf pictureOf);
    //! Moves the relative dates on to now and schedules the next move, as the clock does while shown.
    void refreshDates();
    void setRows(QList<PrioritisationIssueRow> rows);
    //! More rows after those shown (none of theirs among them).
    void appendRows(QList<PrioritisationIssueRow> rows);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    //! As tall as all its rows at the width the list has.
    void fitHeight();

    Kind m_kind;
    PrioritisationIssueDelegate *m_delegate;
    //! Runs while shown and some row has a relative date.
    QTimer m_dates;
    HiddenStore &m_hidden;
    PrioritisationIssueModel m_model;
    std::function<void(const DetailSelection &)> m_open;
    MenuItems m_openElsewhere;
};

} // namespace fieldnotes
