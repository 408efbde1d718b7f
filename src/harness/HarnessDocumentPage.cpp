/*
 * Shows one harness document as a page and keeps that page in step with the store. The page lays
 * out its body in folding sections beside a panel of facts, linked issues and documents, and moves
 * the panel under the text when it is narrow. Its host hands it callbacks after construction; a
 * button without its callback stays hidden, and a setter that brings new data rebuilds the part it
 * feeds. The host widget looks the document up again at each change of index or settings, and
 * replaces the page, or a "Not in the harness" panel, only when the document differs.
 */
#include "harness/HarnessViews.h"
#include "foundation/CalendarDays.h"

#include "harness/HarnessLogging.h"
#include "harness/HarnessReferences.h"
#include "harness/HarnessReferenceCache.h"
#include "harness/HarnessSections.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "harness/HarnessRows.h"
#include "platform/Symbols.h"
#include "ui/Avatar.h"
#include "ui/CodeFont.h"
#include "ui/DisclosureRow.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/Pill.h"
#include "ui/MarkdownText.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QProgressBar>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

class HarnessStore;
class OrgConfigStore;
class Preferences;

namespace {

//! The user-wide reading size of every document page.
const QString readingSizeKey = QStringLiteral("harnessReadingSize");


} // namespace

// Builds the whole page once for a fixed document; later changes refill the facts and the
// reference boxes or rearrange the columns. The order matters near the end: the reading size needs
// the sections and the summary, setWidth() needs both columns, and refreshReferences() needs its
// headings and boxes.
HarnessDocumentPage::HarnessDocumentPage(const HarnessIndex &index, const HarnessDocument &document,
                                         const QUrl &webRoot, std::function<void(const QString &, qint64)> openIssue,
                                         QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_document(document)
    , m_openIssue(std::move(openIssue))
    , m_webRoot(webRoot)
{
    setObjectName(QStringLiteral("detailPage"));
    setProperty("selectionTitle", document.title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScrollArea(this);
    scroll->setWidgetResizable(true);
    kit::flatScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    m_heading = new QBoxLayout(QBoxLayout::LeftToRight);
    m_title = kit::label(document.title, TextStyle::Title2, ThemeColor::TextPrimary, content)->wrapping()->selectable();
    m_title->setObjectName(QStringLiteral("harnessDocumentTitle"));
    m_title->setFont(theme::font(TextStyle::Title2, QFont::DemiBold));
    m_heading->addWidget(m_title, 1);
    m_headingButtons = new QWidget(content);
    m_headingButtons->setObjectName(QStringLiteral("harnessDocumentActions"));
    auto *heading = new QHBoxLayout(m_headingButtons);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addStretch(1);
    // For kinds that don't link to issues m_draftIssues stays null, so its users test it first.
    if (harnesstable::isLinkable(document.kind)) {
        m_draftIssues = new QPushButton(QStringLiteral("Draft Issues"), m_headingButtons);
        m_draftIssues->setToolTip(QStringLiteral("Claude breaks it into issues for you to edit, then makes them on GitHub"));
        m_draftIssues->hide();
        connect(m_draftIssues, &QPushButton::clicked, this, [this] {
            if (m_draft)
                m_draft();
        });
        heading->addWidget(m_draftIssues, 0, Qt::AlignTop);
    }
    m_planButton = new QPushButton(QStringLiteral("Plan with Claude"), m_headingButtons);
    m_planButton->setObjectName(QStringLiteral("planWithClaude"));
    m_planButton->setToolTip(QStringLiteral("Start a planning session in the harness from this document"));
    m_planButton->hide();
    connect(m_planButton, &QPushButton::clicked, this, [this] {
        if (m_plan)
            m_plan();
    });
    heading->addWidget(m_planButton, 0, Qt::AlignTop);
    m_openAsPage = new QPushButton(QStringLiteral("Open as Page"), m_headingButtons);
    m_openAsPage->hide();
    connect(m_openAsPage, &QPushButton::clicked, this, [this] {
        // Copied first: closing takes the page down with its host.
        const std::function<void()> close = m_close, open = m_openPage;
        // Does nothing unless both callbacks are there: opening without closing would leave the
        // page in two places, and closing without opening would lose it.
        if (close && open) {
            close();
            open();
        }
    });
    heading->addWidget(m_openAsPage, 0, Qt::AlignTop);
    m_openInWindow = new QPushButton(QStringLiteral("Open in Window"), m_headingButtons);
    m_openInWindow->hide();
    connect(m_openInWindow, &QPushButton::clicked, this, [this] {
        // Both callbacks are copied before either runs, because close() may delete this page and
        // its members with it. Unlike "Open as Page", this works without a close callback: the
        // page then stays where it is and the window opens as well.
        const std::function<void()> close = m_close, open = m_openWindow;
        if (close)
            close();
        if (open)
            open();
    });
    heading->addWidget(m_openInWindow, 0, Qt::AlignTop);
    m_done = new QPushButton(QStringLiteral("Done"), m_headingButtons);
    m_done->setToolTip(QStringLiteral("Close (Esc)"));
    m_done->hide();
    connect(m_done, &QPushButton::clicked, this, [this] {
        // The copy keeps the function alive while it runs, even if it deletes the page that stored
        // it.
        if (const std::function<void()> close = m_close)
            close();
    });
    heading->addWidget(m_done, 0, Qt::AlignTop);
    m_heading->addWidget(m_headingButtons, 0, Qt::AlignTop);
    column->addLayout(m_heading);
    column->addWidget(kit::divider(Qt::Horizontal, content));

    // The reading column, and beside it (or, when narrow, below it) the facts and links.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(0);
    column->addLayout(m_columns, 1);
    m_readingColumn = new QWidget(content);
    m_readingColumn->setObjectName(QStringLiteral("harnessReadingColumn"));
    auto *reading = new QVBoxLayout(m_readingColumn);
    reading->setContentsMargins(0, 12, 0, 0);
    m_readingColumn->setMinimumWidth(readingMinimumWidth);
    m_columnDivider = kit::divider(Qt::Vertical, content);
    m_sideColumn = new QWidget(content);
    m_sideColumn->setObjectName(QStringLiteral("harnessSideColumn"));
    auto *side = new QVBoxLayout(m_sideColumn);
    side->setContentsMargins(0, 12, 0, 0);
    m_columns->addWidget(m_readingColumn, 1);
    m_columns->addWidget(m_columnDivider);
    m_columns->addWidget(m_sideColumn);

    // The facts, a labelled row each.
    m_facts = new QWidget(content);
    m_facts->setObjectName(QStringLiteral("harnessFacts"));
    auto *facts = new QGridLayout(m_facts);
    facts->setContentsMargins(0, 0, 0, 8);
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(8);
    facts->setColumnStretch(1, 1);
    side->addWidget(m_facts);
    // Run here without members or avatars, which arrive through setMembers() and setAvatars();
    // both rebuild the facts.
    refreshFacts();

    // The reading size, shared by every document page: two icons side by side.
    m_toolbar = new QWidget(content);
    m_toolbar->setObjectName(QStringLiteral("harnessToolbar"));
    auto *toolbar = new QHBoxLayout(m_toolbar);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(8);
    reading->addWidget(m_toolbar);
    const auto sizeButton = [content](const QString &title, const QString &symbol, const QString &help) {
        auto *button = new QToolButton(content);
        button->setAccessibleName(title);
        button->setIcon(Symbols::icon(symbol, theme::color(ThemeColor::TextPrimary)));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setToolTip(help);
        button->setAutoRaise(true);
        return button;
    };
    m_smaller = sizeButton(QStringLiteral("Smaller"), QStringLiteral("textformat.size.smaller"), QStringLiteral("Make the text smaller"));
    m_bigger = sizeButton(QStringLiteral("Bigger"), QStringLiteral("textformat.size.larger"), QStringLiteral("Make the text bigger"));
    // The step is one and is held at the limit, so a size less than one above the smallest lands
    // on the smallest exactly. The other button does the same at the top.
    connect(m_smaller, &QToolButton::clicked, this, [this] { setReadingSize(std::max(m_size - 1, smallestReadingSize)); });
    connect(m_bigger, &QToolButton::clicked, this, [this] { setReadingSize(std::min(m_size + 1, biggestReadingSize)); });

    // Without a summary m_summary stays null, which showReadingSize() checks for.
    if (document.summary) {
        reading->addWidget(kit::label(QStringLiteral("Summary"), TextStyle::Headline, ThemeColor::TextPrimary, content));
        m_summary = kit::label(*document.summary, TextStyle::Body, ThemeColor::TextPrimary, content)->wrapping()->selectable();
        m_summary->setObjectName(QStringLiteral("harnessSummary"));
        reading->addWidget(m_summary);
    }

    // The body in sections, each folding under its heading.
    const QList<HarnessDocumentSection> sections = harnesssections::split(document.linkedBody(index.primaryRepository()));
    // The Contents button shares the toolbar's row and is added before the stretch, so it sits at
    // the left and the two size buttons at the right.
    QHBoxLayout *contentsRow = toolbar;
    for (const HarnessDocumentSection &section : sections) {
        // Text without a heading of its own gets a heading here, so that it can be folded like the
        // rest.
        const QString title = section.title.value_or(QStringLiteral("Overview"));
        auto *label = kit::label(title, TextStyle::Body, ThemeColor::TextPrimary);
        const QFontMetricsF chevronMetrics(theme::font(TextStyle::Caption, QFont::DemiBold));
        // The chevron is as high as a line of the bold caption font, in whole pixels: a height of
        // 15.4 gives 15, and the first number handed to the row is then 21.
        const int chevronSize = int(std::lround(chevronMetrics.height()));
        auto *header = new DisclosureRow(label, chevronSize + 6, chevronSize, theme::color(ThemeColor::TextTertiary),
            int(std::lround(QFontMetricsF(label->font()).lineSpacing())), content);
        header->setAccessibleName(title);
        header->setCursor(Qt::PointingHandCursor);
        header->setOpen(true);
        header->setToolTip(QStringLiteral("Fold this section"));
        reading->addWidget(header);
        auto *text = new MarkdownText(section.body, content);
        text->setReflows(true);
        text->setContentsMargins(0, 4, 0, 4);
        text->setLinkOpener([this](const QUrl &url) { openLink(url); });
        reading->addWidget(text);
        // The section's id is used as its position in m_sections, which is filled in the order of
        // the split. The ids therefore have to run 0, 1, 2 and so on, or a heading would fold
        // another section's text.
        const int id = section.id;
        connect(header, &QToolButton::clicked, this, [this, id] { setFolded(id, !isFolded(id)); });
        m_sections.append({header, text});
    }
    qsizetype titled = std::count_if(sections.cbegin(), sections.cend(), [](const HarnessDocumentSection &s) { return s.title.has_value(); });
    // A menu is worth having from two headings on. A document with an untitled opening and one
    // heading counts one, and gets no Contents button.
    if (titled >= 2) {
        m_contents = new QToolButton(content);
        m_contents->setText(QStringLiteral("Contents"));
        m_contents->setIcon(Symbols::icon(u"list.bullet.indent"));
        m_contents->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_contents->setToolTip(QStringLiteral("Go to a section"));
        m_contents->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(m_contents);
        for (const HarnessDocumentSection &section : sections) {
            if (!section.title)
                continue;
            const int id = section.id;
            menu->addAction(kit::buttonText(*section.title), this, [this, id, scroll] {
                // Opened before the jump, so that the reader arrives at text and not at a closed
                // heading.
                setFolded(id, false);
                // The chosen heading goes to the top of the reading column, not merely into view.
                QWidget *header = m_sections[id].header;
                // Mapping to the scrolled widget gives the heading's place in the content,
                // whatever the present scroll position, and that is the unit the scroll bar uses.
                // Near the end of a document the bar stops at its maximum, so the heading may stay
                // lower than the top.
                scroll->verticalScrollBar()->setValue(header->mapTo(scroll->widget(), QPoint(0, 0)).y());
            });
        }
        menu->addSeparator();
        // The untitled section is left open, as the menu doesn't list it. "Open All Sections"
        // below makes no such difference and goes through the positions instead of the ids.
        menu->addAction(QStringLiteral("Fold All Sections"), this, [this, sections] {
            for (const HarnessDocumentSection &section : sections) {
                if (section.title)
                    setFolded(section.id, true);
            }
        });
        menu->addAction(QStringLiteral("Open All Sections"), this, [this] {
            for (qsizetype i = 0; i < m_sections.size(); ++i)
                setFolded(int(i), false);
        });
        m_contents->setMenu(menu);
        contentsRow->addWidget(m_contents);
    }
    contentsRow->addStretch(1);
    toolbar->addWidget(m_smaller);
    toolbar->addWidget(m_bigger);
    setReadingSize(m_size);

    // The issues it is about, and the issues it mentions.
    m_issuesHeading = sideHeading(QString(), content);
    // Added without text; refreshReferences() writes the heading with its count.
    side->addWidget(m_issuesHeading);
    m_issuesBox = new QWidget(content);
    new QVBoxLayout(m_issuesBox);
    m_issuesBox->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_issuesBox);
    if (document.requirement) {
        side->addWidget(sideHeading(QStringLiteral("Requirement"), content));
        side->addWidget(documentLink(*document.requirement, content), 0, Qt::AlignLeft);
    }
    if (document.dependsOn && !document.dependsOn->isEmpty()) {
        side->addWidget(sideHeading(QStringLiteral("Depends on  %1").arg(document.dependsOn->size()), content));
        for (const QString &entry : *document.dependsOn) {
            // An entry that ends in ".md" is taken as the path of another document, with or
            // without a match in the index; documentLink() deals with both cases.
            if (entry.endsWith(QStringLiteral(".md"))) {
                side->addWidget(documentLink(entry, content), 0, Qt::AlignLeft);
                continue;
            }
            // Any other entry lists the issues its text names.
            QWidget *list = referenceList(harnesstext::findIssueReferences(entry, false), &m_linkRows);
            // referenceList() returns a widget without a parent, so it is given one here. Its
            // lines were added to m_linkRows, beside those of the linked documents, not to the
            // issue rows that refreshReferences() clears.
            list->setParent(content);
            side->addWidget(list);
        }
    }
    if (document.touches && !document.touches->isEmpty()) {
        side->addWidget(sideHeading(QStringLiteral("Touches  %1").arg(document.touches->size()), content));
        // One line each, cut in the middle: a path's ends say the most.
        for (const QString &touched : *document.touches) {
            auto *line = new PathLabel(content);
            line->setObjectName(QStringLiteral("harnessTouched"));
            line->setFont(theme::codeFont(TextStyle::Callout));
            line->setText(touched);
            side->addWidget(line);
        }
    }
    m_mentionsHeading = sideHeading(QString(), content);
    side->addWidget(m_mentionsHeading);
    m_mentionsBox = new QWidget(content);
    new QVBoxLayout(m_mentionsBox);
    m_mentionsBox->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_mentionsBox);

    side->addWidget(sideHeading(QStringLiteral("File"), content));
    kit::Label *file = kit::label(document.path, TextStyle::Caption, ThemeColor::TextSecondary, content)->wrapping()->selectable();
    file->setObjectName(QStringLiteral("harnessFilePath"));
    file->setFont(theme::codeFont(TextStyle::Caption));
    side->addWidget(file);
    // A document for which the index can give no address has no link. The address is copied into
    // the click handler, as the optional ends with this block.
    if (const std::optional<QUrl> url = index.documentURL(document, webRoot)) {
        auto *onGitHub = new kit::LinkButton(QStringLiteral("Open on GitHub"), content);
        onGitHub->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square"), theme::color(ThemeColor::Link)));
        connect(onGitHub, &QPushButton::clicked, this, [url = *url] { desktop::openUrl(url); });
        side->addWidget(onGitHub, 0, Qt::AlignLeft);
    }
    if (!document.hasFrontMatter.value_or(false) || !document.summary)
        side->addWidget(kit::label(QStringLiteral("Written before the harness's STANDARDS.md, so it has no front matter yet."),
                                     TextStyle::Caption, ThemeColor::Orange, content)->wrapping());
    // The spare height goes below the content in both columns, so short ones stay at the top.
    reading->addStretch(1);
    side->addStretch(1);
    // Arranges the page for the starting width. resizeEvent() calls setWidth() only when the width
    // differs from m_width, so without this a first size equal to it would leave the columns
    // unarranged.
    setWidth(m_width);
    // Handed over after its layout is complete: QScrollArea wants the layout in place before it is
    // given the widget.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    refreshReferences();
}

