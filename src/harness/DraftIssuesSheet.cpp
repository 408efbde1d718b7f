/*
 * Shows a DraftIssuesModel as a dialog with a parent section, a row of editors for each draft, and
 * a footer that starts the making. Data runs in a circle: an editor's signal calls its row's write
 * closure, which hands a changed copy to the model, whose changed() brings rebuild() back to
 * redraw. rebuild() makes rows anew only when it must, so that typing keeps its focus. Creation
 * goes through confirm() to createConfirmed(), which leaves the model's coroutine running on its
 * own. The sheet holds widgets and a record of what it last showed; the drafts stay in the model,
 * which has to outlive it.
 */
#include "harness/DraftIssuesSheet.h"
#include "platform/Theme.h"
#include "platform/Symbols.h"
#include "platform/OpenUrl.h"

#include "harness/HarnessLogging.h"
#include "harness/HarnessTable.h"
#include "foundation/AsyncGuard.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "ui/ScreenFit.h"
#include "ui/Spinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A draft's description: it grows with its text from two lines to eight, then scrolls. The lines
// are counted as the text wraps at the width the field has, not as it was last laid out.
class DescriptionEdit final : public QPlainTextEdit
{
public:
    // Connected after the base class has taken the text, so the first text does not call fit();
    // draftEditors() does that itself.
    DescriptionEdit(const QString &text, QWidget *parent)
        : QPlainTextEdit(text, parent)
    {
        connect(this, &QPlainTextEdit::textChanged, this, &DescriptionEdit::fit);
    }

    // Lays out each paragraph afresh at the viewport's width and adds up the lines. Paragraphs
    // wrapping to 1 and 4 lines with an empty one between count as 6 and show 6; a total of 1
    // shows 2, and a total of 12 shows 8 with a scroll bar.
    void fit()
    {
        const double margin = document()->documentMargin();
        // Before the first layout the viewport can be narrower than its margins; the floor keeps
        // the line width positive.
        const double width = std::max(1.0, viewport()->width() - 2 * margin);
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout layout(block.text(), font());
            QTextOption option;
            // The default wrap mode of QPlainTextEdit. With another mode here the count would
            // differ from the lines drawn.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            int count = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                ++count;
            }
            layout.endLayout();
            // An empty paragraph still takes up a line on screen, so each counts for at least one.
            lines += std::max(1, count);
        }
        const int shown = std::clamp(lines, 2, 8);
        // Line by line scrolling would offer a bar for the last pixel of a text that fits.
        setVerticalScrollBarPolicy(lines > 8 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const QMargins margins = contentsMargins();
        // Adds to the text's lines everything drawn around them. Three lines at a spacing of 17, a
        // document margin of 4, a frame of 1 and no contents margins come to 51 + 8 + 2 + 0 + 2 =
        // 63.
        setFixedHeight(shown * fontMetrics().lineSpacing() + int(std::ceil(2 * margin)) + 2 * frameWidth() + margins.top() + margins.bottom() + 2);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // fit() sets the height and so causes a resize itself; only a new width can change the
        // wrapping, and testing for it stops the two from calling each other.
        if (event->size().width() != event->oldSize().width())
            fit();
    }
};

QToolButton *madeMark(QWidget *parent);

