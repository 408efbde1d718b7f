#pragma once

#include "org/OrgSelections.h"
#include "shell/DetailSelection.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AvatarCache;
class DetailStore;
class MarkdownText;
class Pill;
class QGridLayout;
class QVBoxLayout;
class RelativeDate;

namespace kit {
class Label;
class LinkButton;
} // namespace kit

// The blocks every column, window and sheet of an issue or pull request is put together from, so
// that every place that shows one item looks and behaves the same. None keeps state of its own:
// they show their inputs, and the description sections follow the detail store.

namespace detailviews {

//! Opens an address outside the program; the default hands it to the system's browser.
using UrlOpener = std::function<void(const QUrl &)>;
UrlOpener systemOpener();

//! The flat "Open on GitHub" link with its symbol, as headers show it.
kit::LinkButton *openOnGitHubLink(QWidget *parent);

//! Opens a detail page (a person, an issue …) after the page that shows the block.
using Navigate = std::function<void(const DetailSelection &)>;

} // namespace detailviews

//! The title block at the top of an item: the title as a heading (selectable, wrapping), and under
//! it the state pill, the short reference and an "Open on GitHub" link.
class ItemHeader final : public QWidget
{
    Q_OBJECT
public:
    //! `pill` is made by the caller and taken over.
    ItemHeader(const QString &title, const QString &reference, const QUrl &url, Pill *pill, QWidget *parent = nullptr);

    kit::Label *titleLabel() const { return m_title; }
    kit::Label *referenceLabel() const { return m_reference; }
    Pill *pill() const { return m_pill; }
    kit::LinkButton *openButton() const { return m_open; }
    void setUrlOpener(detailviews::UrlOpener opener) { m_opener = std::move(opener); }

private:
    kit::Label *m_title;
    kit::Label *m_reference;
    Pill *m_pill;
    kit::LinkButton *m_open;
    QUrl m_url;
    detailviews::UrlOpener m_opener;
};

//! A list section's heading: its title and then its count (always shown, 0 included) in the
//! secondary style.
class SectionHeader final : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QString &title, qint64 count, QWidget *parent = nullptr);

    QString title() const;
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    kit::Label *countLabel() const { return m_countLabel; }

private:
    kit::Label *m_title;
    kit::Label *m_countLabel;
    qint64 m_count = 0;
};

//! One comment: its author's picture and login ("ghost" without one), when it was written, a link
//! to it on GitHub, and its body as Markdown.
class CommentView final : public QWidget
{
    Q_OBJECT
public:
    CommentView(const Comment &comment, AvatarCache &avatars, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    kit::Label *authorLabel() const { return m_author; }
    MarkdownText *body() const { return m_body; }
    QPushButton *openButton() const { return m_open; }
    void setUrlOpener(detailviews::UrlOpener opener) { m_opener = std::move(opener); }

private:
    QUrl m_url;
    kit::Label *m_author;
    MarkdownText *m_body;
    QPushButton *m_open;
    detailviews::UrlOpener m_opener;
};

//! An item's description and recent comments from the detail store, in one of three states: the
//! detail when the store holds one (shown even while a newer one loads or after a later fetch
//! failed); else the store's error sentence with "Try Again", which loads the item again by force;
//! else "Loading". It never starts a load by itself: whoever shows the item does. Follows the
//! store's changes of its item.
//!
//! A detail is made a piece a turn after it is known: its description in the first turn after,
//! then its comments a few a turn. So the turn that opens a drawer or a page makes only what is
//! above this block, and a key pressed meanwhile is answered at once. The pieces are made only
//! while the block is on screen (or not yet shown at all): one hidden or let go of makes nothing
//! more, and a newer state starts again from its own first piece.
class DescriptionSections final : public QWidget
{
    Q_OBJECT
public:
    enum class State : quint8
    {
        Loading,
        Loaded,
        Failed
    };

    DescriptionSections(DetailStore &store, QString id, QUrl url, AvatarCache &avatars, QWidget *parent = nullptr);

    State state() const { return m_state; }
    const QString &id() const { return m_id; }

    //! The description's Markdown; null unless a detail with a body that says something is shown.
    MarkdownText *description() const { return m_description; }
    //! "No description", "Loading" or the error sentence; null while the description is shown.
    kit::Label *message() const { return m_message; }
    //! Null unless the error is shown.
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    //! Null unless a detail is shown.
    SectionHeader *commentsHeader() const { return m_commentsHeader; }
    //! The link to the comments GitHub holds beyond the recent ones; null when there are none.
    kit::LinkButton *earlierCommentsLink() const { return m_earlier; }
    //! The comments made so far, oldest first; they follow the description a few a turn.
    const QList<CommentView *> &comments() const { return m_comments; }
    //! Whether every recent comment of the detail shown has been made.
    bool allCommentsMade() const { return isComplete(); }
    //! Whether all the state shows has been made: at once for "Loading" and an error; for a
    //! detail, once its description and every recent comment are.
    bool isComplete() const;

    //! How many comments are made a turn.
    static constexpr qsizetype commentsPerTurn = 3;

