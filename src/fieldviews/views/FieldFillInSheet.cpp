/*
 * Walks the user through a list of issues to fill in board fields, one issue to a page, and hands
 * the chosen changes to a callback; nothing is written from here. A stacked widget holds two
 * pages: a set-up, where fields and issues are picked, and the walk itself. The picks live in the
 * walk object, not in the widgets: a click changes that object and then has the issue page rebuilt
 * from it. The issue's body comes from a details store, whose change signal draws the page again.
 * The sheet opens on the set-up only when the request has no fields and a board is known.
 */
#include "fieldviews/views/FieldFillInSheet.h"

#include "boards/BoardLayout.h"
#include "fieldviews/FieldViewPageRules.h"
#include "issues/IssueWindowFacts.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/OpenUrl.h"
#include "ui/Avatar.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/Pill.h"
#include "ui/RelativeDateText.h"
#include "ui/ScreenFit.h"

#include <QCheckBox>
#include <QEvent>
#include <QButtonGroup>
#include <QRadioButton>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

//! The most lines the card's title takes.
constexpr int titleLines = 3;

//! The dot of a value chip: the colour of the option named as the value in the board's field
//! (the field's name in any letter case), else the secondary colour at half opacity.
QColor dotColor(const Board &board, const QString &field, const QString &value)
{
    // Only the field's name is matched loosely; the option's name must equal the value exactly. An
    // unknown field and a value that is no option of it both fall through to the gray below.
    if (const BoardField *found = board.field(field)) {
        for (const BoardOption &option : found->options) {
            if (option.name == value)
                return boardlayout::optionColor(option.color);
        }
    }
    // The factor applies to the alpha the theme colour already has, so a colour that is
    // translucent to begin with ends up fainter than one half.
    QColor gray = theme::color(ThemeColor::TextSecondary);
    gray.setAlphaF(gray.alphaF() * 0.5);
    return gray;
}

