/*
 * Builds the widgets that show one issue or pull request: header, description, comments, people,
 * checks, facts and linked items. Most are filled once from the records given to them.
 * DescriptionSections instead follows the store: itemChanged() leads to rebuild(), which compares
 * the held detail or error with what is on screen and, when they differ, replaces the content. A
 * loaded detail is then made piece by piece in later event loop turns, the description first and
 * the comments after it in batches. Clicks on links go through an opener that starts as the
 * system's, and clicks on people through a navigate callback.
 */
#include "details/DetailViews.h"

#include "details/DetailLogging.h"
#include "details/DetailStore.h"
#include "details/DetailTexts.h"
#include "foundation/AsyncGuard.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"
#include "ui/Spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 14;

//! A symbol drawn in a theme colour, as a label.
QLabel *symbolLabel(const QString &symbol, ThemeColor color, QWidget *parent, int size = symbolSize)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, theme::color(color)).pixmap(size, size));
    // Clicks pass through to the widget beneath, so a symbol inside a button row does not swallow
    // the press.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QHBoxLayout *row(QWidget *parent = nullptr, int spacing = theme::spacing::standard)
{
    // With a parent the line becomes that widget's own layout, of which it can have only one.
    // Without a parent the caller must add the line to another layout, which then owns it and
    // moves its widgets under the right parent.
    auto *line = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

//! The description's and the comments' Markdown: the untrimmed body, compact, nothing folded.
MarkdownText *bodyText(const QString &body, QWidget *parent)
{
    auto *text = new MarkdownText(parent);
    text->setReflows(false);
    text->setSource(body);
    return text;
}

} // namespace

namespace detailviews {

UrlOpener systemOpener()
{
    return [](const QUrl &url) { desktop::openUrl(url); };
}

kit::LinkButton *openOnGitHubLink(QWidget *parent)
{
    auto *link = new kit::LinkButton(QStringLiteral("Open on GitHub"), parent);
    link->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square"), theme::color(ThemeColor::Link)));
    return link;
}

} // namespace detailviews

// --- ItemHeader ----------------------------------------------------------------------------------

ItemHeader::ItemHeader(const QString &title, const QString &reference, const QUrl &url, Pill *pill, QWidget *parent)
    : QWidget(parent)
    , m_title(kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, this)->wrapping()->selectable())
    , m_reference(kit::label(reference, TextStyle::Body, ThemeColor::TextSecondary, this))
    , m_pill(pill)
    , m_open(detailviews::openOnGitHubLink(this))
    , m_url(url)
    , m_opener(detailviews::systemOpener())
{
    QFont heading = m_title->font();
    heading.setWeight(QFont::DemiBold);
    m_title->setFont(heading);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
    column->setSpacing(theme::spacing::small);
    column->addWidget(m_title);
    QHBoxLayout *line = row();
    // The pill is optional. One that is given becomes a child of the header, which deletes it from
    // then on.
    if (m_pill) {
        m_pill->setParent(this);
        line->addWidget(m_pill);
    }
    line->addWidget(m_reference);
    line->addStretch(1);
    line->addWidget(m_open);
    column->addLayout(line);
    // The opener is read at the click, not when the connection is made, so one set later is the
    // one used. An empty opener makes the click do nothing.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_opener)
            m_opener(m_url);
    });
}

// --- SectionHeader -------------------------------------------------------------------------------

SectionHeader::SectionHeader(const QString &title, qint64 count, QWidget *parent)
    : QWidget(parent)
    , m_title(kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, this))
    , m_countLabel(kit::label({}, TextStyle::Headline, ThemeColor::TextSecondary, this))
{
    // Figures of one width: a count that changes does not make the heading jitter.
    kit::useMonospacedDigits(m_countLabel);
    QHBoxLayout *line = row(this);
    line->setContentsMargins(0, theme::spacing::medium, 0, theme::spacing::tiny);
    line->addWidget(m_title);
    line->addWidget(m_countLabel);
    line->addStretch(1);
    setCount(count);
}

