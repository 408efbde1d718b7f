/*
 * Builds the editors for an issue's project board fields and keeps them in step with an
 * IssueBoardFields model. A user's edit goes from a BoardFieldEditor through its callback into the
 * model's edit(); the model's changed signal leads to modelChanged(), which rebuilds the board
 * sections if their make-up differs and then has refresh() push values, errors and busy states
 * into the widgets. Values therefore travel both ways, and setValue() is written so that showing a
 * value does not count as an edit. Loading waits for the first show event, while saving, adding,
 * removing and signing out are started through async::detach. At the end, registerViews() plugs
 * the whole widget into the issue views as a factory.
 */
#include "boards/ProjectFieldsSections.h"

#include "boards/BoardWrites.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QAction>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a widget with a horizontal, margin-free layout and hands that layout back through
// `layout`. The pointer is written unconditionally, so it must not be null.
QWidget *row(QWidget *parent, int spacing, QHBoxLayout **layout)
{
    auto *host = new QWidget(parent);
    auto *across = new QHBoxLayout(host);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(spacing);
    *layout = across;
    return host;
}

//! A red line with the warning symbol, in the caption font unless `body`.
QLabel *errorLabel(QWidget *parent, bool body = false)
{
    auto *label = kit::label(QString(), body ? TextStyle::Body : TextStyle::Caption, ThemeColor::Red, parent)->wrapping();
    // Starts hidden; refresh() shows it once there is an error to tell.
    label->hide();
    return label;
}

// Puts the sign in front of an empty text too, so callers have to hide the label when there is no
// error rather than rely on its text being empty.
QString warning(const QString &text)
{
    return QStringLiteral("⚠ ") + text;
}

} // namespace

// --- One field's editor ---------------------------------------------------------------------------

