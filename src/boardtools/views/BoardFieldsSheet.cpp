/*
 * Shows a modal sheet in which a board's fields are listed, edited, reviewed and written, all of
 * it drawn from a BoardFieldsEditor that holds the draft and the stage. Controls never change the
 * sheet directly: they copy the draft, alter the copy and hand it back, or call the editor's own
 * steps. The editor's changed signal leads to refresh(), which rebuilds the sidebar, rebuilds the
 * form when the draft's shape differs, and picks the page and buttons for the stage. Widgets of
 * the form and the review are therefore short-lived, and pointers to them hold until the next
 * rebuild.
 */
#include "boardtools/views/BoardFieldsSheet.h"

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"
#include "foundation/AsyncGuard.h"
#include "foundation/CalendarDays.h"
#include "foundation/Dates.h"
#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values are the pages' indices in the stacked widget, so the constructor inserts the pages in
// this order, and pane() lists its names in the same order. A new page has to be added in all
// three places.
enum DetailPage { FormPage, PlaceholderPage, ReviewPage, WritingPage, FailedPage };
// Set on the rows of editable fields alone. A row without it is a heading or a built-in field, and
// that is how the selection handler tells them apart.
constexpr int FieldIdRole = Qt::UserRole + 1;

// A filled dot, painted on a pixmap cleared to transparent first, because a new QPixmap holds
// undefined pixels and the corners outside the ellipse would show them.
QIcon circle(const QColor &color, int size = 12)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return QIcon(pixmap);
}

//! A sidebar row of an editable field: its name, and under it, 1 point lower, what it is ("Single
//! select, 4 options") in the caption font and the secondary colour. Rows of one line (the section
//! headings, the built-in fields) are drawn as the list draws them.
class SidebarFieldDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int padding = 4;
    static constexpr int lineGap = 1;

    // The newline in the display text decides the drawing: without one the base class paints the
    // row, otherwise the part before it is the name and the rest the caption.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        const qsizetype cut = text.indexOf(u'\n');
        if (cut < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text is taken out of a copy of the option, so the style draws the background, the
        // selection and the focus but no text. Otherwise the two-line string would appear beneath
        // the name and caption painted below.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        // A selection in a list without the focus is drawn in the inactive colours: so is its text.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        // The text's inset as the list gives its one-line rows, so both kinds line up.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect inner =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, padding, -margin, -padding);
        const QFont caption = theme::font(TextStyle::Caption);
        const QFontMetrics nameMetrics(option.font);
        const QFontMetrics captionMetrics(caption);
        // The view paints its other rows with the same painter, so the font and pen set here must
        // not outlast this row.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect nameRect(inner.left(), inner.top(), inner.width(), nameMetrics.height());
        painter->drawText(nameRect, Qt::AlignLeading | Qt::AlignVCenter,
                          nameMetrics.elidedText(text.left(cut), Qt::ElideRight, inner.width()));
        painter->setFont(caption);
        painter->setPen(selected ? option.palette.color(group, QPalette::HighlightedText) : theme::color(ThemeColor::TextSecondary));
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1 before the
        // gap. A name at top 4 and 16 high has its bottom at 19, so the caption starts at 21,
        // leaving one free pixel row at 20.
        const QRect captionRect(inner.left(), nameRect.bottom() + 1 + lineGap, inner.width(), captionMetrics.height());
        painter->drawText(captionRect, Qt::AlignLeading | Qt::AlignVCenter,
                          captionMetrics.elidedText(text.mid(cut + 1), Qt::ElideRight, inner.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        if (!text.contains(u'\n'))
            return QStyledItemDelegate::sizeHint(option, index);
        // The base class's hint serves for its width alone. The height comes from the two fonts,
        // so that it matches what paint() lays out.
        const QSize single = QStyledItemDelegate::sizeHint(option, index.siblingAtColumn(0));
        return {single.width(), height(option.font)};
    }

    //! The height of a two-line row whose name is set in `font`.
    static int height(const QFont &font)
    {
        return padding + QFontMetrics(font).height() + lineGap + QFontMetrics(theme::font(TextStyle::Caption)).height() + padding;
    }
};

// Turns a colour's upper-case name into a menu title: "GREEN" becomes "Green". An empty name stays
// empty, as left() and mid() accept a position past the end.
QString capitalised(const QString &name)
{
    return name.left(1).toUpper() + name.mid(1).toLower();
}

// Whole weeks are given in weeks and other lengths in days: 14 gives "2 weeks", 10 gives "10
// days". The test for 7 comes first because 7 is also divisible by 7 and would otherwise read "1
// weeks".
QString lengthText(qint64 days)
{
    if (days == 7)
        return QStringLiteral("1 week");
    if (days % 7 == 0)
        return QString::number(days / 7) + QStringLiteral(" weeks");
    return QString::number(days) + QStringLiteral(" days");
}

// Builds a centred page of symbol, heading, text and an optional button. The text starts empty and
// its label is handed back through `description`, which must not be null, so the caller can fill
// it at once or, as with the failure message, at a later refresh.
QWidget *placeholder(const QString &symbol, const QString &title, QLabel **description, QPushButton *action, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto *icon = new QLabel(page);
    icon->setPixmap(Symbols::icon(symbol, theme::color(ThemeColor::TextSecondary)).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, page);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, page)->wrapping();
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    *description = text;
    // The layout gives the button the page as its parent, so a caller may pass one made without a
    // parent.
    if (action)
        column->addWidget(action, 0, Qt::AlignCenter);
    // With the stretch at the top, this one keeps the content in the vertical middle whatever the
    // page's height.
    column->addStretch(1);
    return page;
}