QString SectionHeader::title() const
{
    return m_title->text();
}

void SectionHeader::setCount(qint64 count)
{
    m_count = count;
    m_countLabel->setText(QString::number(count));
}

// --- CommentView ---------------------------------------------------------------------------------

CommentView::CommentView(const Comment &comment, AvatarCache &avatars, QWidget *parent)
    : QWidget(parent)
    , m_url(comment.url)
    , m_author(kit::label(detailtexts::commentAuthor(comment), TextStyle::Callout, ThemeColor::TextPrimary, this))
    , m_body(bodyText(comment.body, this))
    , m_open(new QPushButton(this))
    , m_opener(detailviews::systemOpener())
{
    QFont medium = m_author->font();
    medium.setWeight(QFont::Medium);
    m_author->setFont(medium);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
    column->setSpacing(theme::spacing::small);
    QHBoxLayout *line = row();
    // A comment without an author gets an avatar without an address, beside the "ghost" that
    // commentAuthor() returns for it.
    line->addWidget(new Avatar(comment.author ? comment.author->avatarUrl : std::nullopt, 18, avatars, this));
    line->addWidget(m_author);
    auto *when = new RelativeDate(comment.createdAt, this);
    kit::setTextStyle(when, TextStyle::Callout, ThemeColor::TextSecondary);
    line->addWidget(when);
    line->addStretch(1);
    m_open->setFlat(true);
    m_open->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square"), theme::color(ThemeColor::TextSecondary)));
    m_open->setToolTip(QStringLiteral("Open comment on GitHub"));
    m_open->setCursor(Qt::PointingHandCursor);
    line->addWidget(m_open);
    column->addLayout(line);
    column->addWidget(m_body);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_opener)
            m_opener(m_url);
    });
}

// --- DescriptionSections -------------------------------------------------------------------------

DescriptionSections::DescriptionSections(DetailStore &store, QString id, QUrl url, AvatarCache &avatars,
                                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_id(std::move(id))
    , m_url(std::move(url))
    , m_avatars(avatars)
    , m_opener(detailviews::systemOpener())
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::spacing::small);
    // A single shot of zero length fires once the event loop has dealt with the events already
    // waiting. Input and painting thus get their turn between two pieces, and continuePieces() has
    // to start the timer again for each further piece.
    m_nextPiece.setSingleShot(true);
    m_nextPiece.setInterval(0);
    connect(&m_nextPiece, &QTimer::timeout, this, &DescriptionSections::makeNextPiece);
    connect(&m_store, &DetailStore::itemChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_id)
            rebuild();
    });
    // The store may already hold the detail or an error, and no signal would come for those, so
    // the first state is built here.
    rebuild();
}

void DescriptionSections::setUrlOpener(detailviews::UrlOpener opener)
{
    // The comment views hold copies of the opener, so those already made are updated here. Those
    // still to come get it in makeComments().
    m_opener = std::move(opener);
    for (CommentView *comment : std::as_const(m_comments))
        comment->setUrlOpener(m_opener);
}

bool DescriptionSections::isComplete() const
{
    // Loading and failed states are built in one go and so count as complete. A loaded detail with
    // 10 recent comments is complete once the description and 10 views exist; one with none, as
    // soon as the description does.
    return m_state != State::Loaded || (m_descriptionMade && m_comments.size() == m_commentsToMake.size());
}

void DescriptionSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_everShown = true;
    // Takes up the pieces that hideEvent() left unmade. When the block is complete this does
    // nothing.
    continuePieces();
}

void DescriptionSections::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden or let go of (a drawer replaced is moved off screen before it goes): nothing more.
    m_nextPiece.stop();
}