// The editors of one draft, writing each edit back through `write`: its first line (the include
// box, the title, the repository and the made mark), the description, the labels and, under them,
// what went wrong.
DraftIssuesSheet::Row draftEditors(const DraftIssue &draft, const QStringList &repos, bool isParent,
                                   std::function<void(std::function<void(DraftIssue &)>)> write, QWidget *parent)
{
    DraftIssuesSheet::Row row;
    auto *box = row.editors = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);
    QList<QWidget *> editors;
    auto *line = new QHBoxLayout;
    if (!isParent) {
        auto *include = new QCheckBox(box);
        include->setObjectName(QStringLiteral("draftInclude"));
        include->setChecked(draft.include);
        // Each handler holds its own copy of `write`, which stays valid after this function
        // returns. It passes a change to one field rather than a whole draft, so an edit can't
        // bring back old values of the other fields.
        QObject::connect(include, &QCheckBox::toggled, box, [write](bool on) { write([on](DraftIssue &d) { d.include = on; }); });
        line->addWidget(include);
        editors.append(include);
    }
    auto *title = new QLineEdit(draft.title, box);
    title->setObjectName(QStringLiteral("draftTitle"));
    title->setPlaceholderText(QStringLiteral("Title"));
    title->setFont(theme::font(TextStyle::Body, QFont::Medium));
    // textEdited reports the user's typing and not text set by code. With `box` as the context,
    // the connection ends when the row is deleted.
    QObject::connect(title, &QLineEdit::textEdited, box, [write](const QString &text) {
        write([text](DraftIssue &d) { d.title = text; });
    });
    line->addWidget(title, 1);
    editors.append(title);
    // The names alone, each choice writing the whole owner and name: two repositories of one
    // name under different owners look alike and still go apart.
    auto *repo = new QComboBox(box);
    repo->setObjectName(QStringLiteral("draftRepo"));
    repo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const draftissues::RepoChoice &choice : draftissues::repoChoices(draft.repo, repos))
        repo->addItem(choice.label, choice.repo);
    // findData() gives -1 for no match, which max() turns into the first choice. Selecting before
    // the signal is connected keeps this first choice from being written back as an edit.
    repo->setCurrentIndex(std::max(0, repo->findData(draft.repo)));
    QObject::connect(repo, &QComboBox::currentIndexChanged, box, [write, repo](int index) {
        write([chosen = repo->itemData(index).toString()](DraftIssue &d) { d.repo = chosen; });
    });
    line->addWidget(repo);
    editors.append(repo);
    row.made = madeMark(box);
    line->addWidget(row.made);
    column->addLayout(line);

    auto *body = new DescriptionEdit(draft.body, box);
    body->setObjectName(QStringLiteral("draftBody"));
    body->setPlaceholderText(QStringLiteral("Description"));
    kit::setTextStyle(body, TextStyle::Body, ThemeColor::TextSecondary);
    // A provisional height for whatever width the field has now; resizeEvent() corrects it once
    // the layout has given the field its real one.
    body->fit();
    // Unlike textEdited, textChanged also fires for text set by code, so it is connected only
    // after the description is in place.
    QObject::connect(body, &QPlainTextEdit::textChanged, box, [write, body] {
        write([text = body->toPlainText()](DraftIssue &d) { d.body = text; });
    });
    column->addWidget(body);
    editors.append(body);

    auto *labels = new QLineEdit(draft.labels, box);
    labels->setObjectName(QStringLiteral("draftLabels"));
    labels->setPlaceholderText(QStringLiteral("Labels"));
    labels->setFont(theme::font(TextStyle::Caption));
    QObject::connect(labels, &QLineEdit::textEdited, box, [write](const QString &text) {
        write([text](DraftIssue &d) { d.labels = text; });
    });
    column->addWidget(labels);
    editors.append(labels);

    row.outcome = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, box)->wrapping();
    column->addWidget(row.outcome);
    // A made draft is read-only; its mark still opens the issue made.
    for (QWidget *editor : std::as_const(editors))
        editor->setEnabled(!draft.made);
    // rebuild() compares this with the draft's present state. When they differ the row is made
    // again, which is how its editors become disabled once the issue exists.
    row.madeWhenShown = draft.made.has_value();
    return row;
}

// What went wrong with the draft, in red under its fields; the made mark says the rest.
QString outcomeText(const DraftIssue &draft)
{
    // An issue that was made can carry both reasons, one to a line: it may have missed its parent
    // and the board. A board failure is shown only beside a made issue.
    QStringList lines;
    if (draft.failed)
        lines.append(*draft.failed);
    if (draft.made && draft.boardFailed)
        lines.append(QStringLiteral("Not on the board: ") + *draft.boardFailed);
    return lines.join(u'\n');
}

// The made mark: a green check that opens the issue made; it stays active on a row that is not.
QToolButton *madeMark(QWidget *parent)
{
    auto *mark = new QToolButton(parent);
    mark->setObjectName(QStringLiteral("draftMade"));
    mark->setAutoRaise(true);
    mark->setCursor(Qt::PointingHandCursor);
    mark->setIcon(Symbols::icon(QStringLiteral("checkmark.circle.fill"), chart::green()));
    mark->setIconSize(QSize(16, 16));
    mark->hide();
    // The address is read from the button's property at the moment of the click, where
    // showOutcome() keeps it up to date. An empty property gives an invalid QUrl, and nothing
    // opens.
    QObject::connect(mark, &QToolButton::clicked, mark, [mark] {
        const QUrl url(mark->property("made").toString());
        if (url.isValid())
            desktop::openUrl(url);
    });
    return mark;
}