//! Lets an option's hover show its whole name and description only while one of them is cut.
class HoverWhileCut final : public QObject
{
public:
    // The filter is the button's child and goes with it, so nobody else has to keep or delete it.
    // The description may be null, for an option without one; the name must not be.
    HoverWhileCut(QWidget *button, const kit::Label *name, const ClampedText *description)
        : QObject(button), m_name(name), m_description(description)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The name label carries a tooltip exactly while it is cut.
        if (event->type() == QEvent::ToolTip && m_name->toolTip().isEmpty() && !(m_description && m_description->isCut())) {
            // Closes a tip that may still be showing from a neighbouring option. Returning true
            // keeps the event from the button, which would otherwise show its own tooltip, set for
            // every option whether cut or not.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Neither label is owned here: both sit in the button that the filter watches.
    const kit::Label *m_name;
    const ClampedText *m_description;
};

//! One option of a field section: a dot in the option's colour, its name with its description
//! under it (up to two lines), and its number where a key picks it; on a rounded plate, tinted
//! with the accent when it is the pick (or, without one, the present value).
QPushButton *optionButton(const BoardOption &option, bool selected, std::optional<int> number, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("fillInOption"));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setFlat(true);
    button->setAccessibleName(kit::outsideName(option.name));
    // The plate is a wash of the theme colour, at a quarter for the selected option and a tenth
    // for the rest. It is written as #AARRGGBB, the form a Qt style sheet reads with the alpha
    // first.
    QColor plate = theme::color(selected ? ThemeColor::Accent : ThemeColor::TextSecondary);
    plate.setAlphaF(selected ? 0.25 : 0.1);
    button->setStyleSheet(QStringLiteral("QPushButton#fillInOption { border: none; border-radius: 8px; background: %1; }")
                              .arg(plate.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto *dot = new kit::SymbolView(QStringLiteral("circle.fill"), boardlayout::optionColor(option.color), 10, button);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A long name is cut to the button's width and a long description after its second line, each
    // with "…"; the button, which takes the pointer, shows both whole on hover.
    kit::Label *name = kit::label(QString(), TextStyle::Body);
    name->setObjectName(QStringLiteral("optionName"));
    name->setName(option.name);
    texts->addWidget(name);
    // The help text collects the whole name and, where there is one, the whole description on the
    // next line, since the labels themselves may show less.
    QString help = kit::outsideName(option.name, kit::wholeName);
    ClampedText *description = nullptr;
    if (option.description && !option.description->isEmpty()) {
        description = new ClampedText(kit::outsideName(*option.description, kit::wholeName), 2, button);
        description->setObjectName(QStringLiteral("optionDescription"));
        description->setFont(theme::font(TextStyle::Caption));
        kit::setTextColor(description, ThemeColor::TextSecondary);
        texts->addWidget(description);
        help += QStringLiteral("\n") + description->fullText();
    }
    button->setToolTip(help);
    new HoverWhileCut(button, name, description);
    // The stretch gives the texts all the spare width and so pushes the number to the right edge.
    // Adding the layout is also what makes the name label a child of the button, so it has to come
    // before the loop over the children below.
    row->addLayout(texts, 1);
    row->addSpacing(4);
    if (number) {
        QLabel *digit = kit::label(QString::number(*number), TextStyle::Caption, ThemeColor::TextSecondary);
        digit->setObjectName(QStringLiteral("optionNumber"));
        kit::useMonospacedDigits(digit);
        row->addWidget(digit, 0, Qt::AlignVCenter);
    }
    // The labels draw; the button takes every click on its area.
    for (QWidget *child : button->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button takes its size hint from its own text and icon, and this one has neither, so
    // without a minimum taken from the layout it would be too low for its labels.
    button->setMinimumHeight(row->sizeHint().height());
    // The same 180 is used in renderWalk() to work out how many columns fit; change both together.
    button->setMinimumWidth(180);
    return button;
}

//! The issue's other board values as chips that flow onto further lines as the width needs: a
//! dot in the option's colour, the field's name in the secondary colour, the value.
class ValueChips final : public QWidget
{
public:
    // The strings are drawn just as they come, so the caller cleans them first, and it also
    // settles the colour of the dot.
    struct Chip
    {
        QString field;
        QString value;
        QColor dot;
    };

    ValueChips(QList<Chip> chips, QWidget *parent)
        : QWidget(parent)
        , m_chips(std::move(chips))
    {
        // The height depends on how many lines the chips need, so the layout must ask
        // heightForWidth() rather than rely on a fixed hint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Set here because place() measures with the widget's font: sizing and painting then agree
        // on where each chip goes.
        setFont(theme::font(TextStyle::Caption));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The last chip is on the lowest line, so its lower edge is the height. QRect::bottom() is
        // the last row inside the rectangle, hence the one added. Without chips the height is 0.
        const QList<QRect> placed = place(width);
        return placed.isEmpty() ? 0 : placed.constLast().bottom() + 1;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    // With no width yet there is nothing to wrap to, so 400, the width of the size hint, stands
    // in.
    QSize minimumSizeHint() const override { return {60, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(font());
        // The places are worked out again for the real width, one rectangle for each chip in the
        // same order, which is what lets the loop use one index for both lists.
        const QList<QRect> placed = place(width());
        QColor back = theme::color(ThemeColor::TextQuaternary);
        back.setAlphaF(back.alphaF() * 0.6);
        for (qsizetype i = 0; i < m_chips.size(); ++i) {
            const QRect r = placed.at(i);
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
            painter.setBrush(m_chips.at(i).dot);
            painter.drawEllipse(QRectF(r.left() + 8, r.center().y() - 3.5, 7, 7));
            int x = r.left() + 8 + 7 + 5;
            painter.setPen(theme::color(ThemeColor::TextSecondary));
            painter.drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignVCenter, m_chips.at(i).field);
            x += fm.horizontalAdvance(m_chips.at(i).field) + 5;
            painter.setPen(theme::color(ThemeColor::TextPrimary));
            // What is left for the value up to 8 points before the chip's right edge. For a field
            // 30 wide and a value 36 wide the chip is 100 wide; from a left edge of 0 the value
            // starts at 55 and has 100 - 8 - 55 = 37, its own width and the spare point. In a chip
            // narrowed to the widget's width the room is smaller and the value ends in "…".
            const int room = r.left() + r.width() - 8 - x;
            painter.drawText(QRect(x, r.top(), room, r.height()), Qt::AlignVCenter,
                             fm.elidedText(m_chips.at(i).value, Qt::ElideRight, room));
        }
    }

private:
    //! Each chip's place, 6 points apart, a new line when the next would pass the edge.
    QList<QRect> place(int width) const
    {
        // Goes from left to right with x as the next free place. At a width of 400, three chips of
        // 150 each give x = 0 and 156 on the first line; the third would end at 312 + 150 = 462,
        // so it starts the second line at x = 0.
        const QFontMetrics fm(font());
        const int height = fm.height() + 6;
        QList<QRect> out;
        int x = 0;
        int y = 0;
        for (const Chip &chip : m_chips) {
            // A point to spare so that rounding never cuts the value.
            const int w = std::min(width, 8 + 7 + 5 + fm.horizontalAdvance(chip.field) + 5 + fm.horizontalAdvance(chip.value) + 1 + 8);
            // The test for x > 0 keeps the first chip of a line where it is, so no line is ever
            // left empty. A chip that ends exactly at the edge still fits.
            if (x > 0 && x + w > width) {
                x = 0;
                y += height + 6;
            }
            out.append(QRect(x, y, w, height));
            x += w + 6;
        }
        return out;
    }

    QList<Chip> m_chips;
};

// A field's switch in the set-up: its name, and under it how many issues miss the field in the
// secondary colour, as a form row's subtitle. The text stays the two lines, for what reads it out.
class FieldSwitch final : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        // With its text emptied, the style draws the box and its states only; the lines are drawn
        // by hand below, each in its own colour.
        option.text.clear();
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
        // The text is escaped for a button ("&&" for "&"); drawn here it is shown as written.
        const QStringList lines = text().replace(QStringLiteral("&&"), QStringLiteral("&")).split(u'\n');
        const int line = fontMetrics().height();
        // The block of lines is centred on the contents. With a centre at 20 and two lines of 16,
        // the first starts at 20 - 16 + 1 = 5 and the second at 21.
        QRect box(contents.left(), contents.center().y() - int(lines.size()) * line / 2 + 1, contents.width(), line);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The first line takes the palette's colour for the widget's present state, so a
            // disabled switch still looks disabled.
            painter.setPen(i == 0 ? palette().color(QPalette::WindowText) : theme::color(ThemeColor::TextSecondary));
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             fontMetrics().elidedText(lines[i], Qt::ElideRight, box.width()));
            box.translate(0, line);
        }
    }
};

} // namespace