BoardFieldEditor::BoardFieldEditor(const ProjectField &field, std::function<void(const Value &)> onEdit, QWidget *parent)
    : QWidget(parent)
    , m_kind(field.kind)
    , m_options(field.options)
    , m_onEdit(std::move(onEdit))
    , m_today([] { return QDate::currentDate(); })
{
    // `across` is the layout the inputs are added to. It starts as the host's own row, but the
    // Date case points it at an inner row, which is why later code asks host->layout() for the
    // outer one.
    QHBoxLayout *across = nullptr;
    auto *host = row(this, 6, &across);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(host);
    switch (m_kind) {
    case ProjectField::Kind::SingleSelect:
    case ProjectField::Kind::Iteration:
        m_menu = new QComboBox(host);
        m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // "None" takes row 0, so option i of m_options sits at row i + 1. The handler below and
        // setValue() both count on this shift.
        m_menu->addItem(QStringLiteral("None"));
        for (const ProjectFieldOption &option : m_options)
            m_menu->addItem(option.name, option.id);
        // `activated` comes from the user's choice, not from setCurrentIndex(). Row 0 gives an
        // empty value; row 3 gives m_options.at(2).
        connect(m_menu, &QComboBox::activated, this, [this](int index) {
            m_value = index <= 0 ? Value() : Value(ProjectFieldValue::option(m_options.at(index - 1).id));
            m_onEdit(m_value);
        });
        across->addWidget(m_menu);
        break;
    case ProjectField::Kind::Text:
        m_text = new QLineEdit(host);
        m_text->setPlaceholderText(QStringLiteral("Value"));
        m_text->setMinimumWidth(160);
        m_text->setMaximumWidth(240);
        // Every keystroke is the field's value; an empty text is none.
        connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_value = text.isEmpty() ? Value() : Value(ProjectFieldValue::text(text));
            m_onEdit(m_value);
        });
        across->addWidget(m_text);
        break;
    case ProjectField::Kind::Number: {
        across->setSpacing(4);
        m_text = new QLineEdit(host);
        m_text->setPlaceholderText(QStringLiteral("Number"));
        m_text->setAlignment(Qt::AlignRight);
        m_text->setFixedWidth(110);
        // textEdited is sent for typing but not for setText(), so the texts written by setValue()
        // and step() do not come back through numberTyped().
        connect(m_text, &QLineEdit::textEdited, this, &BoardFieldEditor::numberTyped);
        across->addWidget(m_text);
        auto *stepper = new QWidget(host);
        stepper->setAccessibleName(QStringLiteral("Adjust"));
        auto *updown = new QVBoxLayout(stepper);
        updown->setContentsMargins(0, 0, 0, 0);
        updown->setSpacing(0);
        m_up = new QToolButton(stepper);
        m_up->setArrowType(Qt::UpArrow);
        m_up->setFixedSize(16, 11);
        m_down = new QToolButton(stepper);
        m_down->setArrowType(Qt::DownArrow);
        m_down->setFixedSize(16, 11);
        updown->addWidget(m_up);
        updown->addWidget(m_down);
        connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
        connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
        across->addWidget(stepper);
        break;
    }
    case ProjectField::Kind::Date: {
        // The picker and its clear button share a row of their own so that setValue() can swap
        // them as one for "Set Date". From here on `across` is that inner row's layout.
        m_dateRow = row(host, 6, &across);
        m_date = new QDateEdit(m_dateRow);
        m_date->setCalendarPopup(true);
        m_date->setDisplayFormat(QStringLiteral("d MMM yyyy"));
        // This signal follows every change of the date, including one made by setDate(), so
        // setValue() has to silence the widget while it writes.
        connect(m_date, &QDateEdit::userDateChanged, this, [this](QDate day) {
            m_value = ProjectFieldValue::date(day);
            m_onEdit(m_value);
        });
        across->addWidget(m_date);
        m_clearDate = new QToolButton(m_dateRow);
        m_clearDate->setAutoRaise(true);
        m_clearDate->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), theme::color(ThemeColor::TextSecondary)));
        m_clearDate->setToolTip(QStringLiteral("Clear"));
        // Clearing empties the value and reports it, but leaves the row on screen. Only setValue()
        // switches between the date row and "Set Date", so the swap happens when the owner sends
        // the value back; the same goes for "Set Date" below.
        connect(m_clearDate, &QToolButton::clicked, this, [this] {
            m_value.reset();
            m_onEdit(m_value);
        });
        across->addWidget(m_clearDate);
        m_setDate = new QPushButton(QStringLiteral("Set Date"), host);
        connect(m_setDate, &QPushButton::clicked, this, [this] {
            const QDate today = m_today();
            // An invalid day from the clock becomes no value instead of a date value holding an
            // invalid day.
            m_value = today.isValid() ? Value(ProjectFieldValue::date(today)) : Value();
            m_onEdit(m_value);
        });
        auto *hostRow = static_cast<QHBoxLayout *>(host->layout());
        hostRow->addWidget(m_dateRow);
        hostRow->addWidget(m_setDate);
        break;
    }
    }
    // The input goes by its field's name, as the row's label reads, for those who do not see the row.
    for (QWidget *input : {static_cast<QWidget *>(m_menu), static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_date)})
        if (input)
            input->setAccessibleName(field.name);
    // As wide as the content; the row's label sits at the left.
    static_cast<QHBoxLayout *>(host->layout())->addStretch(1);
    // Comes last because setValue() writes to the widgets made above for this kind. It does not
    // call m_onEdit, so building an editor reports no edit.
    setValue(field.value);
}