// An empty function takes the button away again. The heading is arranged afterwards because
// showing or hiding a button changes the width the row asks for.
void HarnessDocumentPage::setDraftIssues(std::function<void()> draft)
{
    m_draft = std::move(draft);
    if (m_draftIssues)
        m_draftIssues->setVisible(m_draft != nullptr);
    arrangeHeading();
}

// Works like setDraftIssues(), except that this button exists for all kinds of document.
void HarnessDocumentPage::setPlanWithClaude(std::function<void()> plan)
{
    m_plan = std::move(plan);
    m_planButton->setVisible(m_plan != nullptr);
    arrangeHeading();
}

void HarnessDocumentPage::arrangeHeading()
{
    // Beside the title the buttons leave it a readable measure, or the whole title where it is
    // shorter; with less room (a drawer at 1280 points) they go on a row of their own under it,
    // rather than squeeze a long title into a column a few words wide.
    const QMargins margins = m_title->parentWidget()->layout()->contentsMargins();
    // For example, a page 600 wide with margins of 20 has 560 to share. Buttons that take 306 with
    // the spacing leave 254, so a title 180 wide, which asks for 181 at most, stays beside them.
    const int room = m_width - margins.left() - margins.right();
    const int buttons = m_headingButtons->sizeHint().width() + m_heading->spacing();
    // The extra pixel gives a short title slightly more than its measured width, so that it isn't
    // wrapped for want of a fraction.
    const int wanted = std::min(titleLeastWidth, QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) + 1);
    const bool beside = room - buttons >= wanted;
    m_heading->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Under the title the alignment is cleared, so the row takes the full width and the stretch at
    // its front pushes the buttons to the right.
    m_heading->setAlignment(m_headingButtons, beside ? Qt::AlignTop : Qt::Alignment());
}