// Both callbacks may be empty and are tested before use. The walk is made from the stored request
// and board, so it exists even while the set-up is showing; "Start" replaces it with one for the
// picked fields.
FieldFillInSheet::FieldFillInSheet(FieldFillInRequest request, std::optional<Board> board,
                                   std::function<void(QList<FieldChange>)> onReview, std::function<void()> onClose,
                                   QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_board(std::move(board))
    , m_onReview(std::move(onReview))
    , m_onClose(std::move(onClose))
    , m_walk(std::make_unique<fieldfillin::Walk>(m_request, m_board))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // The set-up has to enter the stack before the walk: it is page 0 and the walk page 1, and
    // stage(), showWalk() and the end of this constructor go by these numbers.
    buildSetup();

    // The walk.
    auto *walk = new QWidget(m_stack);
    auto *column = new QVBoxLayout(walk);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    setWindowTitle(QStringLiteral("Fill In"));
    m_title = kit::label({}, TextStyle::Title3);
    m_title->setObjectName(QStringLiteral("fillInHeading"));
    QFont headingFont = m_title->font();
    headingFont.setWeight(QFont::DemiBold);
    m_title->setFont(headingFont);
    // Many fields make a long title: it is cut on its one line rather than widening the sheet.
    header->addWidget(m_title, 1);
    m_counter = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_counter->setObjectName(QStringLiteral("fillInCounter"));
    kit::useMonospacedDigits(m_counter);
    header->addWidget(m_counter);
    m_progress = new QProgressBar(walk);
    m_progress->setFixedWidth(120);
    m_progress->setTextVisible(false);
    header->addWidget(m_progress);
    column->addLayout(header);
    column->addWidget(kit::divider());
    m_scroll = new QScrollArea(walk);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);
    column->addWidget(kit::divider());
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(10);
    // A button's shortcut works only while the button is visible and enabled. The arrow keys
    // therefore do nothing on the set-up page, nor past the ends of the walk, where renderWalk()
    // disables the button.
    m_previous = new QPushButton(Symbols::icon(u"chevron.left"), QStringLiteral("Previous"), walk);
    m_previous->setShortcut(QKeySequence(Qt::Key_Left));
    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_walk->previous();
        renderWalk();
    });
    footer->addWidget(m_previous);
    m_next = new QPushButton(Symbols::icon(u"chevron.right"), QStringLiteral("Next"), walk);
    m_next->setShortcut(QKeySequence(Qt::Key_Right));
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_walk->next();
        renderWalk();
    });
    footer->addWidget(m_next);
    footer->addStretch();
    m_changes = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    footer->addWidget(m_changes);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), walk);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    footer->addWidget(cancel);
    m_review = new QPushButton(QStringLiteral("Review and Write"), walk);
    m_review->setDefault(true);
    // The changes are read from the walk at the click, not kept from the last drawing. The sheet
    // doesn't close itself here; what happens next is up to the callback.
    connect(m_review, &QPushButton::clicked, this, [this] {
        const QList<FieldChange> changes = m_walk->changes();
        if (!changes.isEmpty() && m_onReview)
            m_onReview(changes);
    });
    footer->addWidget(m_review);
    column->addLayout(footer);
    m_stack->addWidget(walk);

    // Without fields the set-up comes first, when the board is known to offer them.
    if (m_request.fields.isEmpty() && m_board) {
        // Reached only with a board and no fields. With fields already given, or without a board
        // to offer any, the walk is shown straight away.
        m_stack->setCurrentIndex(0);
        // A dialog has one default button: the walk's, made last, took it from "Start".
        m_start->setDefault(true);
        screenfit::fixWindowSize(this, QSize(440, 520));
    } else
        showWalk();
}