// Brings the widget in line with the owner's value without reporting an edit. It also runs while
// the user is typing, since refresh() calls it for each field, so text that already agrees is left
// alone: setText() would move the cursor to the end and drop the selection and undo history.
void BoardFieldEditor::setValue(const Value &value)
{
    switch (m_kind) {
    case ProjectField::Kind::SingleSelect:
    case ProjectField::Kind::Iteration: {
        // Stays 0, the "None" row, for an empty value or an option id that is not in the list. A
        // match at i = 2 selects row 3.
        int index = 0;
        if (value && value->asOption()) {
            for (qsizetype i = 0; i < m_options.size(); ++i) {
                if (m_options.at(i).id == value->asOption()->id) {
                    index = int(i) + 1;
                    break;
                }
            }
        }
        const QSignalBlocker quiet(m_menu);
        m_menu->setCurrentIndex(index);
        break;
    }
    case ProjectField::Kind::Text: {
        const QString text = value && value->asText() ? value->asText()->text : QString();
        if (m_text->text() != text)
            m_text->setText(text);
        break;
    }
    case ProjectField::Kind::Number: {
        // Both sides are optionals, and two empty ones are equal: with no value set, a text that
        // does not parse yet stays in the field instead of being wiped in mid-typing.
        const std::optional<double> number = value && value->asNumber() ? std::optional(value->asNumber()->number) : std::nullopt;
        // What the user typed stays as typed while it reads as the same number.
        if (numberfield::parse(m_text->text()) != number)
            m_text->setText(numberfield::format(number));
        break;
    }
    case ProjectField::Kind::Date: {
        const bool has = value && value->asDate();
        m_dateRow->setVisible(has);
        m_setDate->setVisible(!has);
        // The date is written only when it differs, and with signals blocked; otherwise showing a
        // stored day would run the userDateChanged handler and report it as the user's edit.
        if (has && m_date->date() != value->asDate()->date) {
            const QSignalBlocker quiet(m_date);
            m_date->setDate(value->asDate()->date);
        }
        break;
    }
    }
    // Kept for every kind, as numberTyped() compares against this value and step() counts on from
    // it.
    m_value = value;
}

// Turns typed text into a number value and reports real changes only. The text is filtered first,
// then an empty text clears the value, and anything else has to parse to count.
void BoardFieldEditor::numberTyped(const QString &text)
{
    const QString kept = numberfield::filtered(text);
    if (kept != text) {
        // setText() does not send textEdited, so the filtered text is passed on by hand. Without
        // that call the value would not follow the corrected text.
        m_text->setText(kept);
        return numberTyped(kept);
    }
    const QString trimmed = kept.trimmed();
    const std::optional<double> current = m_value && m_value->asNumber() ? std::optional(m_value->asNumber()->number) : std::nullopt;
    if (trimmed.isEmpty()) {
        // Emptying a field that held a number reports the clearing once; a field without a value,
        // or one holding only spaces, reports nothing.
        if (current) {
            m_value.reset();
            m_onEdit(m_value);
        }
        return;
    }
    const std::optional<double> number = numberfield::parse(trimmed);
    // Text that does not parse leaves the last value standing with no report. Text that parses to
    // the current number is no edit either: if the value is 1.5, going on to "1.50" keeps it as it
    // is.
    if (number && number != current) {
        m_value = ProjectFieldValue::number(*number);
        m_onEdit(m_value);
    }
}

// Adds `by` to the last accepted value, not to the text on screen. No value counts as 0, so the
// first click up gives 1 and the first click down gives -1; from 1.5, up gives 2.5.
void BoardFieldEditor::step(int by)
{
    const double current = m_value && m_value->asNumber() ? m_value->asNumber()->number : 0;
    const Value next = ProjectFieldValue::number(current + by);
    // The text is written before the report, so if m_onEdit leads back to setValue() with this
    // number, the field already reads as it and is not written again.
    m_text->setText(numberfield::format(current + by));
    m_value = next;
    m_onEdit(m_value);
}

// --- The sections ---------------------------------------------------------------------------------