// The handle an option row is dragged by: where it is let go says where the option goes.
class Grip final : public QLabel
{
public:
    Grip(std::function<void(const QPoint &globalPoint)> dropped, QWidget *parent)
        : QLabel(parent)
        , m_dropped(std::move(dropped))
    {
        setPixmap(Symbols::icon(QStringLiteral("line.3.horizontal"), theme::color(ThemeColor::TextSecondary)).pixmap(12, 12));
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("Drag to reorder"));
    }

protected:
    // QLabel would leave the press to its parent. Accepting it makes the grip the mouse grabber,
    // so the release arrives here even when the pointer has left the grip.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The position is relative to the grip and may lie far outside it. It is passed on in
        // global coordinates, so the receiver needs to know nothing of where the grip sits. A
        // click without movement also ends here.
        if (m_dropped)
            m_dropped(mapToGlobal(event->position().toPoint()));
    }

private:
    std::function<void(const QPoint &)> m_dropped;
};

} // namespace

// The editor is kept by reference and must outlive the sheet's use of it. The widgets are made
// once here; their texts, visibility and enabled states are mostly left to the refresh() at the
// end.
BoardFieldsSheet::BoardFieldsSheet(BoardFieldsEditor &editor, std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : HeldSheet(parent)
    , m_editor(editor)
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("BoardFieldsSheet"));
    setWindowTitle(QStringLiteral("Board Fields"));
    setFixedSize(820, 620);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);

    m_fields = new QStandardItemModel(this);
    m_sidebar = new QListView(this);
    m_sidebar->setModel(m_fields);
    m_sidebar->setFixedWidth(230);
    m_sidebar->setItemDelegate(new SidebarFieldDelegate(m_sidebar));
    m_sidebar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list's selection is the editor's, by mouse or by the arrow keys. A heading or one of
    // GitHub's own fields takes none: the chosen field stays marked.
    connect(m_sidebar->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(FieldIdRole);
        if (id.isValid() && (index.flags() & Qt::ItemIsSelectable))
            m_editor.select(id.toString());
        else if (index.isValid())
            QMetaObject::invokeMethod(this, [this] { markSelectedRow(); }, Qt::QueuedConnection);
    });
    top->addWidget(m_sidebar);
    top->addWidget(kit::divider(Qt::Vertical, this));

    m_detail = new QStackedWidget(this);
    auto *formScroll = new QScrollArea(m_detail);
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setWidgetResizable(true);
    // Made without a parent because setWidget() below hands it to the scroll area. Option rows are
    // measured in this widget's coordinates when one is dropped, so scrolling does not disturb the
    // comparison.
    m_form = new QWidget;
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(20, 20, 20, 20);
    formScroll->setWidget(m_form);
    // insertWidget() appends when the index is beyond the end, so the pages get their enum values
    // as indices only if they are inserted in the enum's order.
    m_detail->insertWidget(FormPage, formScroll);
    QLabel *pick = nullptr;
    m_detail->insertWidget(PlaceholderPage, placeholder(QStringLiteral("square.grid.3x1.below.line.grid.1x2"), QStringLiteral("Pick a field"),
                                                        &pick, nullptr, m_detail));
    pick->setText(QStringLiteral("Or make a new one."));
    auto *review = new QWidget(m_detail);
    auto *reviewColumn = new QVBoxLayout(review);
    reviewColumn->setContentsMargins(20, 20, 20, 20);
    reviewColumn->setSpacing(12);
    m_reviewTitle = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, review);
    QFont titleFont = m_reviewTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    m_reviewTitle->setFont(titleFont);
    reviewColumn->addWidget(m_reviewTitle);
    m_reviewSubtitle = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, review)->wrapping();
    m_reviewSubtitle->setObjectName(QStringLiteral("reviewSubtitle"));
    reviewColumn->addWidget(m_reviewSubtitle);
    // Left empty here: refresh() fills it while a review is shown, and reviewTexts() and
    // reviewSymbols() read the rows back from it.
    m_reviewLines = new QVBoxLayout;
    reviewColumn->addLayout(m_reviewLines);
    reviewColumn->addStretch(1);
    m_detail->insertWidget(ReviewPage, review);
    auto *writing = new QWidget(m_detail);
    auto *writingColumn = new QVBoxLayout(writing);
    writingColumn->addStretch(1);
    writingColumn->addWidget(new Spinner(24, writing), 0, Qt::AlignCenter);
    writingColumn->addWidget(kit::label(QStringLiteral("Writing to GitHub"), TextStyle::Body, ThemeColor::TextSecondary, writing), 0,
                             Qt::AlignCenter);
    writingColumn->addStretch(1);
    m_detail->insertWidget(WritingPage, writing);
    auto *backToEditing = new QPushButton(QStringLiteral("Back to Editing"));
    connect(backToEditing, &QPushButton::clicked, &m_editor, &BoardFieldsEditor::backToEditing);
    m_detail->insertWidget(FailedPage, placeholder(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Couldn't write it"), &m_failure,
                                                   backToEditing, m_detail));
    top->addWidget(m_detail, 1);
    outer->addLayout(top, 1);
    outer->addWidget(kit::divider(Qt::Horizontal, this));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 16, 16, 16);
    bar->setSpacing(10);
    m_newField = new QToolButton(this);
    m_newField->setText(QStringLiteral("New Field"));
    m_newField->setIcon(Symbols::icon(QStringLiteral("plus")));
    m_newField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newField->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_newField);
    // Iteration fields are left out, as they are from the form's type list, so no draft of a new
    // field starts with that type from here.
    for (const QString &type : boardfields::creatableFieldTypes()) {
        if (type == u"ITERATION")
            continue;
        // `type` is captured by value because the action runs long after the loop's variable is
        // gone.
        menu->addAction(boardfields::fieldTypeLabel(type), this, [this, type] { m_editor.newField(type); });
    }
    m_newField->setMenu(menu);
    bar->addWidget(m_newField);
    m_openOnGitHub = new kit::LinkButton(QStringLiteral("Open on GitHub"), this);
    connect(m_openOnGitHub, &QPushButton::clicked, this, [this] {
        // The board is looked up at the click, not when the button is made, since the editor may
        // have none yet. An empty callback is skipped too.
        if (const Board *board = m_editor.board(); board && m_openUrl)
            m_openUrl(board->url);
    });
    bar->addWidget(m_openOnGitHub);
    bar->addStretch(1);
    m_problem = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this);
    bar->addWidget(m_problem);
    m_back = new QPushButton(QStringLiteral("Back"), this);
    connect(m_back, &QPushButton::clicked, &m_editor, &BoardFieldsEditor::back);
    bar->addWidget(m_back);
    m_confirm = new QPushButton(this);
    connect(m_confirm, &QPushButton::clicked, this, &BoardFieldsSheet::startWrite);
    bar->addWidget(m_confirm);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(m_done);
    m_revert = new QPushButton(QStringLiteral("Revert"), this);
    connect(m_revert, &QPushButton::clicked, &m_editor, &BoardFieldsEditor::revert);
    bar->addWidget(m_revert);
    m_review = new QPushButton(QStringLiteral("Review Changes"), this);
    // The argument says whether the review is of a deletion. The form's Delete Field button passes
    // true; both lead to the same review page and the same confirm button.
    connect(m_review, &QPushButton::clicked, this, [this] { m_editor.review(false); });
    bar->addWidget(m_review);
    outer->addLayout(bar);

    // Connected after all widgets exist, because refresh() touches nearly all of them without
    // checking for null. The direct call sets the first state, such as the confirm button's text,
    // without waiting for a signal.
    connect(&m_editor, &BoardFieldsEditor::changed, this, &BoardFieldsSheet::refresh);
    refresh();
}