FieldFillInSheet::~FieldFillInSheet()
{
    // Stops an issue body that is still being loaded for this sheet.
    m_loading.cancel();
}

// Gives the choices in the order of their ids, 0 for the issues missing a field and 1 for every
// issue. The list is empty while the button group doesn't exist.
QList<QRadioButton *> FieldFillInSheet::issuesChoices() const
{
    QList<QRadioButton *> out;
    for (int id : {0, 1})
        if (auto *choice = m_everyIssue ? qobject_cast<QRadioButton *>(m_everyIssue->button(id)) : nullptr)
            out.append(choice);
    return out;
}

void FieldFillInSheet::buildSetup()
{
    auto *setup = new QWidget(m_stack);
    setup->setMinimumSize(440, 520);
    auto *column = new QVBoxLayout(setup);
    column->setContentsMargins(0, 0, 0, 0);
    // A board with many fields gives more switches than the sheet's height holds: they scroll,
    // the footer stays in sight.
    auto *fields = new QWidget;
    auto *form = new QVBoxLayout(fields);
    form->setContentsMargins(16, 16, 16, 16);
    form->addWidget(kit::label(QStringLiteral("Fields, in the order picked"), TextStyle::Headline, ThemeColor::TextSecondary));
    if (m_board) {
        for (const BoardField &field : fieldviewpage::fillableFields(*m_board)) {
            // Counted over all the issues of the request, before any choice of fields or issues
            // narrows them.
            const qsizetype missing = fieldfillin::missing(m_request.issues, m_board->number, field.name).size();
            // The line break separates the two lines that FieldSwitch draws in different colours.
            // The escaping stops an "&" in a field's name from being taken as a mnemonic.
            auto *toggle = new FieldSwitch(kit::buttonText(kit::outsideName(field.name) + u'\n' + fieldfillin::missingText(missing)), fields);
            // A copy, because the field belongs to a list that is gone once the loop ends, while
            // the switch may be toggled much later.
            const QString name = field.name;
            connect(toggle, &QCheckBox::toggled, this, [this, name](bool on) {
                // The picked names are a list rather than a set since their order counts: it is
                // passed to fieldfillin::start() as it stands. m_start is made further down, but
                // this runs only on a toggle, when the button exists.
                m_picked = fieldfillin::toggled(m_picked, name, on);
                m_start->setEnabled(!m_picked.isEmpty());
            });
            form->addWidget(toggle);
            m_switches.append(toggle);
        }
    }
    // An inline choice: both answers in sight, one ticked.
    auto *issues = new QWidget(fields);
    issues->setObjectName(QStringLiteral("issuesPicker"));
    issues->setAccessibleName(QStringLiteral("Issues"));
    auto *choices = new QVBoxLayout(issues);
    choices->setContentsMargins(0, 8, 0, 0);
    choices->setSpacing(4);
    choices->addWidget(kit::label(QStringLiteral("Issues"), TextStyle::Body, ThemeColor::TextPrimary, issues));
    // The group is exclusive, so ticking one answer clears the other and checkedId() gives a
    // single answer.
    m_everyIssue = new QButtonGroup(issues);
    const std::pair<QString, bool> answers[] = {{QStringLiteral("Missing any of these"), false},
                                                {QStringLiteral("Every issue in the view"), true}};
    for (const auto &[title, every] : answers) {
        auto *choice = new QRadioButton(title, issues);
        choice->setChecked(!every);
        // The ids carry the meaning of the answers: "Start" reads 1 as every issue, and
        // issuesChoices() looks the buttons up by 0 and 1.
        m_everyIssue->addButton(choice, every ? 1 : 0);
        choices->addWidget(choice);
    }
    form->addWidget(issues);
    form->addStretch();
    column->addWidget(screenfit::scrollingBody(fields, setup), 1);
    column->addWidget(kit::divider());
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), setup);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    footer->addWidget(cancel);
    m_start = new QPushButton(QStringLiteral("Start"), setup);
    m_start->setDefault(true);
    // No field is picked yet. On a sheet without a board there are no switches to pick one with,
    // so the button stays disabled.
    m_start->setEnabled(false);
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (m_picked.isEmpty() || !m_board)
            return;
        // The new request is made from the issues of the old one and then takes its place. The
        // walk must be made after it, from the new request, and the page shown last, since
        // showWalk() draws from both.
        m_request = fieldfillin::start(m_picked, m_everyIssue->checkedId() == 1, m_request.issues, m_board->number);
        m_walk = std::make_unique<fieldfillin::Walk>(m_request, m_board);
        showWalk();
    });
    footer->addWidget(m_start);
    column->addLayout(footer);
    m_stack->addWidget(setup);
}