ProjectFieldsSections::ProjectFieldsSections(IssueBoardFields::Access access, IssueStore &issues, QString org,
                                             QString issueId, std::function<void()> signOut, QWidget *parent)
    : QWidget(parent)
    , m_onSignOut(std::move(signOut))
    , m_now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("projectFieldsSections"));
    m_fields = new IssueBoardFields(std::move(access), issues, std::move(org), std::move(issueId), this);
    // The default question is a modal dialog, and exec() runs its own event loop until it closes.
    // Only a click on the destructive button yields true; Cancel or dismissing the box yields
    // false.
    m_confirm = [this](const QString &title, const QString &message) {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
        box.setInformativeText(message);
        QPushButton *go = kit::addDestructiveButton(&box, QStringLiteral("Remove from Project"));
        box.exec();
        return box.clickedButton() == go;
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The status section.
    m_status = new QWidget(this);
    auto *status = new QVBoxLayout(m_status);
    status->setContentsMargins(0, 4, 0, 4);
    status->setSpacing(8);
    status->addWidget(kit::label(QStringLiteral("Project"), TextStyle::Headline, ThemeColor::TextPrimary, m_status));
    QHBoxLayout *loadingRow = nullptr;
    auto *loading = row(m_status, 8, &loadingRow);
    m_loadingSpinner = new Spinner(16, loading);
    loadingRow->addWidget(m_loadingSpinner);
    m_statusText = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, loading)->wrapping();
    loadingRow->addWidget(m_statusText, 1);
    status->addWidget(loading);
    m_signOut = new QPushButton(QStringLiteral("Sign Out to Grant Access"), m_status);
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        if (m_onSignOut)
            m_onSignOut();
    });
    status->addWidget(m_signOut, 0, Qt::AlignLeft);
    column->addWidget(m_status);

    m_loadErrorSection = new QWidget(this);
    auto *failed = new QVBoxLayout(m_loadErrorSection);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->addWidget(kit::label(QStringLiteral("Project"), TextStyle::Headline, ThemeColor::TextPrimary, m_loadErrorSection));
    m_loadError = errorLabel(m_loadErrorSection, true);
    failed->addWidget(m_loadError);
    column->addWidget(m_loadErrorSection);

    m_boardsHost = new QWidget(this);
    m_boardsColumn = new QVBoxLayout(m_boardsHost);
    m_boardsColumn->setContentsMargins(0, 0, 0, 0);
    m_boardsColumn->setSpacing(12);
    column->addWidget(m_boardsHost);

    m_addSection = new QWidget(this);
    auto *add = new QVBoxLayout(m_addSection);
    add->setContentsMargins(0, 0, 0, 0);
    add->setSpacing(4);
    QHBoxLayout *addRow = nullptr;
    auto *addLine = row(m_addSection, 8, &addRow);
    m_addMenu = new QPushButton(QStringLiteral("Add to Project"), addLine);
    // The menu starts empty and belongs to its button; refresh() fills it with the boards the
    // issue can be added to.
    m_addMenu->setMenu(new QMenu(m_addMenu));
    addRow->addWidget(m_addMenu);
    m_addSpinner = new Spinner(16, addLine);
    addRow->addWidget(m_addSpinner);
    addRow->addStretch(1);
    add->addWidget(addLine);
    m_membershipError = errorLabel(m_addSection);
    add->addWidget(m_membershipError);
    m_addFooter = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, m_addSection);
    add->addWidget(m_addFooter);
    column->addWidget(m_addSection);
    // The stretch takes up spare height, so the sections stay together at the top.
    column->addStretch(1);

    connect(m_fields, &IssueBoardFields::changed, this, &ProjectFieldsSections::modelChanged);
    // Called by hand to show the model's present state before it has sent any signal. refresh()
    // touches nearly all the widgets above, so this has to stay after they are made.
    modelChanged();
}

ProjectFieldsSections::~ProjectFieldsSections() = default;

// With an empty function, askToRemove() returns without removing anything.
void ProjectFieldsSections::setConfirm(std::function<bool(const QString &, const QString &)> confirm)
{
    m_confirm = std::move(confirm);
}

// Clearing the stored structure makes modelChanged() find a difference as soon as there is a
// board, so its sections are built anew. Without boards both texts are empty and nothing needs
// building.
void ProjectFieldsSections::setClock(std::function<QDateTime()> now, QTimeZone zone)
{
    m_now = std::move(now);
    m_zone = std::move(zone);
    m_structure.clear(); // the editors take the new clock
    modelChanged();
}

void ProjectFieldsSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears, for instance after its tab or window was
    // hidden. The flag is set before the load starts, so later shows do not start another.
    if (m_started)
        return;
    m_started = true;
    async::detach(m_fields->load(), lcApp(), QStringLiteral("loading an issue's board fields"));
}

QString ProjectFieldsSections::structure() const
{
    QString out;
    for (const ProjectItem &item : m_fields->items()) {
        out += item.id + u'|' + item.projectTitle;
        for (const ProjectField &field : item.fields) {
            out += u';' + field.id + u':' + field.name + u':' + QString::number(int(field.kind));
            for (const ProjectFieldOption &option : field.options)
                out += u',' + option.id + u'=' + option.name;
        }
        out += u'\n';
    }
    return out;
}