// The editor is started when the sheet is shown, not when it is built, so the first refresh in the
// constructor draws the editor as it stood before start().
void BoardFieldsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editor.start();
}

// True while the stage is Writing and in no other: a failed write no longer holds the sheet.
bool BoardFieldsSheet::isHeld() const
{
    return m_editor.stage().kind == BoardFieldsEditor::Stage::Kind::Writing;
}

// The shown page's name, found by using the stack's current index in a table that follows
// DetailPage. Index 2 gives "review".
QString BoardFieldsSheet::pane() const
{
    static const char *names[] = {"form", "placeholder", "review", "writing", "failed"};
    return QString::fromLatin1(names[m_detail->currentIndex()]);
}

// Asks isHidden(), which reflects the label's own setVisible() call. isVisible() would also be
// false while the sheet itself is not on screen, and the problem would then seem to be absent.
QString BoardFieldsSheet::problemText() const
{
    return m_problem->isHidden() ? QString() : m_problem->text();
}

// Reads the texts from the layout's rows, not from the sheet's children. Rows replaced by a
// refresh are out of the layout at once but may still exist until their deferred deletion runs.
QStringList BoardFieldsSheet::reviewTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_reviewLines->count(); ++i)
        if (QWidget *row = m_reviewLines->itemAt(i)->widget())
            if (auto *label = row->findChild<QLabel *>(QStringLiteral("reviewLine")))
                texts.append(label->text());
    return texts;
}