// Read from the stack's current page, so there is no separate flag to keep in step with it.
QString FieldFillInSheet::stage() const
{
    return m_stack->currentIndex() == 0 ? QStringLiteral("setup") : QStringLiteral("walk");
}

void FieldFillInSheet::showWalk()
{
    m_stack->setCurrentIndex(1);
    // Takes the default back from "Start", so that Return goes to the review button on this page.
    m_review->setDefault(true);
    // On a short screen the sheet takes the screen's height; the issue card scrolls inside.
    screenfit::fixWindowSize(this, QSize(720, m_request.fields.size() < 2 ? 620 : 720));
    // Comes after the page switch because setCardSources() and setAuthorName() redraw only in the
    // walk stage: whatever they set during the set-up first shows here.
    renderWalk();
}

void FieldFillInSheet::renderWalk()
{
    const fieldfillin::Walk &walk = *m_walk;
    // The walk's index runs from 0 to n, where n is the closing page after the last issue. With
    // three issues, index 0 disables "Previous", index 2 still allows "Next", and index 3 disables
    // it and fills the progress bar.
    const int n = int(walk.request().issues.size());
    m_title->setName(walk.title());
    m_counter->setText(walk.counter());
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty list of issues gets
    // a range of 0 to 1.
    m_progress->setRange(0, std::max(n, 1));
    m_progress->setValue(std::min(walk.index(), n));
    m_previous->setEnabled(walk.index() > 0);
    m_next->setEnabled(walk.index() < n);
    const QList<FieldChange> changes = walk.changes();
    m_changes->setText(walk.changesText());
    m_changes->setVisible(!changes.isEmpty());
    m_review->setEnabled(!changes.isEmpty());

    // These refer to widgets of the page about to be replaced. They are emptied first and filled
    // again only by what the new page has, so a lookup can't return a button that is gone.
    m_options.clear();
    m_hints.clear();
    m_skip = nullptr;
    m_finished = nullptr;
    // The shown issue's page is built anew for every step: a handful of sections and options.
    std::optional<QString> toLoad;
    // Made without a parent; the scroll area takes ownership when the finished page is set on it.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    const IssueRecord *issue = walk.current();
    // No current issue means the walk is past its last one, or had none. The text then depends on
    // whether any change was chosen, as the review button does.
    if (!issue) {
        column->setSpacing(10);
        column->addStretch();
        column->addWidget(new kit::SymbolView(QStringLiteral("checkmark.circle"), theme::color(ThemeColor::TextSecondary), 40),
                          0, Qt::AlignHCenter);
        column->addWidget(kit::label(QStringLiteral("That's the lot."), TextStyle::Title3), 0, Qt::AlignHCenter);
        m_finished = kit::label(changes.isEmpty() ? QStringLiteral("Nothing chosen. Use Previous to pick up any you passed.")
                                                  : QStringLiteral("Review and Write shows the changes before anything is "
                                                                   "written to GitHub."),
                                TextStyle::Body, ThemeColor::TextSecondary);
        column->addWidget(m_finished, 0, Qt::AlignHCenter);
        column->addStretch();
    } else {
        // The card: the title over the summary line, 8 apart.
        auto *card = new QVBoxLayout;
        card->setSpacing(8);
        // The title wraps over the sheet's width, up to three lines, the last cut with "…" and the
        // whole on hover: cut at a number of characters it stopped short with room to spare.
        auto *title = new ClampedText(kit::outsideName(issue->title, kit::wholeName), titleLines, page);
        kit::setTextStyle(title, TextStyle::Title3, ThemeColor::TextPrimary);
        title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
        title->setObjectName(QStringLiteral("fillInTitle"));
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->addWidget(title);
        QStringList summary = fieldfillin::summary(*issue, issue->author ? m_authorName(*issue->author) : QString());
        for (QString &part : summary)
            part = kit::outsideName(part);
        // The same facts as the line of widgets built below, kept as plain text.
        m_summary = summary.join(u' ');
        // The summary line: the state pill, who opened it and when, the link, the type pill.
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        m_state = issue->isOpen() ? QStringLiteral("Open") : QStringLiteral("Closed");
        line->addWidget(new Pill(m_state, theme::color(issue->isOpen() ? ThemeColor::Green : ThemeColor::Purple), page));
        const auto secondaryText = [](const QString &words) {
            return kit::label(words, TextStyle::Callout, ThemeColor::TextSecondary);
        };
        if (issue->author) {
            // Without an avatar source the line simply has no picture. With one but no way to get
            // an address, the avatar is made with an empty address.
            if (m_sources.avatars) {
                const std::optional<QUrl> url = m_sources.avatarUrl ? m_sources.avatarUrl(*issue->author) : std::nullopt;
                auto *face = new Avatar(url, 18, *m_sources.avatars, page);
                face->setToolTip(kit::outsideName(*issue->author));
                line->addWidget(face);
            }
            QLabel *who = secondaryText(kit::outsideName(m_authorName(*issue->author)));
            who->setToolTip(kit::outsideName(*issue->author));
            line->addWidget(who);
        }
        // Lower case after the author's name; with no author this word opens the line and takes a
        // capital.
        line->addWidget(secondaryText(issue->author ? QStringLiteral("opened") : QStringLiteral("Opened")));
        line->addWidget(secondaryText(issuewindow::abbreviatedDate(issue->createdAt, QTimeZone::systemTimeZone(), QLocale())));
        line->addWidget(secondaryText(u'(' + relative::dateText(issue->createdAt, relative::now(), QTimeZone::systemTimeZone()) + u')'));
        line->addWidget(secondaryText(QStringLiteral("\u00B7")));
        auto *link = new kit::LinkButton(kit::outsideName(issue->repo) + u'#' + QString::number(issue->number), page);
        link->setObjectName(QStringLiteral("fillInLink"));
        link->setFont(theme::font(TextStyle::Callout));
        link->setToolTip(QStringLiteral("Open on GitHub"));
        // Copied for the click, so the handler doesn't depend on the issue record still being
        // there.
        const QUrl url = issue->url.toUrl();
        connect(link, &QPushButton::clicked, this, [url] { desktop::openUrl(url); });
        line->addWidget(link);
        if (issue->issueType)
            line->addWidget(new Pill(kit::outsideName(*issue->issueType), theme::color(ThemeColor::TextSecondary), page));
        line->addStretch();
        card->addLayout(line);
        column->addLayout(card);
        m_otherValues.clear();
        if (m_board) {
            QList<ValueChips::Chip> chips;
            for (const auto &[field, value] : fieldfillin::otherValues(*issue, *m_board, walk.request().fields)) {
                m_otherValues.append(kit::outsideName(field) + QStringLiteral(": ") + kit::outsideName(value));
                // The chip shows the cleaned names, but the colour is looked up with the raw ones,
                // since the value has to equal the board's option name.
                chips.append({kit::outsideName(field), kit::outsideName(value), dotColor(*m_board, field, value)});
            }
            if (!chips.isEmpty())
                column->addWidget(new ValueChips(std::move(chips), page));
        }
        const bool several = walk.request().fields.size() >= 2;
        // The field that the number keys act on now, if any is left. An empty result equals no
        // field's name, so then no section is active.
        const std::optional<QString> active = walk.nextField(*issue);
        for (const QString &field : walk.request().fields) {
            const bool isActive = active == field;
            const QList<BoardOption> options = walk.options(field);
            const std::optional<QString> value = walk.currentValue(*issue, field);
            const std::optional<QString> pick = walk.pick(*issue, field);
            auto *section = new QFrame(page);
            auto *sectionColumn = new QVBoxLayout(section);
            sectionColumn->setSpacing(8);
            if (several) {
                sectionColumn->setContentsMargins(10, 10, 10, 10);
                // The active field's outline in the accent, the others' in the separator colour.
                QColor edge = theme::color(isActive ? ThemeColor::Accent : ThemeColor::Separator);
                if (isActive)
                    edge.setAlphaF(0.6);
                section->setObjectName(QStringLiteral("fillInSection"));
                section->setStyleSheet(QStringLiteral("QFrame#fillInSection { border: 1px solid %1; border-radius: 10px; }")
                                           .arg(edge.name(QColor::HexArgb)));
                auto *head = new QHBoxLayout;
                head->setSpacing(8);
                head->addWidget(kit::label(kit::outsideName(field), TextStyle::Headline));
                // The present value is named only until something is picked; from then on the pick
                // is what counts.
                if (value && !pick)
                    head->addWidget(kit::label(QStringLiteral("is ") + kit::outsideName(*value), TextStyle::Body,
                                               ThemeColor::TextSecondary));
                head->addStretch();
                if (isActive) {
                    // Only nine options can have a digit: four options read "1 to 4", twelve read
                    // "1 to 9".
                    const QString hint = QStringLiteral("1 to ") + QString::number(std::min<qsizetype>(options.size(), 9))
                                         + QStringLiteral(", or 0 to skip");
                    m_hints.insert(field, hint);
                    head->addWidget(kit::label(hint, TextStyle::Caption, ThemeColor::TextSecondary));
                }
                sectionColumn->addLayout(head);
            } else {
                sectionColumn->setContentsMargins(0, 0, 0, 0);
            }
            // A lone field keeps its number keys even after it has been answered. Among several
            // only the active one has them: the same digit on two buttons would be ambiguous to
            // Qt, and neither would be clicked.
            const bool live = isActive || !several;
            QList<QPushButton *> buttons;
            // Columns at least 180 wide, 8 apart, as many as the walk's width holds.
            const int width = 720 - 2 * 16 - (several ? 2 * 10 : 0);
            // One gap is added to the width because n columns have only n - 1 gaps. A single field
            // has 688, and 696 / 188 gives 3 columns; several fields lose 20 to the frame's
            // margins, and 676 / 188 still gives 3.
            const int columns = std::max(1, (width + 8) / (180 + 8));
            auto *grid = new QGridLayout;
            grid->setSpacing(8);
            for (int c = 0; c < columns; ++c)
                grid->setColumnStretch(c, 1);
            for (qsizetype p = 0; p < options.size(); ++p) {
                const BoardOption &option = options.at(p);
                const bool selected = pick ? *pick == option.name : value == option.name;
                // The digit shown and the key are the same number, counted from 1; the digit keys'
                // codes follow one another, so Key_0 plus 3 is the 3 key. Options after the ninth
                // are reached by pointer or focus only.
                const std::optional<int> number = live && p < 9 ? std::optional<int>(int(p) + 1) : std::nullopt;
                QPushButton *button = optionButton(option, selected, number, section);
                if (number)
                    button->setShortcut(QKeySequence(Qt::Key_0 + *number));
                const QString name = option.name;
                // The handler keeps its own copy of the issue, so the choice goes to the issue
                // this page was drawn for.
                const IssueRecord shown = *issue;
                // Drawing the walk again replaces the page, and this button with it, so
                // renderWalk() has to stay the last call in the handler.
                connect(button, &QPushButton::clicked, this, [this, name, field, shown] {
                    m_walk->choose(name, field, shown);
                    renderWalk();
                });
                // Fills the grid row by row: with three columns, option 4 (counted from 0) goes to
                // row 1, column 1.
                grid->addWidget(button, int(p) / columns, int(p) % columns);
                buttons.append(button);
            }
            sectionColumn->addLayout(grid);
            m_options.insert(field, buttons);
            if (options.isEmpty())
                sectionColumn->addWidget(kit::label(QStringLiteral("The board's options for ") + kit::outsideName(field)
                                                        + QStringLiteral(" haven't loaded."),
                                                    TextStyle::Body, ThemeColor::TextSecondary));
            if (isActive && several) {
                // This button exists for its key alone. It is shrunk to nothing rather than
                // hidden, because a hidden button's shortcut doesn't work. Only the active section
                // makes one, so the 0 key has a single owner.
                m_skip = new QPushButton(QStringLiteral("Skip"), section);
                m_skip->setFixedSize(0, 0);
                m_skip->setShortcut(QKeySequence(Qt::Key_0));
                const IssueRecord shown = *issue;
                connect(m_skip, &QPushButton::clicked, this, [this, field, shown] {
                    m_walk->skip(field, shown);
                    renderWalk();
                });
                sectionColumn->addWidget(m_skip);
            }
            column->addWidget(section);
        }
        // The body last, from the details' cache; asking for it is the store's to decide.
        m_body = nullptr;
        if (m_sources.details) {
            // Looks only at what the store already holds; a missing detail or an empty body leaves
            // the section out until the store reports a change.
            const ItemDetail *detail = m_sources.details->detail(issue->id);
            if (detail && !detail->body.isEmpty()) {
                column->addWidget(kit::divider());
                m_body = new MarkdownText(page);
                m_body->setReflows(false);
                m_body->setFont(theme::font(TextStyle::Callout));
                m_body->setSource(fieldfillin::bodyExcerpt(detail->body));
                column->addWidget(m_body);
            }
            // Redrawing the same issue, after a pick for instance, must not ask again. Only the
            // last issue asked for is remembered, so coming back to an earlier one asks the store
            // once more.
            if (m_loadedFor != issue->id)
                toLoad = issue->id;
        }
        column->addStretch();
    }
    // Setting the new page deletes the one before it, with its buttons and labels.
    m_scroll->setWidget(page);
    m_page = page;
    // Return is "Review and Write"'s alone: no other button of the walk takes it while it has
    // the focus.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button != m_review && button != m_start)
            button->setAutoDefault(false);
    // Asked once the page is in place: a detail the store has at hand comes back at once and
    // draws the page again.
    if (toLoad) {
        // Noted before the load starts, because the store may answer at once and call back into
        // renderWalk(); that inner call would otherwise see an issue not yet asked for and load it
        // again, without end.
        m_loadedFor = *toLoad;
        // A load for the issue left behind is cancelled first, and the next one gets a token of
        // its own, since the old one stays cancelled.
        m_loading.cancel();
        m_loading = CancellationToken();
        auto loading = m_sources.details->load(*toLoad, std::nullopt, false, m_loading);
        async::detach(std::move(loading), lcApp(), QStringLiteral("the fill-in's issue body"));
    }
}