    void setUrlOpener(detailviews::UrlOpener opener);

Q_SIGNALS:
    //! The last piece of the state shown has been made.
    void completed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void clear();
    void addDescriptionHeading(QVBoxLayout &into, QWidget *parent);
    void showError(const QString &sentence);
    void showLoading();
    //! Makes the next piece of the detail shown and asks for a turn for the one after.
    void makeNextPiece();
    void makeDescription(const ItemDetail &detail);
    void makeComments(qsizetype count);
    void continuePieces();
    //! Adds `holder`, made off screen, to `into` and so shows it whole.
    static void showHolder(QWidget *holder, QVBoxLayout &into);

    DetailStore &m_store;
    QString m_id;
    QUrl m_url;
    AvatarCache &m_avatars;
    detailviews::UrlOpener m_opener;
    QVBoxLayout *m_layout;
    State m_state = State::Loading;
    //! What is shown, so that a change of another part of the store rebuilds nothing.
    std::optional<ItemDetail> m_shownDetail;
    std::optional<QString> m_shownError;
    bool m_built = false;
    //! Pieces are made while on screen, or before the block was ever shown.
    bool m_everShown = false;
    //! What the state shows, in its own column.
    QWidget *m_shown = nullptr;
    QVBoxLayout *m_column = nullptr;

    MarkdownText *m_description = nullptr;
    kit::Label *m_message = nullptr;
    QPushButton *m_tryAgain = nullptr;
    SectionHeader *m_commentsHeader = nullptr;
    kit::LinkButton *m_earlier = nullptr;
    QList<CommentView *> m_comments;
    QList<Comment> m_commentsToMake;
    bool m_descriptionMade = false;
    QTimer m_nextPiece;
};

//! The people in one row of a facts grid: a flat button per person (picture and login) that opens
//! the person's page, or "None" when there is nobody.
class PeopleGridRow final : public QWidget
{
    Q_OBJECT
public:
    PeopleGridRow(const QList<Person> &people, AvatarCache &avatars, detailviews::Navigate navigate,
                  QWidget *parent = nullptr);

    //! One per person, in the given order; empty for nobody.
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    //! "None" when there is nobody; null otherwise.
    kit::Label *noneLabel() const { return m_none; }

private:
    QList<QPushButton *> m_buttons;
    kit::Label *m_none = nullptr;
};

//! The combined check state of a pull request: "Passing", "Failing" or "Running" with its symbol,
//! in green, red or orange.
class ChecksLabel final : public QWidget
{
    Q_OBJECT
public:
    explicit ChecksLabel(ItemDetail::CheckState state, QWidget *parent = nullptr);

    kit::Label *textLabel() const { return m_text; }
    ThemeColor color() const { return m_color; }

private:
    kit::Label *m_text;
    ThemeColor m_color;
};

//! The two-column grid of an item's facts: a title in the secondary style, then its value.
class FactsGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit FactsGrid(QWidget *parent = nullptr);

    //! A row with any value; the grid takes it over.
    void addRow(const QString &title, QWidget *value);
    //! A place for a row that comes and goes, where it stands among the rows added around it;
    //! empty (and taking no room) until setSlot() fills it. Returns the place.
    int addSlot();
    //! Fills the place `slot` with a row, or empties it for a null value: the other rows stay as
    //! they are. The grid takes the value over; what the place held goes.
    void setSlot(int slot, const QString &title, QWidget *value);
    //! A date in relative words.
    RelativeDate *addDateRow(const QString &title, const QDateTime &date);
    //! People who open their pages through `navigate`.
    PeopleGridRow *addPeopleRow(const QString &title, const QList<Person> &people, AvatarCache &avatars,
                                detailviews::Navigate navigate);

    //! The row titles, top to bottom.
    QStringList titles() const;
    //! The value of the row titled `title`, or null.
    QWidget *value(const QString &title) const;

private:
    //! One line of the grid; a slot's is empty until it is filled.
    struct Row
    {
        QString title;
        QWidget *label = nullptr;
        QWidget *value = nullptr;
    };

    void fill(int at, const QString &title, QWidget *value);

    QGridLayout *m_grid;
    QList<Row> m_rows;
};

//! A linked issue or pull request outside what the page holds: the whole row is a button that
//! opens it on GitHub. Its symbol is coloured by the item's state.
class ExternalItemRow final : public QPushButton
{
    Q_OBJECT
public:
    ExternalItemRow(const LinkedItem &item, const QString &symbol, QWidget *parent = nullptr);

    const LinkedItem &item() const { return m_item; }
    ThemeColor symbolColor() const { return m_color; }
    kit::Label *titleLabel() const { return m_title; }
    kit::Label *lineLabel() const { return m_line; }
    void setUrlOpener(detailviews::UrlOpener opener) { m_opener = std::move(opener); }

    QSize sizeHint() const override;

private:
    LinkedItem m_item;
    ThemeColor m_color;
    kit::Label *m_title;
    kit::Label *m_line;
    detailviews::UrlOpener m_opener;
};