void ProjectFieldsSections::modelChanged()
{
    const QString now = structure();
    // The rebuild has to come before refresh(), which looks up sections and editors by the ids of
    // the current items.
    if (now != m_structure) {
        m_structure = now;
        rebuildBoards();
    }
    refresh();
}

void ProjectFieldsSections::rebuildBoards()
{
    // Deleting a section takes its child widgets and its shortcut action along. The Board entries
    // hold plain pointers to them, so the list is cleared straight after, before anything can read
    // it.
    for (const Board &board : std::as_const(m_boards))
        delete board.section;
    m_boards.clear();
    for (const ProjectItem &item : m_fields->items()) {
        Board board;
        board.itemId = item.id;
        board.section = new QWidget(m_boardsHost);
        auto *column = new QVBoxLayout(board.section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        QHBoxLayout *header = nullptr;
        auto *headerRow = row(board.section, 6, &header);
        header->addWidget(kit::label(item.projectTitle, TextStyle::Headline, ThemeColor::TextPrimary, headerRow));
        board.spinner = new Spinner(10, headerRow);
        header->addWidget(board.spinner);
        header->addStretch(1);
        board.remove = new QPushButton(QStringLiteral("Remove"), headerRow);
        board.remove->setFlat(true);
        board.remove->setFont(theme::font(TextStyle::Caption));
        board.remove->setToolTip(QStringLiteral("Take this issue off ") + item.projectTitle);
        // The handlers capture the ids by value because `item` is only a reference into the
        // model's list, while the buttons live on after this loop.
        const QString itemId = item.id;
        connect(board.remove, &QPushButton::clicked, this, [this, itemId] { askToRemove(itemId); });
        header->addWidget(board.remove);
        column->addWidget(headerRow);

        auto *form = new QFormLayout;
        form->setContentsMargins(0, 0, 0, 0);
        form->setLabelAlignment(Qt::AlignLeft);
        for (const ProjectField &field : item.fields) {
            const QString fieldId = field.id;
            auto *editor = new BoardFieldEditor(field, [this, itemId, fieldId](const BoardFieldEditor::Value &value) {
                m_fields->edit(itemId, fieldId, value);
            }, board.section);
            // Today as the user counts it, whatever the offset from UTC.
            editor->setToday([this] { return boardwrites::pickedDay(m_now(), m_zone); });
            // Keyed by field id, which is how refresh() and editor() find the editor again.
            board.editors.insert(field.id, editor);
            form->addRow(field.name, editor);
        }
        column->addLayout(form);
        board.error = errorLabel(board.section);
        column->addWidget(board.error);

        QHBoxLayout *unsaved = nullptr;
        board.unsavedRow = row(board.section, 8, &unsaved);
        board.unsaved = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, board.unsavedRow);
        unsaved->addWidget(board.unsaved);
        unsaved->addStretch(1);
        board.revert = new QPushButton(QStringLiteral("Revert"), board.unsavedRow);
        // In a dialog, push buttons are auto-default, and Enter in one of the text fields could
        // otherwise press Revert and throw the edits away.
        board.revert->setAutoDefault(false);
        connect(board.revert, &QPushButton::clicked, this, [this, itemId] { m_fields->revert(itemId); });
        unsaved->addWidget(board.revert);
        board.save = new QPushButton(QStringLiteral("Save"), board.unsavedRow);
        kit::prominent(board.save);
        // Save answers from anywhere in its board's section.
        auto *saveKey = new QAction(QStringLiteral("Save"), board.section);
        saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        // Each board's section has its own Ctrl+S. Limiting it to the section and its children
        // lets the focused board answer; with a window-wide context, two boards would make the
        // shortcut ambiguous.
        saveKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        board.section->addAction(saveKey);
        const auto save = [this, itemId] {
            async::detach(m_fields->save(itemId), lcApp(), QStringLiteral("saving an issue's board fields"));
        };
        connect(board.save, &QPushButton::clicked, this, save);
        connect(saveKey, &QAction::triggered, this, save);
        unsaved->addWidget(board.save);
        column->addWidget(board.unsavedRow);
        m_boardsColumn->addWidget(board.section);
        m_boards.append(board);
    }
}