void FieldFillInSheet::setCardSources(CardSources sources)
{
    // Cuts the ties to the former store, so its changes no longer redraw this sheet and setting
    // the same store twice doesn't connect it twice.
    if (m_sources.details)
        disconnect(m_sources.details, nullptr, this, nullptr);
    m_sources = std::move(sources);
    if (m_sources.details)
        connect(m_sources.details, &DetailStore::itemChanged, this, [this](const QString &id) {
            // The store reports changes for any item; only the issue on show is worth building the
            // page again for. On the set-up and on the closing page there is none.
            const IssueRecord *issue = stage() == u"walk" && m_walk ? m_walk->current() : nullptr;
            if (issue && issue->id == id)
                renderWalk();
        });
    // A walk already on show is drawn again to take in the new sources. During the set-up nothing
    // is needed, as the walk is drawn when it opens.
    if (stage() == u"walk")
        renderWalk();
}

void FieldFillInSheet::setAuthorName(std::function<QString(const QString &)> name)
{
    m_authorName = std::move(name);
    if (stage() == u"walk")
        renderWalk();
}

QString FieldFillInSheet::titleText() const
{
    // Prefers the name given to the label over its text, which may be cut to the width.
    return m_title->name().value_or(m_title->text());
}

QString FieldFillInSheet::counterText() const
{
    return m_counter->text();
}

QString FieldFillInSheet::changesText() const
{
    // Asks whether the label was hidden on purpose, not whether it is on screen, so the answer is
    // right before the sheet itself is shown.
    return m_changes->isHidden() ? QString() : m_changes->text();
}

QList<QPushButton *> FieldFillInSheet::optionButtons(const QString &field) const
{
    // A field that isn't on the current page gives an empty list, as does the closing page.
    return m_options.value(field);
}

QString FieldFillInSheet::sectionHint(const QString &field) const
{
    // Empty except for the active section of a walk with several fields, the only one that shows a
    // hint.
    return m_hints.value(field);
}

QString FieldFillInSheet::finishedText() const
{
    // The label exists on the closing page only; while an issue is shown this is empty.
    return m_finished ? m_finished->text() : QString();
}

// Both "Cancel" buttons come here, and so does Escape through QDialog. With a close callback set,
// the dialog doesn't close itself: the callback has to see to that.
void FieldFillInSheet::reject()
{
    if (m_onClose)
        m_onClose();
    else
        QDialog::reject();
}