// Gives the symbols' names, which refresh() stores as the marks' object names; a warning's row
// yields "exclamationmark.triangle.fill".
QStringList BoardFieldsSheet::reviewSymbols() const
{
    QStringList symbols;
    for (int i = 0; i < m_reviewLines->count(); ++i)
        if (QWidget *row = m_reviewLines->itemAt(i)->widget())
            if (auto *mark = row->findChild<kit::SymbolView *>())
                symbols.append(mark->objectName());
    return symbols;
}

// During a review, escape goes one step back and the sheet stays open. In the other stages the
// base class decides.
void BoardFieldsSheet::escape()
{
    if (m_editor.stage().kind == BoardFieldsEditor::Stage::Kind::Reviewing) {
        m_editor.back();
        return;
    }
    HeldSheet::escape();
}

// One text per option row, in the rows' order. An option that no issue uses gives an empty string,
// so the positions still match the rows.
QStringList BoardFieldsSheet::usageTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_usage)
        texts.append(label->text());
    return texts;
}

// Finds the gap the option was dropped in and asks the draft to move it there. `point` is in the
// form's coordinates, and `from` is the row's index when the form was built, which is checked
// because the rows may have changed since.
void BoardFieldsSheet::dropOption(qsizetype from, const QPoint &point)
{
    if (!m_editor.draft() || from < 0 || from >= m_optionRows.size())
        return;
    // Before the first row whose middle is below the drop.
    qsizetype destination = m_optionRows.size();
    for (qsizetype i = 0; i < m_optionRows.size(); ++i) {
        const QRect rect(m_optionRows.at(i)->mapTo(m_form, QPoint(0, 0)), m_optionRows.at(i)->size());
        if (point.y() < rect.center().y()) {
            destination = i;
            break;
        }
    }
    FieldDraft next = *m_editor.draft();
    next.moveOptions({from}, destination);
    // A drop that leaves the order as it was, such as a mere click on the grip, sets no draft and
    // so starts no needless refresh.
    if (next != *m_editor.draft())
        m_editor.setDraft(next);
}

// Serves both kinds of confirmation: the reviewed stage says whether the field is deleted or its
// changes are written. Nothing is awaited here; the outcome comes back through the editor's stage,
// which refresh() turns into the writing or failed page.
void BoardFieldsSheet::startWrite()
{
    const bool deleting = m_editor.stage().deleting;
    async::detach(m_editor.write(deleting), lcApp(), QStringLiteral("the board field write"));
}