// Copies the model's state into the existing widgets and creates none apart from the menu's
// actions. It can run at any time after construction, and repeating it with an unchanged model
// leaves the same picture.
void ProjectFieldsSections::refresh()
{
    const IssueBoardFields &fields = *m_fields;
    const bool noAccess = fields.needsProjectAccess();
    // The cases are tried in order: missing access hides everything else, then loading, then an
    // issue on no board. A failed load must not read as "Not on a project board.", so that case
    // also asks for no load error. If none applies the text stays empty and the whole status
    // section is hidden.
    QString status;
    if (noAccess)
        status = QStringLiteral("Dovrin needs project access to show and edit this issue's board fields. Sign out and "
                                "back in to grant it.");
    else if (!fields.isLoaded())
        status = QStringLiteral("Loading");
    else if (fields.items().isEmpty() && !fields.loadError())
        status = QStringLiteral("Not on a project board.");
    m_statusText->setText(status);
    m_loadingSpinner->setVisible(!noAccess && !fields.isLoaded());
    m_signOut->setVisible(noAccess);
    m_status->setVisible(!status.isEmpty());

    // Without an error this sets the bare sign, which goes unseen because the label and its
    // section are hidden on the next lines.
    m_loadError->setText(warning(fields.loadError().value_or(QString())));
    m_loadError->setVisible(fields.loadError().has_value());
    m_loadErrorSection->setVisible(fields.loadError().has_value());

    for (const Board &board : std::as_const(m_boards)) {
        const ProjectItem *item = fields.item(board.itemId);
        // A section whose item the model no longer has is passed over instead of dereferencing
        // null.
        if (!item)
            continue;
        for (const ProjectField &field : item->fields) {
            if (BoardFieldEditor *editor = board.editors.value(field.id))
                editor->setValue(field.value);
        }
        const bool saving = fields.isSaving(board.itemId);
        board.spinner->setVisible(saving);
        // The busy state is not tied to one board: while the issue is being added to or taken off
        // any board, Remove is disabled in every section, and so is the add menu below.
        board.remove->setEnabled(!fields.isMembershipBusy());
        const QString error = fields.saveError(board.itemId);
        board.error->setText(warning(error));
        board.error->setVisible(!error.isEmpty());
        const QString unsaved = fields.unsavedText(board.itemId);
        board.unsaved->setText(unsaved);
        // The row with Revert and Save is on screen only while the model has unsaved text for this
        // board. During a save the row can stay, but both buttons are disabled.
        board.unsavedRow->setVisible(!unsaved.isEmpty());
        board.revert->setEnabled(!saving);
        board.save->setEnabled(!saving);
    }

    m_addSection->setVisible(fields.isLoaded() && !noAccess);
    const QList<OrgProject> addable = fields.addable();
    QMenu *menu = m_addMenu->menu();
    // The menu is filled anew on every refresh; clear() deletes the earlier actions it owns, so
    // entries do not pile up.
    menu->clear();
    for (const OrgProject &project : addable) {
        // `project` is captured by value, since the list it comes from is local and gone by the
        // time the action is chosen.
        menu->addAction(kit::buttonText(project.title), this, [this, project] {
            async::detach(m_fields->add(project), lcApp(), QStringLiteral("adding an issue to a board"));
        });
    }
    m_addMenu->setEnabled(!addable.isEmpty() && !fields.isMembershipBusy());
    m_addSpinner->setVisible(fields.isMembershipBusy());
    m_membershipError->setText(warning(fields.membershipError().value_or(QString())));
    m_membershipError->setVisible(fields.membershipError().has_value());
    m_addFooter->setText(fields.addFooter());
    m_addFooter->setVisible(!fields.addFooter().isEmpty());
}

// Asks before removing, because the field values on that board go with it. `item` serves only the
// title and may be null, in which case the question says "the project". It is not used after the
// question: the dialog runs an event loop in which the model may change, so the removal goes by
// id.
void ProjectFieldsSections::askToRemove(const QString &itemId)
{
    const ProjectItem *item = m_fields->item(itemId);
    const QString title = QStringLiteral("Remove this issue from ")
                          + (item ? item->projectTitle : QStringLiteral("the project")) + u'?';
    if (!m_confirm || !m_confirm(title, QStringLiteral("Its field values on that board are lost. The issue itself isn't changed.")))
        return;
    async::detach(m_fields->remove(itemId), lcApp(), QStringLiteral("taking an issue off a board"));
}