// Starts the timer for the next piece if one is due. Before the first show the pieces are made
// although the block is not visible, so it can be filled ahead of time. Once it has been shown,
// being hidden pauses the work until the next showEvent().
void DescriptionSections::continuePieces()
{
    if (isComplete())
        return;
    if (isVisible() || !m_everShown)
        m_nextPiece.start();
}

// Brings the block in line with the store. It runs on each change of the item, including those
// that only concern the loading flag, so it has to be cheap when nothing shown here has changed.
void DescriptionSections::rebuild()
{
    const ItemDetail *detail = m_store.detail(m_id);
    // An error matters only while there is no detail: after a failed refresh the older detail
    // stays on screen and the failure is not shown here.
    const std::optional<QString> error = detail ? std::nullopt : m_store.error(m_id);
    // Only what this block shows decides whether it is built again; the loading flag is not read.
    std::optional<ItemDetail> shownDetail = detail ? std::optional<ItemDetail>(*detail) : std::nullopt;
    // On the first run both the detail and the error can be empty, just like the remembered ones.
    // Without m_built that would look like no change, and the loading state would never be made.
    if (m_built && shownDetail == m_shownDetail && error == m_shownError)
        return;
    m_built = true;
    m_shownDetail = std::move(shownDetail);
    m_shownError = error;
    // Has to come before the new state is set up, since it also empties m_commentsToMake and
    // m_descriptionMade. It leaves the remembered detail and error alone.
    clear();
    // What a state shows is put together in a holder not on screen and then shown whole: each
    // widget added one by one to a shown column is shown on its own, and each such show lays out
    // the whole drawer around it again.
    m_shown = new QWidget(this);
    m_column = new QVBoxLayout(m_shown);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(theme::spacing::small);
    if (m_shownDetail) {
        // Made in the turns after, a piece each.
        m_state = State::Loaded;
        // The comments are taken from the block's own copy of the detail. The store's pointer is
        // only valid until the next itemChanged(), while the pieces are made over several turns.
        m_commentsToMake = m_shownDetail->recentComments;
    } else if (error) {
        showError(*error);
    } else {
        showLoading();
    }
    // Only now does the holder enter the visible layout, with the error or loading rows already in
    // it. For a loaded detail it is still empty and grows as the pieces arrive.
    showHolder(m_shown, *m_layout);
    continuePieces();
}

// Adds a finished holder to a column. The width is set beforehand only if the column's widget is
// visible; otherwise there is no settled width to take over, and the layout sets it later.
void DescriptionSections::showHolder(QWidget *holder, QVBoxLayout &into)
{
    // Laid out first at the width it will have, not at a new widget's own.
    if (QWidget *parent = into.parentWidget(); parent && parent->isVisible())
        holder->resize(parent->contentsRect().width(), holder->height());
    into.addWidget(holder);
}

void DescriptionSections::clear()
{
    // Later, not now: the click that led here may come from inside (Try Again). Hidden at once, so
    // the old state never shows beside the new one.
    const auto retire = [](QWidget *widget) {
        widget->hide();
        widget->deleteLater();
    };
    // The holder leaves the layout right away, although the widget itself lives on until the event
    // loop deletes it.
    if (m_shown) {
        m_layout->removeWidget(m_shown);
        retire(m_shown);
    }
    // These all point at the holder or at widgets inside it, which are deleted along with it. Left
    // set, they would dangle: setUrlOpener(), for one, walks m_comments.
    m_shown = nullptr;
    m_column = nullptr;
    m_description = nullptr;
    m_message = nullptr;
    m_tryAgain = nullptr;
    m_commentsHeader = nullptr;
    m_earlier = nullptr;
    m_comments.clear();
    m_commentsToMake.clear();
    m_descriptionMade = false;
    // A turn still waiting belonged to the old content. rebuild() starts the timer again if the
    // new state has pieces to make.
    m_nextPiece.stop();
}