// The one place that switches between two columns and one. m_width is stored first because
// arrangeHeading() works from it. Running it again with the same width changes nothing, as the
// facts are moved only when they are out of place.
void HarnessDocumentPage::setWidth(int width)
{
    m_width = width;
    arrangeHeading();
    const bool two = twoColumns();
    m_columns->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columnDivider->setVisible(two);
    // Side by side the reading column takes the spare width; stacked, the side sections follow
    // the text straight on and the spare height goes below them.
    m_columns->setStretchFactor(m_readingColumn, two ? 1 : 0);
    m_columns->setStretchFactor(m_sideColumn, two ? 0 : 1);
    // Beside the text the panel keeps clear of the divider; under it, it lines up with the text.
    m_sideColumn->layout()->setContentsMargins(two ? 16 : 0, 12, 0, 0);
    // In one column the minimum is lifted, so that the text can get as narrow as the page.
    m_readingColumn->setMinimumWidth(two ? readingMinimumWidth : 0);
    if (two)
        m_sideColumn->setFixedWidth(sideWidth);
    else {
        // setFixedWidth() sets the minimum and the maximum alike, so both have to be undone for
        // the panel to fill the single column.
        m_sideColumn->setMinimumWidth(0);
        m_sideColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The facts head the side panel, or follow the toolbar in the single column.
    auto *target = qobject_cast<QVBoxLayout *>((two ? m_sideColumn : m_readingColumn)->layout());
    // Place 0 is the top of the side panel. In the single column it is the place after the
    // toolbar: with the toolbar at 0 the facts belong at 1.
    const int place = two ? 0 : target->indexOf(m_toolbar) + 1;
    // Checks both the parent and the position, so that resizing within one arrangement doesn't
    // take the facts out and put them back each time.
    if (m_facts->parentWidget() != (two ? m_sideColumn : m_readingColumn) || target->indexOf(m_facts) != place) {
        if (QLayout *from = m_facts->parentWidget()->layout())
            from->removeWidget(m_facts);
        m_facts->setParent(two ? m_sideColumn : m_readingColumn);
        // The toolbar's position is looked up again, since taking the facts out of this same
        // layout may have moved it.
        target->insertWidget(two ? 0 : target->indexOf(m_toolbar) + 1, m_facts);
        // Needed because setParent() hides a widget.
        m_facts->show();
    }
}

void HarnessDocumentPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone needs no new arrangement.
    if (width() != m_width)
        setWidth(width());
}