// Runs again for the same row at each rebuild(), so it sets both cases in full: a draft without an
// issue hides the mark and clears its address and tooltip.
void showOutcome(QToolButton *mark, QLabel *outcome, const DraftIssue &draft)
{
    mark->setVisible(draft.made.has_value());
    mark->setProperty("made", draft.made ? draft.made->toString() : QString());
    mark->setToolTip(draft.made ? draft.made->toString() : QString());
    outcome->setText(outcomeText(draft));
    // Hidden when there is nothing to say, so that an empty label takes no room in the row.
    outcome->setVisible(!outcome->text().isEmpty());
}

} // namespace

// Builds the fixed frame once; what depends on the drafts is left to rebuild().
DraftIssuesSheet::DraftIssuesSheet(DraftIssuesModel &model, Creation creation, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_creation(std::move(creation))
{
    setObjectName(QStringLiteral("draftIssuesSheet"));
    setWindowTitle(QStringLiteral("Issues for ") + kit::outsideName(model.document().title));
    // Roomy where the screen allows; a smaller screen takes what it has and the form scrolls.
    setMinimumSize(720, 600);
    screenfit::fitWindow(this, QSize(820, 760));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    // On one line: a long title is cut, shown whole on hover, and never widens the sheet.
    m_title = new PathLabel(this, Qt::ElideRight);
    m_title->setObjectName(QStringLiteral("draftIssuesTitle"));
    kit::setTextStyle(m_title, TextStyle::Headline, ThemeColor::TextPrimary);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setText(QStringLiteral("Issues for ") + model.document().title);
    header->addWidget(m_title, 1);
    m_spinner = new Spinner(16, this);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_working = kit::label(QStringLiteral("Claude is reading the ") + harnesstable::singular(model.document().kind),
                           TextStyle::Body, ThemeColor::TextSecondary, this);
    header->addWidget(m_working, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *form = new QWidget(scroll);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->addWidget(kit::label(QStringLiteral("Parent"), TextStyle::Headline, ThemeColor::TextPrimary, form));
    const QList<HarnessReference> subjects = model.document().subjectReferences();
    if (!subjects.isEmpty()) {
        const HarnessReference &subject = subjects.first();
        // A reference without its repository is of the one the harness names most.
        const QString repo = subject.repo ? *subject.repo : model.index().primaryRepository().value_or(QString());
        // Made only when the document is about an issue, so rebuild() can read a null m_toggle as
        // "no existing parent to offer".
        m_toggle = new QCheckBox(QStringLiteral("Under %1#%2, the issue it's about").arg(repo).arg(subject.number), form);
        // Set before the signal is connected, so showing the model's value doesn't send it back as
        // a change.
        m_toggle->setChecked(model.useExistingParent());
        connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) { m_model.setUseExistingParent(on); });
        formColumn->addWidget(m_toggle);
    }
    // A standing container, like m_rows below: rebuild() empties and refills its layout, while the
    // sections around it keep their places in the form.
    m_parentRow = new QWidget(form);
    new QVBoxLayout(m_parentRow);
    m_parentRow->layout()->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(m_parentRow);
    m_noParent = kit::label(QStringLiteral("No parent: the issues are made on their own."), TextStyle::Body,
                            ThemeColor::TextSecondary, form);
    formColumn->addWidget(m_noParent);
    m_count = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, form);
    formColumn->addWidget(m_count);
    m_rows = new QWidget(form);
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(m_rows);
    m_add = new QPushButton(QStringLiteral("Add Issue"), form);
    // Push buttons in a QDialog are auto-default; without this, Return in a title field could
    // press Add Issue.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.addDraft(); });
    formColumn->addWidget(m_add, 0, Qt::AlignLeft);
    // What the asking or the making last said, under the sections.
    m_status = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, form)->wrapping();
    formColumn->addWidget(m_status);
    formColumn->addStretch(1);
    scroll->setWidget(form);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 1);

    column->addWidget(kit::divider(Qt::Horizontal, this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    // Escape is the sheet's one key: Return in a field neither creates the issues nor closes it.
    m_close = new QPushButton(this);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_create = new QPushButton(this);
    kit::prominent(m_create);
    connect(m_create, &QPushButton::clicked, this, &DraftIssuesSheet::confirm);
    footer->addStretch(1);
    footer->addWidget(m_close);
    footer->addWidget(m_create);
    column->addLayout(footer);

    // Connected last, followed by the first fill: rebuild() uses the labels, containers and
    // buttons made above.
    connect(&model, &DraftIssuesModel::changed, this, &DraftIssuesSheet::rebuild);
    rebuild();
}

DraftIssuesSheet::~DraftIssuesSheet()
{
    // Ends the asking along with the sheet. Issues being made are not stopped here, since
    // createConfirmed() detaches that work.
    m_asking.cancel();
}

QString DraftIssuesSheet::headerText() const
{
    return m_count->text();
}

QString DraftIssuesSheet::titleText() const
{
    return m_title->path();
}

QWidget *DraftIssuesSheet::spinner() const
{
    return m_spinner;
}

QString DraftIssuesSheet::statusText() const
{
    return m_status->text();
}

// Runs at every changed(), those caused by the sheet's own keystrokes included. The first half
// makes the rows again where needed; the second refreshes marks, counts and buttons each time.
void DraftIssuesSheet::rebuild()
{
    const QList<DraftIssue> &drafts = m_model.drafts();
    QList<QUuid> ids;
    for (const DraftIssue &draft : drafts)
        ids.append(draft.id);
    const std::optional<DraftIssue> &parent = m_model.newParent();
    // The model's flag starts out true even for a document about no issue, so the checkbox has to
    // exist as well.
    const bool existing = m_toggle && m_model.useExistingParent();
    const bool showsParent = parent.has_value() && !existing;

    // The rows are made again when the list's shape changes or a draft was made; an edit in
    // place leaves them (and the focus) as they are.
    bool remake = ids != m_shownIds || showsParent != m_shownParent || m_model.repos() != m_shownRepos;
    // Indexing m_rowWidgets is in range here: while `remake` is false the ids equal those last
    // shown, so there is one row for each draft. Typing a title leaves `remake` false; an issue
    // just made turns it true.
    for (qsizetype i = 0; !remake && i < drafts.size(); ++i)
        remake = m_rowWidgets[i].madeWhenShown != drafts[i].made.has_value();
    if (remake) {
        for (QWidget *box : {m_rows, m_parentRow}) {
            QLayout *layout = box->layout();
            while (QLayoutItem *item = layout->takeAt(0)) {
                // Deferred because rebuild() is reached from the rows' own edit signals, so a
                // widget removed here may still be in the middle of emitting.
                if (QWidget *widget = item->widget())
                    widget->deleteLater();
                // takeAt() hands the item over to the caller, and deleting it leaves its widget
                // alone.
                delete item;
            }
        }
        m_rowWidgets.clear();
        for (qsizetype i = 0; i < drafts.size(); ++i) {
            // The row remembers the draft's id, not its position, so an edit reaches the right
            // draft whatever its place in the list. If the draft is gone, the edit is dropped.
            const QUuid id = drafts[i].id;
            auto write = [this, id](const std::function<void(DraftIssue &)> &change) {
                const QList<DraftIssue> &now = m_model.drafts();
                for (qsizetype at = 0; at < now.size(); ++at) {
                    if (now[at].id == id) {
                        // Copied from the model's current draft, so `made` and the failure texts
                        // recorded since the row was built survive the edit.
                        DraftIssue edited = now[at];
                        change(edited);
                        m_model.setDraft(at, edited);
                        return;
                    }
                }
            };
            Row row = draftEditors(drafts[i], m_model.repos(), false, write, m_rows);
            m_rows->layout()->addWidget(row.editors);
            m_rowWidgets.append(row);
        }
        // The old pointers lead to widgets about to be deleted. Left in place when no parent is
        // shown, they would be used by showOutcome() further down.
        m_parentWidgets = {};
        if (showsParent) {
            auto write = [this](const std::function<void(DraftIssue &)> &change) {
                // newParent() is copied and changed only if a parent is still set; an edit can't
                // bring back one that was removed.
                if (std::optional<DraftIssue> edited = m_model.newParent()) {
                    change(*edited);
                    m_model.setNewParent(edited);
                }
            };
            m_parentWidgets = draftEditors(*parent, m_model.repos(), true, write, m_parentRow);
            m_parentRow->layout()->addWidget(m_parentWidgets.editors);
        }
        // Records what the rows now show for the next comparison. If these fell behind, each
        // keystroke would make the rows again and lose the cursor.
        m_shownIds = ids;
        m_shownParent = showsParent;
        m_shownRepos = m_model.repos();
    }
    for (qsizetype i = 0; i < drafts.size() && i < m_rowWidgets.size(); ++i) {
        showOutcome(m_rowWidgets[i].made, m_rowWidgets[i].outcome, drafts[i]);
        // A draft left out is drawn at half strength; it can be taken back in.
        QWidget *editors = m_rowWidgets[i].editors;
        // Passing null also deletes the effect in place. The test in the other branch keeps a
        // faded row from getting a new effect at each change.
        if (drafts[i].include)
            editors->setGraphicsEffect(nullptr);
        else if (!editors->graphicsEffect()) {
            auto *faded = new QGraphicsOpacityEffect(editors);
            faded->setOpacity(0.5);
            editors->setGraphicsEffect(faded);
        }
    }
    // The pointer is null while no parent row is shown, even if the model holds a new parent.
    if (m_parentWidgets.outcome && parent)
        showOutcome(m_parentWidgets.made, m_parentWidgets.outcome, *parent);
    m_noParent->setVisible(!m_toggle && !parent);
    // The heading counts drafts taken in, made or not; the button counts what is still to do. With
    // five drafts, one left out and two of the others made, they read "4 of 5 issues" and "Create
    // 2 Issues".
    const qsizetype included = std::count_if(drafts.cbegin(), drafts.cend(), [](const DraftIssue &d) { return d.include; });
    const qsizetype toMake = std::count_if(drafts.cbegin(), drafts.cend(), [](const DraftIssue &d) { return d.include && !d.made; });
    const bool anyMade = std::any_of(drafts.cbegin(), drafts.cend(), [](const DraftIssue &d) { return d.made.has_value(); });
    m_count->setText(QStringLiteral("%1 of %2 issues").arg(included).arg(drafts.size()));
    m_working->setVisible(m_model.working());
    m_spinner->setVisible(m_model.working());
    m_status->setText(m_model.status());
    m_status->setVisible(!m_model.status().isEmpty());
    m_close->setText(anyMade ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    m_create->setText(m_model.creating() ? QStringLiteral("Creating") : QStringLiteral("Create %1 Issues").arg(toMake));
    // Disabled during a run because a draft is marked only after its request returns; a second run
    // alongside would post those not yet marked again.
    m_create->setEnabled(!m_model.working() && !m_model.creating() && toMake > 0);
}

void DraftIssuesSheet::confirm()
{
    // Another click while the question is up opens no second box.
    if (m_confirmation && m_confirmation->isVisible())
        return;
    const QString question = QStringLiteral("Create these issues on GitHub?");
    auto *box = new QMessageBox(QMessageBox::Question, question, question, QMessageBox::Cancel, this);
    // The question heads the box itself as well: where no window manager draws a title bar, the
    // window title alone would go unseen.
    box->setInformativeText(m_model.confirmationMessage(bool(m_creation.boardAdd)));
    QPushButton *create = box->addButton(QStringLiteral("Create Issues"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the answer arrives through this signal. Any button but Create
    // Issues leaves the drafts as they are.
    connect(box, &QMessageBox::buttonClicked, this, [this, create](QAbstractButton *clicked) {
        if (clicked == create)
            createConfirmed();
    });
    m_confirmation = box;
    box->open();
}

// The API is fetched at this point rather than when the sheet opened. With no source for it, or
// none given, createDraftedIssues() returns without doing anything.
void DraftIssuesSheet::createConfirmed()
{
    // Not bound to the sheet: closing it does not stop issues half made.
    std::optional<GitHubAPI> api = m_creation.api ? m_creation.api() : std::nullopt;
    // The coroutine takes its arguments by value, so it needs nothing of the sheet after this
    // call; the model's own QPointer guards the rest of its run.
    async::detach(m_model.createDraftedIssues(std::move(api), m_creation.records, m_creation.boardAdd), lcHarness(),
                  QStringLiteral("making drafted issues"));
}