void DescriptionSections::addDescriptionHeading(QVBoxLayout &into, QWidget *parent)
{
    auto *heading = new SectionHeader(QStringLiteral("Description"), 0, parent);
    // The description is one block: its heading carries no count.
    heading->countLabel()->hide();
    into.addWidget(heading);
}

// Makes one piece per timer turn: the heading, body and comments header first, then up to
// commentsPerTurn comments at a time. Each turn either starts the next one or, after the last
// piece, emits completed(). The loading and failed states never emit it.
void DescriptionSections::makeNextPiece()
{
    if (!m_column || !m_shownDetail || isComplete())
        return;
    if (!m_descriptionMade)
        makeDescription(*m_shownDetail);
    else
        makeComments(commentsPerTurn);
    if (isComplete())
        Q_EMIT completed();
    else
        continuePieces();
}

void DescriptionSections::makeDescription(const ItemDetail &detail)
{
    // Shown together, as the state's holder is.
    auto *piece = new QWidget(m_shown);
    auto *column = new QVBoxLayout(piece);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::small);
    addDescriptionHeading(*column, piece);
    if (detailtexts::isBlank(detail.body)) {
        // m_message is shared by the states: here the "No description" line, elsewhere the error
        // sentence or "Loading". Either it or m_description is set for a loaded detail, not both.
        m_message = kit::label(QStringLiteral("No description"), TextStyle::Body, ThemeColor::TextTertiary, piece);
        column->addWidget(m_message);
    } else {
        m_description = bodyText(detail.body, piece);
        m_description->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
        column->addWidget(m_description);
    }
    // The count is GitHub's total, not the number of views made below. When the two differ, the
    // link for earlier comments accounts for the rest.
    m_commentsHeader = new SectionHeader(QStringLiteral("Comments"), detail.commentCount, piece);
    column->addWidget(m_commentsHeader);
    if (const std::optional<QString> earlier = detailtexts::earlierCommentsText(detail)) {
        m_earlier = new kit::LinkButton(*earlier, piece);
        m_earlier->setFont(theme::font(TextStyle::Callout));
        connect(m_earlier, &QPushButton::clicked, this, [this] {
            if (m_opener)
                m_opener(m_url);
        });
        column->addWidget(m_earlier);
    }
    // From here on makeNextPiece() goes to the comments. Without the flag, the next turn would
    // make the description a second time.
    m_descriptionMade = true;
    showHolder(piece, *m_column);
}

// Adds the next comments in order, picking up where the views already made end. With 12 to make,
// 10 made and a count of 5, `until` is 12, so the last batch holds 2.
void DescriptionSections::makeComments(qsizetype count)
{
    const qsizetype made = m_comments.size();
    const qsizetype until = std::min(m_commentsToMake.size(), made + count);
    if (until <= made || !m_column)
        return;
    // A turn's comments are shown together, as the state's holder is.
    auto *batch = new QWidget(m_shown);
    auto *column = new QVBoxLayout(batch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::small);
    for (qsizetype i = made; i < until; ++i) {
        auto *view = new CommentView(m_commentsToMake.at(i), m_avatars, batch);
        // A new view starts with the system's opener; this hands it the one the block uses now.
        view->setUrlOpener(m_opener);
        m_comments.append(view);
        column->addWidget(view);
    }
    showHolder(batch, *m_column);
}

void DescriptionSections::showError(const QString &sentence)
{
    m_state = State::Failed;
    // The widgets here are created with the block as parent, but adding them to m_column moves
    // them under the holder. That is why clear() gets rid of them by deleting the holder alone.
    addDescriptionHeading(*m_column, this);
    QHBoxLayout *line = row();
    line->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), ThemeColor::Red, this));
    m_message = kit::label(sentence, TextStyle::Body, ThemeColor::Red, this)->wrapping()->selectable();
    line->addWidget(m_message, 1);
    m_column->addLayout(line);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    m_tryAgain->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Forced, so a held detail would not stop the request. The outcome is not awaited here: it
    // comes back through itemChanged() and rebuild(). If the fetch fails again with the same
    // sentence, the row simply stays as it is, button included.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] {
        // The store's own loading set keeps a second press from sending a second request.
        async::detach(m_store.load(m_id, std::nullopt, true), lcDetails(), QStringLiteral("loading an item's detail again"));
    });
    m_column->addWidget(m_tryAgain);
}