// Independent of the close callback: the button shows as soon as there is something to open.
void HarnessDocumentPage::setOpenInWindow(std::function<void()> open)
{
    m_openWindow = std::move(open);
    m_openInWindow->setVisible(m_openWindow != nullptr);
    arrangeHeading();
}

// Besides showing "Done", a close callback makes the page answer Escape in event() and
// keyPressEvent().
void HarnessDocumentPage::setClose(std::function<void()> close)
{
    m_close = std::move(close);
    showHostActions();
}

void HarnessDocumentPage::setOpenAsPage(std::function<void()> open)
{
    m_openPage = std::move(open);
    showHostActions();
}

// "Open as Page" needs two callbacks that arrive through separate setters, in either order, so
// both setters come here to work it out again.
void HarnessDocumentPage::showHostActions()
{
    m_done->setVisible(m_close != nullptr);
    m_openAsPage->setVisible(m_close && m_openPage);
    arrangeHeading();
}

bool HarnessDocumentPage::event(QEvent *event)
{
    // Escape is the page's own while its host can close it, ahead of the window's shortcut for it.
    if (event->type() == QEvent::ShortcutOverride && m_close) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting the override tells Qt to deliver Escape as an ordinary key press, which
            // keyPressEvent() then handles. Left unaccepted, the key could go to a shortcut of the
            // window. Escape with a modifier isn't claimed.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void HarnessDocumentPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_close) {
        // Copied because the call may delete the page. After it the method returns without
        // touching a member or passing the event on.
        const std::function<void()> close = m_close;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The source of titles, colours and the pull request mark for the issue rows. Setting it refills
// the issues and the mentions; an empty function takes them back to bare numbers.
void HarnessDocumentPage::setDescribe(std::function<std::optional<HarnessReferenceInfo>(const QString &, qint64)> describe)
{
    m_describe = std::move(describe);
    refreshReferences();
}

// The titles as shown, so text without a heading appears here as "Overview".
QStringList HarnessDocumentPage::sectionTitles() const
{
    QStringList out;
    for (const Section &section : m_sections)
        out.append(section.header->label()->text());
    return out;
}

// The text's own hidden flag is the only record of the fold, so there is no second state to keep
// in step. isHidden() also gives the right answer while the page itself isn't on screen. A
// position outside the list counts as not folded.
bool HarnessDocumentPage::isFolded(int section) const
{
    return section >= 0 && section < m_sections.size() && m_sections[section].text->isHidden();
}

// Changes the text, the chevron and the tooltip together, whether the heading, the Contents menu
// or another caller asks. A position outside the list is ignored.
void HarnessDocumentPage::setFolded(int section, bool folded)
{
    if (section < 0 || section >= m_sections.size())
        return;
    const Section &s = m_sections[section];
    s.text->setHidden(folded);
    s.header->setOpen(!folded);
    s.header->setToolTip(folded ? QStringLiteral("Open this section") : QStringLiteral("Fold this section"));
}

QStringList HarnessDocumentPage::issueRows() const
{
    return m_issueRows;
}

QStringList HarnessDocumentPage::mentionRows() const
{
    return m_mentionRows;
}

// Makes a clickable row for each reference and adds its plain text to `rows`. It adds without
// clearing, so several lists can share one set of lines. The widget returned has no parent, and
// the caller must give it one.
QWidget *HarnessDocumentPage::referenceList(const QList<HarnessReference> &references, QStringList *rows)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const std::optional<QString> primary = m_index.primaryRepository();
    for (const HarnessReference &reference : references) {
        // A bare "#12" belongs to the primary repository. If there is none either, the reference
        // can't be opened and gets no row.
        const std::optional<QString> repo = reference.repo ? reference.repo : primary;
        if (!repo)
            continue;
        // Asked anew for each row, so calling refreshReferences() again is enough to pick up newer
        // titles. Nothing known about an issue is an ordinary case: the row then shows its number
        // and repository.
        const std::optional<HarnessReferenceInfo> info = m_describe ? m_describe(*repo, reference.number) : std::nullopt;
        QString text = u'#' + QString::number(reference.number);
        if (info && !info->title.isEmpty())
            text += QStringLiteral("  ") + info->title;
        QString second = *repo;
        if (info && info->isPullRequest)
            second += QStringLiteral(" · pull request");
        // Number 12 of acme/app titled "Fix login" gives "#12  Fix login — acme/app", with " ·
        // pull request" at the end for a pull request. Without a title it is "#12 — acme/app".
        rows->append(text + QStringLiteral(" — ") + second);
        // A dot in the state's colour, "#12" and the title, and the repository under them.
        auto *button = new HarnessRowButton(list);
        button->setObjectName(QStringLiteral("harnessReferenceRow"));
        button->setAccessibleName(text);
        button->setToolTip(info && !info->title.isEmpty() ? info->title : harnessrefs::referenceKey(*repo, reference.number));
        QHBoxLayout *line = button->row();
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QColor state = theme::color(info ? info->color : ThemeColor::TextSecondary);
        // The faint dot tells an issue whose state isn't known from one whose state has this
        // colour.
        if (!info)
            state.setAlphaF(0.4f);
        auto *dotBox = new QWidget(button);
        auto *dotColumn = new QVBoxLayout(dotBox);
        dotColumn->setContentsMargins(0, 0, 0, 0);
        auto *dot = new kit::SymbolView(QStringLiteral("circle.fill"), state, 8, dotBox);
        dot->setObjectName(QStringLiteral("harnessReferenceDot"));
        dotColumn->addWidget(dot, 0, Qt::AlignCenter);
        // The box is as high as one line of body text and the dot is centred in it, so the dot
        // stays level with the first line when the title wraps to two.
        dotBox->setFixedSize(8, QFontMetrics(theme::font(TextStyle::Body)).height());
        line->addWidget(dotBox, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *first = new QHBoxLayout;
        first->setSpacing(0);
        auto *number = kit::label(u'#' + QString::number(reference.number) + QStringLiteral("  "), TextStyle::Body,
                                  ThemeColor::TextSecondary, button);
        number->setObjectName(QStringLiteral("harnessReferenceNumber"));
        // Digits of one width, so that the titles of a list's rows start in step.
        kit::useMonospacedDigits(number);
        // The labels lie on top of the button. Letting the mouse through them makes the whole row
        // clickable.
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        first->addWidget(number, 0, Qt::AlignTop);
        if (info && !info->title.isEmpty()) {
            auto *title = kit::label(info->title, TextStyle::Body, ThemeColor::TextPrimary, button)->wrapping();
            // Two lines at most.
            title->setMaximumHeight(2 * title->fontMetrics().lineSpacing());
            // A long title is cut by the height limit, and the row's tooltip still gives it whole.
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            first->addWidget(title, 1, Qt::AlignTop);
        } else {
            first->addStretch(1);
        }
        lines->addLayout(first);
        auto *where = kit::label(second, TextStyle::Caption, ThemeColor::TextSecondary, button);
        where->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(where);
        line->addLayout(lines, 1);
        // The repository and number are copied, since the loop's variables are gone by the time of
        // a click. m_openIssue is read at the click, so it is the page's current one.
        connect(button, &QPushButton::clicked, this, [this, repo = *repo, number = reference.number] {
            if (m_openIssue)
                m_openIssue(repo, number);
        });
        column->addWidget(button);
    }
    return list;
}

// Refills the two boxes from the document and from what m_describe knows now. The boxes and
// headings stay; their rows are made anew, so pointers to old rows must not be kept.
void HarnessDocumentPage::refreshReferences()
{
    const auto refill = [this](QWidget *box, const QList<HarnessReference> &references, QStringList *rows,
                               const QString &heading, const QString &none) {
        QLayout *layout = box->layout();
        // takeAt() hands the item over, so it is deleted here. The widget goes with deleteLater(),
        // which leaves a row alive until the event it is handling has finished, in case a click on
        // it led here.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        // Cleared along with the widgets, because referenceList() only adds lines.
        rows->clear();
        if (!heading.isEmpty())
            layout->addWidget(kit::label(heading, TextStyle::Headline, ThemeColor::TextPrimary, box));
        if (references.isEmpty() && !none.isEmpty()) {
            // For a kind that is meant to link to issues, having none is worth noticing and is
            // shown in orange; for the others it is plain information.
            const bool linkable = harnesstable::isLinkable(m_document.kind);
            layout->addWidget(kit::label(none, TextStyle::Body, linkable ? ThemeColor::Orange : ThemeColor::TextSecondary, box));
        }
        QWidget *list = referenceList(references, rows);
        list->setParent(box);
        layout->addWidget(list);
    };
    const QList<HarnessReference> subjects = m_document.subjectReferences();
    // This heading stays even at 0, with the sentence below it saying that nothing is linked. The
    // mentions, by contrast, disappear altogether when there are none.
    m_issuesHeading->setText(QStringLiteral("Issues  %1").arg(subjects.size()));
    refill(m_issuesBox, subjects, &m_issueRows, {},
           harnesstable::isLinkable(m_document.kind) ? QStringLiteral("Not linked to an issue") : QStringLiteral("None"));
    QList<HarnessReference> mentions;
    for (const HarnessReference &reference : m_document.references) {
        if (!reference.isSubject)
            mentions.append(reference);
    }
    m_mentionsBox->setVisible(!mentions.isEmpty());
    // sideHeadings() leaves hidden headings out, so hiding this one also takes it off that list.
    m_mentionsHeading->setVisible(!mentions.isEmpty());
    m_mentionsHeading->setText(QStringLiteral("Mentions  %1").arg(mentions.size()));
    refill(m_mentionsBox, mentions, &m_mentionRows, {}, {});
}

QLabel *HarnessDocumentPage::sideHeading(const QString &text, QWidget *parent)
{
    QLabel *heading = kit::label(text, TextStyle::Headline, ThemeColor::TextPrimary, parent);
    // Kept in the order of making, which is the order down the panel, for sideHeadings() to read.
    m_sideHeadings.append(heading);
    return heading;
}

QStringList HarnessDocumentPage::sideHeadings() const
{
    QStringList out;
    for (const QLabel *heading : m_sideHeadings) {
        if (!heading->isHidden())
            out.append(heading->text());
    }
    return out;
}

// Gives a row that opens the document when the index has it, else the bare path as text. Either
// way a line is added to m_linkRows. The path is tried as written before it is tried with this
// document's prefix.
QWidget *HarnessDocumentPage::documentLink(const QString &path, QWidget *parent)
{
    // In a combined index the other documents of this harness carry its prefix too.
    const HarnessPath split = splitHarnessPath(m_document.path);
    const HarnessDocument *target = m_index.documentAtPath(path);
    // With the prefix "acme/notes", "plans/a.md" is looked up as "acme/notes:plans/a.md".
    if (!target && split.repo)
        target = m_index.documentAtPath(*split.repo + u':' + path);
    if (!target) {
        m_linkRows.append(path);
        QLabel *line = kit::label(path, TextStyle::Callout, ThemeColor::TextSecondary, parent);
        line->setFont(theme::codeFont(TextStyle::Callout));
        return line;
    }
    const std::optional<QString> status = target->shortStatus();
    // A document "Billing" with the status "done" gives "Billing [done] — " and its path; without
    // a status the brackets are left out.
    m_linkRows.append(target->title + (status ? QStringLiteral(" [") + *status + u']' : QString()) + QStringLiteral(" — ")
                      + target->path);
    // m_navigate is tested at the click, so it may be set after the page is built.
    return new HarnessDocumentRowView(*target, [this](const DetailSelection &selection) {
        if (m_navigate)
            m_navigate(selection);
    }, parent);
}

void HarnessDocumentPage::setMembers(const QList<Person> &members)
{
    m_members = members;
    refreshFacts();
}

QString HarnessDocumentPage::factsText() const
{
    return m_factLines.join(u'\n');
}

// The cache is kept as a pointer and belongs to the caller. With none, the owner is shown by name
// without a picture.
void HarnessDocumentPage::setAvatars(AvatarCache *avatars)
{
    m_avatars = avatars;
    refreshFacts();
}

// Clears the grid and writes it again, leaving out the facts the document doesn't have; status and
// kind are there for all. m_factLines is filled alongside, so factsText() matches what is on the
// page.
void HarnessDocumentPage::refreshFacts()
{
    const HarnessDocument &document = m_document;
    // The cast relies on the constructor having given m_facts a grid layout.
    auto *form = static_cast<QGridLayout *>(m_facts->layout());
    // Nothing in the facts starts this, so they go at once, and no lookup finds the old ones.
    while (QLayoutItem *item = form->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_factLines.clear();
    const auto addRow = [this, form](const QString &label, const QString &text, QWidget *value) {
        // The number of lines so far is the next grid row. Status takes 0 and Kind 1; the date
        // takes 2 in a document without tasks and 3 in one with them.
        const int at = int(m_factLines.size());
        m_factLines.append(label + QStringLiteral(": ") + text);
        form->addWidget(kit::label(label, TextStyle::Callout, ThemeColor::TextSecondary, m_facts), at, 0, Qt::AlignLeft | Qt::AlignVCenter);
        form->addWidget(value, at, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    // Wraps a first widget in a box of its own and hands back the box and its line, so that the
    // caller can add text after it and place both in one grid cell.
    const auto row = [this](QWidget *first) {
        auto *box = new QWidget(m_facts);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        first->setParent(box);
        line->addWidget(first);
        return std::pair{box, line};
    };

    const QString status = document.statusLabel().value_or(QStringLiteral("No status"));
    auto *pill = new Pill(status, theme::color(ThemeColor::TextSecondary), m_facts);
    // The tooltip gives the status as the document has it, while the pill shows the label made
    // from it.
    pill->setToolTip(document.status.value_or(QStringLiteral("No status")));
    addRow(QStringLiteral("Status"), status, pill);

    QString kind = harnesstable::singular(document.kind);
    kind[0] = kind[0].toUpper();
    {
        auto [box, line] = row(new kit::SymbolView(harnesstable::symbol(document.kind), theme::color(ThemeColor::TextPrimary),
                                                   theme::textSize(TextStyle::Callout)));
        line->addWidget(kit::label(kind, TextStyle::Callout, ThemeColor::TextPrimary, box));
        addRow(QStringLiteral("Kind"), kind, box);
    }
    // Skipped at 0, where QProgressBar would take the range 0 to 0 as "busy" and show an endless
    // movement.
    if (document.tasks > 0) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("harnessTasksBar"));
        bar->setRange(0, int(document.tasks));
        // Held to the maximum because QProgressBar ignores a value outside its range. With 3 of 8
        // tasks done the bar stands at 3 and the text says "3 of 8".
        bar->setValue(int(std::min(document.tasksDone, document.tasks)));
        bar->setTextVisible(false);
        bar->setFixedWidth(70);
        bar->setMaximumHeight(8);
        auto [box, line] = row(bar);
        const QString tasks = QStringLiteral("%1 of %2").arg(document.tasksDone).arg(document.tasks);
        kit::Label *count = kit::label(tasks, TextStyle::Callout, ThemeColor::TextPrimary, box);
        count->setObjectName(QStringLiteral("harnessTasksText"));
        // Digits of one width, so that ticking a task off does not shift the text.
        kit::useMonospacedDigits(count);
        line->addWidget(count);
        addRow(QStringLiteral("Tasks"), tasks, box);
    }
    if (document.date) {
        const QString date = QLocale().toString(dates::calendarDayOf(*document.date), QStringLiteral("MMM d, yyyy"));
        addRow(QStringLiteral("Date"), date, kit::label(date, TextStyle::Callout, ThemeColor::TextPrimary, m_facts));
    }
    if (document.owner) {
        // The member with exactly this login, else the login with its picture from GitHub.
        const Person owner = harnesstable::ownerPerson(*document.owner, m_members, m_webRoot);
        // An empty name is treated like a missing one, and the login stands in for it.
        const QString name = owner.name && !owner.name->isEmpty() ? *owner.name : owner.login;
        auto *box = new QWidget(m_facts);
        box->setObjectName(QStringLiteral("harnessOwner"));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        if (m_avatars)
            line->addWidget(new Avatar(owner.avatarUrl ? std::optional(owner.avatarUrl->toUrl()) : std::nullopt, 18, *m_avatars, box));
        line->addWidget(kit::label(name, TextStyle::Callout, ThemeColor::TextPrimary, box));
        box->setToolTip(*document.owner);
        addRow(QStringLiteral("Owner"), name, box);
    }
    if (document.branch) {
        auto *branch = new PathLabel(m_facts);
        branch->setObjectName(QStringLiteral("harnessBranch"));
        branch->setFont(theme::codeFont(TextStyle::Callout));
        branch->setText(*document.branch);
        addRow(QStringLiteral("Branch"), *document.branch, branch);
    }
    if (document.domains && !document.domains->isEmpty()) {
        QStringList labels;
        for (const QString &domain : *document.domains)
            labels.append(harnesstable::domainLabel(domain));
        const QString domains = labels.join(QStringLiteral(", "));
        addRow(labels.size() == 1 ? QStringLiteral("Domain") : QStringLiteral("Domains"), domains,
               kit::label(domains, TextStyle::Callout, ThemeColor::TextPrimary, m_facts)->wrapping());
    }
}

// Following another object starts with dropping the old one's signals, or the page would react to
// both. Without preferences the page keeps its present size, and setReadingSize() then changes
// this page alone.
void HarnessDocumentPage::setPreferences(Preferences *preferences)
{
    if (m_preferences)
        disconnect(m_preferences, nullptr, this, nullptr);
    m_preferences = preferences;
    if (!preferences)
        return;
    // Every open document page reads at the size last chosen on any of them.
    connect(preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == readingSizeKey)
            showReadingSize(m_preferences->value(readingSizeKey, defaultReadingSize).toDouble());
    });
    // The signal tells of later changes only, so the stored size is read once here.
    showReadingSize(preferences->value(readingSizeKey, defaultReadingSize).toDouble());
}