// Lists the editable fields under the board's title and the rest under "Built in", each group in
// the board's order. It runs at every refresh and makes all rows anew, so the mark has to be set
// again at the end.
void BoardFieldsSheet::rebuildSidebar()
{
    m_fields->clear();
    const Board *board = m_editor.board();
    auto *editable = new QStandardItem(board ? board->title : QStringLiteral("Fields"));
    // Enabled without being selectable: the heading is not greyed out, yet the selection handler
    // refuses it.
    editable->setFlags(Qt::ItemIsEnabled);
    QFont heading = font();
    heading.setBold(true);
    editable->setFont(heading);
    m_fields->appendRow(editable);
    // Pointers into the board's own list, used before this method returns and not kept. They hold
    // the built-in fields back until their heading has been added.
    QList<const BoardField *> builtIn;
    if (board) {
        for (const BoardField &field : board->boardFields) {
            if (!boardfields::editableFieldTypes().contains(field.dataType)) {
                builtIn.append(&field);
                continue;
            }
            QString caption = boardfields::fieldTypeLabel(field.dataType);
            // An iteration field keeps its iterations in `options`, so a count of "options" would
            // mislead there. A select with four gets ", 4 options" after its type.
            if (field.dataType != u"ITERATION" && !field.options.isEmpty())
                caption += QStringLiteral(", ") + QString::number(field.options.size()) + QStringLiteral(" options");
            // The newline makes this a two-line row for SidebarFieldDelegate, which splits the
            // text at the first one.
            auto *row = new QStandardItem(field.name + u'\n' + caption);
            row->setData(field.id, FieldIdRole);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_fields->appendRow(row);
        }
    }
    auto *builtInHeading = new QStandardItem(QStringLiteral("Built in"));
    builtInHeading->setFlags(Qt::ItemIsEnabled);
    builtInHeading->setFont(heading);
    m_fields->appendRow(builtInHeading);
    for (const BoardField *field : builtIn) {
        auto *row = new QStandardItem(field->name);
        row->setFlags(Qt::ItemIsEnabled);
        row->setForeground(theme::color(ThemeColor::TextSecondary));
        m_fields->appendRow(row);
    }
    markSelectedRow();
}

// Finds the row by the field's id, since row numbers shift as the board changes. Making it current
// also runs the selection handler, which then passes the editor the id it already has.
void BoardFieldsSheet::markSelectedRow()
{
    const std::optional<QString> &selected = m_editor.selected();
    for (int i = 0; i < m_fields->rowCount(); ++i) {
        if (selected && m_fields->item(i)->data(FieldIdRole).toString() == *selected) {
            m_sidebar->setCurrentIndex(m_fields->index(i, 0));
            return;
        }
    }
    // Reached when nothing is selected or no row has the id. It also drops the current index, so
    // choosing the same row afterwards counts as a change and reaches the editor.
    m_sidebar->selectionModel()->clear();
}