// The state for having neither a detail nor an error. It also shows when no fetch has been started
// yet, because rebuild() does not ask the store whether one is under way.
void DescriptionSections::showLoading()
{
    m_state = State::Loading;
    addDescriptionHeading(*m_column, this);
    QHBoxLayout *line = row();
    line->addWidget(new Spinner(10, this));
    m_message = kit::label(QStringLiteral("Loading"), TextStyle::Body, ThemeColor::TextSecondary, this);
    line->addWidget(m_message);
    line->addStretch(1);
    m_column->addLayout(line);
}

// --- PeopleGridRow -------------------------------------------------------------------------------

PeopleGridRow::PeopleGridRow(const QList<Person> &people, AvatarCache &avatars, detailviews::Navigate navigate,
                             QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *line = row(this);
    // With nobody to list, the row says "None" and the loop below adds no buttons.
    if (people.isEmpty()) {
        m_none = kit::label(QStringLiteral("None"), TextStyle::Body, ThemeColor::TextTertiary, this);
        line->addWidget(m_none);
    }
    for (const Person &person : people) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QStringLiteral("Show ") + person.login + QStringLiteral("'s work"));
        QHBoxLayout *label = row(button, theme::spacing::small);
        label->setContentsMargins(theme::spacing::tiny, 0, theme::spacing::tiny, 0);
        auto *picture = new Avatar(person.avatarUrl, 18, avatars, button);
        // The picture and the login lie on top of the button and would otherwise take the mouse
        // events meant for it.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(picture);
        auto *login = kit::label(person.login, TextStyle::Body, ThemeColor::TextPrimary, button);
        login->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(login);
        // A QPushButton works out its size from its own text and icon, and this one has neither.
        // Without a minimum taken from the inner layout, it could be too small for the picture and
        // the login.
        button->setMinimumSize(label->sizeHint());
        // The login is captured by value because the list of people is only borrowed for the
        // constructor and may be gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [navigate, login = person.login] {
            if (navigate)
                navigate(PersonSelection{login});
        });
        m_buttons.append(button);
        line->addWidget(button);
    }
    line->addStretch(1);
}

// --- ChecksLabel ---------------------------------------------------------------------------------

ChecksLabel::ChecksLabel(ItemDetail::CheckState state, QWidget *parent)
    : QWidget(parent)
{
    // Symbol and text share the colour of the look; m_color keeps it after construction.
    const detailtexts::ChecksLook look = detailtexts::checksLook(state);
    m_color = look.color;
    QHBoxLayout *line = row(this, theme::spacing::small);
    line->addWidget(symbolLabel(look.symbol, look.color, this));
    m_text = kit::label(look.text, TextStyle::Body, look.color, this);
    line->addWidget(m_text);
    line->addStretch(1);
}

// --- FactsGrid -----------------------------------------------------------------------------------

FactsGrid::FactsGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
    m_grid->setHorizontalSpacing(theme::spacing::medium);
    m_grid->setVerticalSpacing(theme::spacing::small);
    // The value column takes the spare width, so the titles stay as narrow as the longest of them.
    m_grid->setColumnStretch(1, 1);
}

void FactsGrid::addRow(const QString &title, QWidget *value)
{
    m_rows.append(Row{});
    fill(int(m_rows.size()) - 1, title, value);
}

// Reserves a line for a value that may come later or change, and returns the number that setSlot()
// takes. Rows are appended and not removed here, so the number stays valid and the row keeps its
// place among the others.
int FactsGrid::addSlot()
{
    // A grid line with nothing in it takes neither height nor spacing.
    m_rows.append(Row{});
    return int(m_rows.size()) - 1;
}