// Finds a board's widgets by item id, or null. The pointer leads into m_boards and holds only
// until the next rebuildBoards().
const ProjectFieldsSections::Board *ProjectFieldsSections::board(const QString &itemId) const
{
    for (const Board &candidate : m_boards) {
        if (candidate.itemId == itemId)
            return &candidate;
    }
    return nullptr;
}

QString ProjectFieldsSections::statusText() const
{
    // isHidden() tells whether the section itself was hidden, whereas isVisible() would also be
    // false while the parent window is not on screen. The other text getters here use it for the
    // same reason.
    return m_status->isHidden() ? QString() : m_statusText->text();
}

// Read from the model and not from the label, so the text comes without the warning sign;
// saveErrorText() and membershipErrorText() do likewise.
QString ProjectFieldsSections::loadErrorText() const
{
    return m_fields->loadError().value_or(QString());
}

// Null if the issue is not on that board or the board has no such field. The editor is deleted
// with its section, so the pointer should not be kept across a change of the model.
BoardFieldEditor *ProjectFieldsSections::editor(const QString &itemId, const QString &fieldId) const
{
    const Board *found = board(itemId);
    return found ? found->editors.value(fieldId) : nullptr;
}

QPushButton *ProjectFieldsSections::saveButton(const QString &itemId) const
{
    const Board *found = board(itemId);
    return found ? found->save : nullptr;
}

QPushButton *ProjectFieldsSections::revertButton(const QString &itemId) const
{
    const Board *found = board(itemId);
    return found ? found->revert : nullptr;
}

QPushButton *ProjectFieldsSections::removeButton(const QString &itemId) const
{
    const Board *found = board(itemId);
    return found ? found->remove : nullptr;
}

QString ProjectFieldsSections::unsavedText(const QString &itemId) const
{
    const Board *found = board(itemId);
    return found && !found->unsavedRow->isHidden() ? found->unsaved->text() : QString();
}

QString ProjectFieldsSections::saveErrorText(const QString &itemId) const
{
    return m_fields->saveError(itemId);
}

QPushButton *ProjectFieldsSections::addMenuButton() const
{
    return m_addSection->isHidden() ? nullptr : m_addMenu;
}

QString ProjectFieldsSections::addFooterText() const
{
    return m_addFooter->isHidden() ? QString() : m_addFooter->text();
}

QString ProjectFieldsSections::membershipErrorText() const
{
    return m_fields->membershipError().value_or(QString());
}

#include "shell/Shell.h"
#include "issues/IssueViews.h"
#include "shell/Registries.h"
#include "github/AuthStore.h"

class AuthStore;
class IssueStore;
class PersonalAccounts;
class ProjectStore;

namespace projectfields {

// Installs the factory that makes the board fields widget. It keeps a reference to `context` and
// looks the stores up on each call, so `context` has to outlive every use of the factory.
void registerViews(Shell &context)
{
    context.get<IssueViews>().makeBoardFields = [&context](const QString &org, const QString &issueId, QWidget *parent) -> QWidget * {
        AuthStore &auth = context.get<AuthStore>();
        // The api and the granted scopes are passed as functions and so are read afresh whenever
        // they are asked for, while the owner kind is worked out once, here. Both functions and
        // the sign-out callback hold `auth` by reference, so it must outlive the widget.
        IssueBoardFields::Access access{
            .api = [&auth] { return auth.api(); },
            .grantedScopes = [&auth] { return auth.grantedScopes(); },
            .owner = context.get<PersonalAccounts>().ownerKind(org),
            .boards = &context.get<ProjectStore>(),
        };
        // The widget is owned by `parent`; with a null parent the caller has to delete it.
        return new ProjectFieldsSections(std::move(access), context.get<IssueStore>(), org, issueId, [&auth] {
            async::detach(auth.signOut(), lcApp(), QStringLiteral("signing out to grant project access"));
        }, parent);
    };
}

} // namespace projectfields