// Empties the form and builds it again from the draft. It is called by refresh() when the form's
// key has changed, not at each keystroke: replacing the line edits while someone types would lose
// the focus and the cursor.
void BoardFieldsSheet::rebuildForm()
{
    while (QLayoutItem *item = m_formColumn->takeAt(0)) {
        // Deletion is deferred because a rebuild can be set off by one of these widgets, such as a
        // Remove button inside its own clicked signal. Deleting it at once would return into a
        // destroyed object. The layout item does not own the widget, so it is deleted separately.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // These point to the widgets just given up. They are cleared before the early return, so a
    // form without a draft leaves none of them behind.
    m_usage.clear();
    m_optionRows.clear();
    m_optionGrips.clear();
    m_name = nullptr;
    m_type = nullptr;
    m_addOption = nullptr;
    m_deleteField = nullptr;
    const std::optional<FieldDraft> &shown = m_editor.draft();
    if (!shown)
        return;
    // A copy, as the reference leads into the editor, whose draft the controls built below
    // replace.
    const FieldDraft draft = *shown;
    const BoardField *field = m_editor.field(draft.fieldID);
    const QHash<QString, int> counts = m_editor.usageCounts();

    auto *first = new QWidget(m_form);
    auto *form = new QFormLayout(first);
    m_name = new QLineEdit(draft.name, first);
    // textEdited is sent for typing and not for setText(), so filling the edit from code does not
    // come back as a change. The current draft is copied at that moment, not the one the form was
    // built from, which may lack later edits.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_editor.draft())
            return;
        FieldDraft next = *m_editor.draft();
        next.name = text;
        m_editor.setDraft(next);
    });
    form->addRow(QStringLiteral("Name"), m_name);
    // A field with an id exists on the board already and shows its type as plain text; the type
    // can be chosen only for a new one.
    if (draft.fieldID) {
        form->addRow(QStringLiteral("Type"), kit::label(boardfields::fieldTypeLabel(draft.dataType), TextStyle::Body, ThemeColor::TextSecondary, first));
    } else {
        m_type = new QComboBox(first);
        for (const QString &type : boardfields::creatableFieldTypes())
            if (type != u"ITERATION")
                m_type->addItem(boardfields::fieldTypeLabel(type), type);
        // Set before the signal is connected: adding the items and choosing the draft's type both
        // change the index and would otherwise be taken for a choice by the user.
        m_type->setCurrentIndex(m_type->findData(draft.dataType));
        connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (!m_editor.draft())
                return;
            FieldDraft next = *m_editor.draft();
            next.dataType = m_type->itemData(index).toString();
            // A select never starts without an option; a type change removes none.
            if (boardfields::isSelectType(next.dataType) && next.options.isEmpty())
                next.options.append(FieldDraft::newField(next.dataType).options);
            m_editor.setDraft(next);
        });
        form->addRow(QStringLiteral("Type"), m_type);
    }
    m_formColumn->addWidget(first);

    if (boardfields::isSelectType(draft.dataType)) {
        m_formColumn->addWidget(kit::label(QStringLiteral("Options"), TextStyle::Headline, ThemeColor::TextPrimary, m_form));
        for (const FieldDraft::Option &option : draft.options) {
            // The handlers find their option by this key, not by its position or its board id: the
            // order can change, and the id is optional.
            const QUuid key = option.key;
            auto *row = new QWidget(m_form);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            // The position is fixed into the grip's handler. That holds because the form's key
            // contains the option keys in order, so a move, an addition or a removal rebuilds the
            // rows with new positions.
            const qsizetype at = m_optionRows.size();
            auto *grip = new Grip([this, at](const QPoint &global) { dropOption(at, m_form->mapFromGlobal(global)); }, row);
            line->addWidget(grip);
            m_optionRows.append(row);
            m_optionGrips.append(grip);
            auto *colour = new QToolButton(row);
            // A colour name not among the known ones is passed as no colour, leaving the choice of
            // a fallback to optionColor().
            colour->setIcon(circle(boardlayout::optionColor(boardfields::optionColors().contains(option.color)
                                                                ? std::optional(option.color)
                                                                : std::nullopt)));
            colour->setToolTip(QStringLiteral("Colour"));
            colour->setAutoRaise(true);
            colour->setPopupMode(QToolButton::InstantPopup);
            // The circle alone says it opens the colours; no arrow beside it.
            colour->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
            auto *colours = new QMenu(colour);
            for (const QString &name : boardfields::optionColors()) {
                colours->addAction(Symbols::icon(name == option.color ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.fill"),
                                                 boardlayout::optionColor(name)),
                                   capitalised(name), this, [this, key, name] {
                                       FieldDraft next = *m_editor.draft();
                                       for (FieldDraft::Option &o : next.options)
                                           if (o.key == key)
                                               o.color = name;
                                       // The colour is not part of the form's key, so the draft's
                                       // new colour alone would leave the old circle and checkmark
                                       // in place. An empty key differs from that of any draft and
                                       // forces the rebuild.
                                       m_formKey.clear();
                                       m_editor.setDraft(next);
                                   });
            }
            colour->setMenu(colours);
            line->addWidget(colour);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = new QLineEdit(option.name, row);
            name->setPlaceholderText(QStringLiteral("Name"));
            // Titled for assistive technology only; the placeholders say what goes in.
            name->setAccessibleName(QStringLiteral("Option"));
            auto *description = new QLineEdit(option.description, row);
            description->setPlaceholderText(QStringLiteral("What it means (optional)"));
            description->setAccessibleName(QStringLiteral("Description"));
            description->setFont(theme::font(TextStyle::Caption));
            // Shared by both line edits, which hold it by value because this local is gone when
            // they are used. It applies the change to the option with this key in the latest
            // draft; if that option no longer exists, no text is altered.
            const auto edit = [this, key](std::function<void(FieldDraft::Option &)> change) {
                if (!m_editor.draft())
                    return;
                FieldDraft next = *m_editor.draft();
                for (FieldDraft::Option &o : next.options)
                    if (o.key == key)
                        change(o);
                m_editor.setDraft(next);
            };
            connect(name, &QLineEdit::textEdited, this, [edit](const QString &text) { edit([&](FieldDraft::Option &o) { o.name = text; }); });
            connect(description, &QLineEdit::textEdited, this,
                    [edit](const QString &text) { edit([&](FieldDraft::Option &o) { o.description = text; }); });
            texts->addWidget(name);
            texts->addWidget(description);
            line->addLayout(texts, 1);
            // Counted by the name the board gives the option: the issues hold that one.
            int count = 0;
            if (option.id && field)
                for (const BoardOption &was : field->options)
                    if (was.id == *option.id)
                        count = counts.value(was.name, 0);
            auto *usage = kit::label(count == 0 ? QString() : boardfields::issuesText(count), TextStyle::Caption, ThemeColor::TextSecondary, row);
            // Digits of one width, so that the counts of all rows line up at their right edge.
            kit::useMonospacedDigits(usage);
            usage->setObjectName(QStringLiteral("optionUsage"));
            // The width stays the same with an empty text, so the Remove buttons and line edits
            // keep their columns in rows without a count.
            usage->setFixedWidth(64);
            usage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(usage);
            m_usage.append(usage);
            auto *remove = new QToolButton(row);
            remove->setIcon(Symbols::icon(QStringLiteral("minus.circle")));
            remove->setAutoRaise(true);
            remove->setToolTip(count > 0 ? QStringLiteral("Remove this option, clearing it from ") + boardfields::issuesText(count)
                                         : QStringLiteral("Remove this option"));
            connect(remove, &QToolButton::clicked, this, [this, key] {
                FieldDraft next = *m_editor.draft();
                // Removal changes the list of option keys and with it the form's key, so the row
                // itself disappears through the rebuild and not here.
                next.options.removeIf([&](const FieldDraft::Option &o) { return o.key == key; });
                m_editor.setDraft(next);
            });
            line->addWidget(remove);
            m_formColumn->addWidget(row);
        }
        m_addOption = new QPushButton(Symbols::icon(QStringLiteral("plus")), QStringLiteral("Add Option"), m_form);
        m_addOption->setFlat(true);
        connect(m_addOption, &QPushButton::clicked, this, [this] {
            FieldDraft next = *m_editor.draft();
            // The new entry is taken from a fresh select draft, so it starts as that type's own
            // options do. The whole list is appended, after the options already there.
            next.options.append(FieldDraft::newField(QStringLiteral("SINGLE_SELECT")).options);
            m_editor.setDraft(next);
        });
        m_formColumn->addWidget(m_addOption, 0, Qt::AlignLeft);
    }

    // Iterations come from the board's field, not from the draft, and are shown as labels that
    // can't be edited. Without a board field there is nothing to list.
    if (draft.dataType == u"ITERATION" && field) {
        m_formColumn->addWidget(kit::label(QStringLiteral("Iterations"), TextStyle::Headline, ThemeColor::TextPrimary, m_form));
        auto *iterations = new QWidget(m_form);
        auto *list = new QFormLayout(iterations);
        if (field->iterationDuration)
            list->addRow(QStringLiteral("Length"), kit::label(lengthText(*field->iterationDuration), TextStyle::Body, ThemeColor::TextPrimary, iterations));
        // An iteration without a start date keeps its row with an empty value, so its name is
        // still shown.
        for (const BoardOption &iteration : field->options)
            list->addRow(iteration.name, kit::label(iteration.start ? dates::abbreviatedDate(dates::calendarDayOf(*iteration.start)) : QString(),
                                                    TextStyle::Body, ThemeColor::TextPrimary, iterations));
        m_formColumn->addWidget(iterations);
        m_formColumn->addWidget(kit::label(QStringLiteral("Change iterations on GitHub for now: GitHub doesn't keep an iteration's identity "
                                                          "when they're changed from outside, so issues could lose their sprint."),
                                           TextStyle::Caption, ThemeColor::TextSecondary, m_form)
                                    ->wrapping());
    }

    // Offered for fields that exist on the board, since a draft without an id has nothing to
    // delete there. The click opens the review; the deletion itself waits for the confirm button.
    if (draft.fieldID && draft.dataType != u"ITERATION") {
        m_deleteField = new QPushButton(QStringLiteral("Delete Field"), m_form);
        kit::setTextColor(m_deleteField, ThemeColor::Red);
        connect(m_deleteField, &QPushButton::clicked, this, [this] { m_editor.review(true); });
        m_formColumn->addWidget(m_deleteField, 0, Qt::AlignLeft);
    }
    // Pushes the content to the top. It is a layout item without a widget, which is why the
    // clearing loop above tests for one.
    m_formColumn->addStretch(1);
}