// Replaces what a slot shows; a null value leaves it empty. The slot must be a number from
// addSlot(), as the index is not checked. The old value widget is deleted, so pointers to it must
// be dropped, and passing that same widget again would put one about to be deleted back into the
// grid.
void FactsGrid::setSlot(int slot, const QString &title, QWidget *value)
{
    Row &row = m_rows[slot];
    for (QWidget *leaving : {row.label, row.value}) {
        if (!leaving)
            continue;
        m_grid->removeWidget(leaving);
        leaving->hide();
        leaving->deleteLater();
    }
    // An empty entry is what titles() and value() skip, so a cleared slot no longer counts as a
    // row.
    row = Row{};
    if (value)
        fill(slot, title, value);
}

void FactsGrid::fill(int at, const QString &title, QWidget *value)
{
    Row &row = m_rows[at];
    row.title = title;
    row.label = kit::label(title, TextStyle::Body, ThemeColor::TextSecondary, this);
    m_grid->addWidget(row.label, at, 0, Qt::AlignLeading | Qt::AlignVCenter);
    // The grid takes over the value, whichever parent it was created with.
    value->setParent(this);
    m_grid->addWidget(value, at, 1, Qt::AlignLeading | Qt::AlignVCenter);
    row.value = value;
}

RelativeDate *FactsGrid::addDateRow(const QString &title, const QDateTime &date)
{
    auto *value = new RelativeDate(date, this);
    addRow(title, value);
    return value;
}

PeopleGridRow *FactsGrid::addPeopleRow(const QString &title, const QList<Person> &people, AvatarCache &avatars,
                                       detailviews::Navigate navigate)
{
    auto *value = new PeopleGridRow(people, avatars, std::move(navigate), this);
    addRow(title, value);
    return value;
}

QStringList FactsGrid::titles() const
{
    QStringList titles;
    // Titles come in grid order, not in the order the slots were filled. Slots without a value are
    // left out.
    for (const Row &row : m_rows)
        if (row.value)
            titles.append(row.title);
    return titles;
}

QWidget *FactsGrid::value(const QString &title) const
{
    // If two rows bear the same title, the upper one is returned.
    for (const Row &row : m_rows)
        if (row.value && row.title == title)
            return row.value;
    return nullptr;
}

// --- ExternalItemRow -----------------------------------------------------------------------------

ExternalItemRow::ExternalItemRow(const LinkedItem &item, const QString &symbol, QWidget *parent)
    : QPushButton(parent)
    , m_item(item)
    , m_color(detailtexts::linkedStateColor(item.state))
    , m_title(kit::label({}, TextStyle::Body, ThemeColor::TextPrimary, this))
    , m_line(kit::label(detailtexts::linkedItemLine(item), TextStyle::Caption, ThemeColor::TextSecondary, this))
    , m_opener(detailviews::systemOpener())
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(item.url.toString());
    m_title->setName(item.title);
    QHBoxLayout *line = row(this);
    line->setContentsMargins(theme::spacing::small, theme::spacing::small, theme::spacing::small, theme::spacing::small);
    line->addWidget(symbolLabel(symbol, m_color, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    line->addLayout(texts, 1);
    line->addWidget(symbolLabel(QStringLiteral("arrow.up.right.square"), ThemeColor::TextSecondary, this));
    // The labels cover most of the button, so they let the mouse through; the symbols already do
    // from symbolLabel().
    for (kit::Label *label : {m_title, m_line})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_opener)
            m_opener(m_item.url.toUrl());
    });
}

QSize ExternalItemRow::sizeHint() const
{
    // QPushButton's own hint knows only its text and icon, not the layout placed inside it, and
    // would cut off the two lines of text. The fallback covers a call made before the constructor
    // has set the layout.
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}