// Shows the size here and stores it for the other pages. An equal value isn't written again; at
// the default size with nothing stored, that means no write at all.
void HarnessDocumentPage::setReadingSize(double size)
{
    showReadingSize(size);
    if (m_preferences && m_preferences->value(readingSizeKey, defaultReadingSize).toDouble() != size)
        m_preferences->setValue(readingSizeKey, size);
}

// Applies a size without storing it. The handler for changed preferences calls this and not
// setReadingSize(), so a change coming in is not written back.
void HarnessDocumentPage::showReadingSize(double size)
{
    m_size = size;
    // At either end the button that would do nothing is greyed.
    m_smaller->setEnabled(m_size > smallestReadingSize);
    m_bigger->setEnabled(m_size < biggestReadingSize);
    for (const Section &section : m_sections)
        section.text->setReading(m_size);
    if (m_summary) {
        QFont font = m_summary->font();
        font.setPixelSize(int(std::lround(m_size))); // as the Markdown body sizes its text
        m_summary->setFont(font);
    }
}

// Sorts a clicked link into three cases: an issue, a document of the harness, or something for the
// system to open.
void HarnessDocumentPage::openLink(const QUrl &url)
{
    if (url.scheme() == u"dovrin-issue" && !url.host().isEmpty()) {
        // Anything but a repository and a number is dropped.
        if (const auto link = harnesstext::parseIssueLink(url.toString()); link && m_openIssue)
            m_openIssue(link->repo, link->number);
        // Returns even if the link couldn't be read, so an address with this scheme never reaches
        // the system.
        return;
    }
    // A relative link to another document of the harness opens its page when the index has it.
    if (url.scheme().isEmpty() && url.path().endsWith(QStringLiteral(".md")) && m_navigate) {
        if (const auto path = harnesssections::linkedDocumentPath(m_document.path, url.path());
            path && m_index.documentAtPath(*path)) {
            // Reached only for a document the index has; a ".md" link to anything else falls
            // through to the last line. The test uses the path without the fragment, so
            // "a.md#part" opens the same page as "a.md".
            m_navigate(HarnessDocumentSelection{*path});
            return;
        }
    }
    // Everything else goes to the system, behind its allow-list of schemes.
    desktop::openUrl(url);
}