// Brings the whole sheet in line with the editor and is run after each change signal, so it has to
// give the same picture however often it is called.
void BoardFieldsSheet::refresh()
{
    rebuildSidebar();
    const BoardFieldsEditor::Stage &stage = m_editor.stage();
    using Kind = BoardFieldsEditor::Stage::Kind;
    const std::optional<FieldDraft> &draft = m_editor.draft();

    // The form follows the draft's shape (which field, its type and option keys), not its texts.
    QString key;
    if (draft) {
        // A new select draft with one option and nothing selected gives
        // "-|SINGLE_SELECT||{uuid}|board": a dash for the missing field id and an empty part for
        // the selection. Without a draft the key stays empty.
        key = draft->fieldID.value_or(QStringLiteral("-")) + u'|' + draft->dataType + u'|' + m_editor.selected().value_or(QString());
        for (const FieldDraft::Option &option : draft->options)
            key += u'|' + option.key.toString();
        // Usage counts and iterations are looked up in the board's field, so the form is built
        // again once the board is there, though the draft may be the same.
        key += m_editor.board() ? QStringLiteral("|board") : QString();
    }
    if (key != m_formKey) {
        // Stored before the rebuild, so a refresh that follows finds the key up to date and leaves
        // the form alone.
        m_formKey = key;
        rebuildForm();
    }

    switch (stage.kind) {
    case Kind::Editing: m_detail->setCurrentIndex(draft ? FormPage : PlaceholderPage); break;
    case Kind::Writing: m_detail->setCurrentIndex(WritingPage); break;
    case Kind::Failed:
        m_failure->setText(stage.message);
        m_detail->setCurrentIndex(FailedPage);
        break;
    case Kind::Reviewing: {
        m_reviewTitle->setText(m_editor.reviewTitle());
        m_reviewSubtitle->setText(m_editor.reviewSubtitle());
        // Hidden when empty, so the column doesn't keep a blank line and its spacing between title
        // and changes.
        m_reviewSubtitle->setVisible(!m_reviewSubtitle->text().isEmpty());
        // The lines are made anew at each refresh during a review, so those of the previous one
        // are taken out first.
        while (QLayoutItem *item = m_reviewLines->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        for (const FieldDraft::Change &line : m_editor.reviewLines()) {
            // A change that clears values is a warning: its triangle and text in red.
            auto *row = new QWidget(this);
            row->setObjectName(line.isWarning ? QStringLiteral("warning") : QStringLiteral("change"));
            auto *parts = new QHBoxLayout(row);
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setSpacing(6);
            const QColor tint = line.isWarning ? chart::red() : theme::color(ThemeColor::TextPrimary);
            const QString symbol = line.isWarning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("circle.fill");
            auto *mark = new kit::SymbolView(symbol, tint, line.isWarning ? 13 : 6, row);
            mark->setObjectName(symbol);
            // The triangle is 13 wide and the dot 6; one width of 14 for both lets the texts of
            // all lines begin at the same place.
            mark->setFixedWidth(14);
            parts->addWidget(mark, 0, Qt::AlignVCenter);
            auto *label = new QLabel(line.text, row);
            label->setObjectName(QStringLiteral("reviewLine"));
            label->setWordWrap(true);
            if (line.isWarning) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, tint);
                label->setPalette(palette);
            }
            parts->addWidget(label, 1);
            m_reviewLines->addWidget(row);
        }
        m_detail->setCurrentIndex(ReviewPage);
        break;
    }
    }

    m_openOnGitHub->setVisible(m_editor.board() != nullptr);
    const std::optional<QString> problem = m_editor.shownProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    const bool reviewing = stage.kind == Kind::Reviewing;
    // A failed write counts as editing: Done, Revert and Review Changes stay within reach beside
    // the page's own Back to Editing. While writing, neither flag is set and the five buttons that
    // depend on them are hidden.
    const bool editing = stage.kind == Kind::Editing || stage.kind == Kind::Failed;
    m_back->setVisible(reviewing);
    m_confirm->setVisible(reviewing);
    m_confirm->setText(stage.deleting ? QStringLiteral("Delete Field") : QStringLiteral("Write Changes"));
    // A deletion is drawn as the destructive choice it is; a write in the buttons' own colour.
    if (stage.deleting)
        kit::setTextColor(m_confirm, ThemeColor::Red);
    else
        m_confirm->setPalette(QPalette());
    m_done->setVisible(editing);
    m_revert->setVisible(editing);
    m_review->setVisible(editing);
    m_revert->setEnabled(m_editor.hasChanges());
    m_review->setEnabled(m_editor.canReview());
    // The default button is the one the Enter key presses: the confirm button during a review,
    // Review Changes while editing, and neither during a write.
    m_confirm->setDefault(reviewing);
    m_review->setDefault(editing);
}

// Opens the sheet with an editor of its own and returns at once, since open() does not wait for
// the sheet to close. The returned pointer is valid until then.
BoardFieldsSheet *openBoardFieldsEditor(ProjectStore &projects, IssueStore &issues, AuthStore &auth, const QString &org,
                                        const BoardFieldsRequest &request, std::function<void(const QUrl &)> openUrl,
                                        QWidget *parent)
{
    auto *editor = new BoardFieldsEditor(projects, issues, auth, org, request.number);
    auto *sheet = new BoardFieldsSheet(*editor, std::move(openUrl), parent);
    // The sheet needs the editor in its constructor, so the editor is made first and gets its
    // parent afterwards. From here on it is destroyed with the sheet, which deletes itself on
    // closing.
    editor->setParent(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}