// Subscribes to the store and the settings before the first follow(), which puts up either the
// page or the panel. `make` is kept and called again for each new state of the document.
HarnessDocumentHost::HarnessDocumentHost(HarnessStore &store, OrgConfigStore &configs, QString org, QString path, Make make,
                                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_path(std::move(path))
    , m_make(std::move(make))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An empty name counts as a change to this organisation as well.
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &) {
        if (changed.isEmpty() || changed == m_org)
            follow();
    });
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed != m_org)
            return;
        // A harness added, removed or re-pointed is read while the page is shown.
        const QList<HarnessConfig> now = harness::configured(m_configs, m_org);
        // A hidden host starts no reading here; showEvent() does it when the host is shown.
        // Comparing with the previous list leaves out changes to other settings of the
        // organisation.
        if (isVisible() && now != m_harnesses && !now.isEmpty())
            async::detach(m_store.loadConfigs(m_org, now), lcHarness(), QStringLiteral("reading the harnesses"));
        // Stored whether or not a reading was started, so that the next change is compared with
        // the latest list.
        m_harnesses = now;
        follow();
    });
    m_harnesses = harness::configured(m_configs, m_org);
    follow();
}

// Looks the document up afresh and replaces what is shown if the document has changed. A document
// that disappears turns into the panel, and one that comes back gets a page again, without the
// host being replaced.
void HarnessDocumentHost::follow()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    const HarnessDocument *document = index ? index->documentAtPath(m_path) : nullptr;
    // A copy, because the pointer leads into an index that the store may replace. The next call
    // compares the new document with this copy by value, so a new index with the same document
    // changes nothing.
    const std::optional<HarnessDocument> now = document ? std::optional(*document) : std::nullopt;
    // An unchanged document keeps its page, with its folded sections and open sheets.
    if (m_shown && now == m_document)
        return;
    // A page shown is both m_shown and m_page, so m_page is cleared at once and doesn't point at
    // the deleted widget. On the first call m_shown is still null, which deleting allows.
    delete m_shown;
    m_page = nullptr;
    m_document = now;
    // m_page stays null if the document is missing, and also if m_make returns nothing; the panel
    // is used in both cases.
    if (document)
        m_page = m_make(index, *document, this);
    if (m_page) {
        m_shown = m_page;
        // The host takes on the page's object name and title, and the panel's further down, so
        // that whoever looks at the host needn't know which of the two is inside.
        setObjectName(QStringLiteral("detailPage"));
        setProperty("selectionTitle", document->title);
    } else {
        m_shown = new QWidget(this);
        auto *panel = new QVBoxLayout(m_shown);
        panel->addStretch(1);
        auto *symbol = new kit::SymbolView(QStringLiteral("doc.questionmark"), theme::color(ThemeColor::TextSecondary), 40, m_shown);
        symbol->setObjectName(QStringLiteral("panelSymbol"));
        panel->addWidget(symbol, 0, Qt::AlignCenter);
        QLabel *title = kit::label(QStringLiteral("Not in the harness"), TextStyle::Title2, ThemeColor::TextPrimary, m_shown);
        title->setAlignment(Qt::AlignCenter);
        title->setObjectName(QStringLiteral("panelTitle"));
        QLabel *description = kit::label(m_path + QStringLiteral(" isn't in the harness as last fetched."), TextStyle::Body,
                                         ThemeColor::TextSecondary, m_shown)->wrapping();
        description->setAlignment(Qt::AlignCenter);
        description->setObjectName(QStringLiteral("panelDescription"));
        panel->addWidget(title);
        panel->addWidget(description);
        panel->addStretch(1);
        setObjectName(QStringLiteral("placeholder"));
        setProperty("selectionTitle", QStringLiteral("Not in the harness"));
    }
    layout()->addWidget(m_shown);
}

// Empty while a page is shown. Otherwise it joins the panel's two labels, found by the object
// names follow() gives them, so those names have to stay the same in both places.
QString HarnessDocumentHost::panelText() const
{
    if (m_page || !m_shown)
        return {};
    const auto *title = m_shown->findChild<QLabel *>(QStringLiteral("panelTitle"));
    const auto *description = m_shown->findChild<QLabel *>(QStringLiteral("panelDescription"));
    return title->text() + QStringLiteral(" · ") + description->text();
}

// Asks the store to read the harnesses whenever the host is shown. Nothing is waited for here:
// what is already known stays up, and follow() runs when the store reports a changed index.
void HarnessDocumentHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    if (!harnesses.isEmpty())
        async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading the harnesses"));
}
