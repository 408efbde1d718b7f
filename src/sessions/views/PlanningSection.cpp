/*
 * Shows what a planning session is about and which documents were shared into it, and lets the
 * user share more. The constructor builds the fixed rows, and showDocuments() rebuilds the
 * document rows above the Share button whenever the stored planning record differs from the copy
 * held here. Picked files go from pickDocuments() to share(), which opens a ShareDocumentsSheet
 * for confirmation. New rows come back through the store's sessionsChanged signal, not from the
 * sheet directly.
 */
#include "sessions/views/PlanningSection.h"

#include "platform/Symbols.h"
#include "sessions/SessionStore.h"
#include "ui/PathLabel.h"
#include "sessions/views/ShareDocumentsSheet.h"
#include "ui/SettingsForm.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// exec() blocks the caller in an event loop of its own until the dialog is answered. Cancelling
// gives an empty list, which pickDocuments() takes as nothing to do.
QStringList pickWithFileDialog(QWidget *over)
{
    const std::unique_ptr<QFileDialog> dialog = PlanningSection::pickDialog(over);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

} // namespace

QString PlanningSection::pickMessage()
{
    return QStringLiteral("Documents for Claude to read while planning. You'll confirm each before it's shared.");
}

std::unique_ptr<QFileDialog> PlanningSection::pickDialog(QWidget *over)
{
    const QString message = pickMessage();
    auto dialog = std::make_unique<QFileDialog>(over, message);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, so that the message stands as a line of its own under the file list: a
    // desktop's native dialog has no place for one and would show it only as its title.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // If the dialog's layout is not a grid, the line is left out and the message stands just in
    // the title.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        QLabel *line = kit::label(message, TextStyle::Body, ThemeColor::TextSecondary, dialog.get())->wrapping();
        line->setObjectName(QStringLiteral("pickMessage"));
        // rowCount() is one past the last row, so the line gets a new row at the bottom, across
        // all columns.
        grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

PlanningSection::PlanningSection(SessionStore &sessions, const CodeSession &session, QWidget *parent)
    : QWidget(parent)
    , m_sessions(sessions)
    , m_session(session)
    , m_picker(pickWithFileDialog)
{
    setObjectName(QStringLiteral("planningSection"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // For a session without planning the widget stays empty and hidden. The store is not connected
    // either, so a later change does not bring it up.
    if (!session.planning) {
        hide();
        return;
    }
    const settingsform::Section section = settingsform::section(QStringLiteral("Planning"), page);
    m_form = section.form;
    m_topic = kit::label(session.planning->topic, TextStyle::Body, ThemeColor::TextPrimary)->wrapping();
    m_topic->setObjectName(QStringLiteral("planningTopic"));
    QFont font = m_topic->font();
    font.setWeight(QFont::DemiBold);
    m_topic->setFont(font);
    m_form->addRow(m_topic);
    if (session.planning->documentPath) {
        auto *path = new PathLabel(nullptr, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("startingFrom"));
        path->setText(*session.planning->documentPath);
        m_form->addRow(QStringLiteral("Starting from"), path);
    }
    m_shareButton = new QPushButton(QStringLiteral("Share Documents"));
    m_shareButton->setObjectName(QStringLiteral("shareDocuments"));
    m_shareButton->setToolTip(
        QStringLiteral("Pick documents for Claude to read; each is confirmed first. You can also drop them on the terminal."));
    connect(m_shareButton, &QPushButton::clicked, this, &PlanningSection::pickDocuments);
    m_form->addRow(m_shareButton);
    // Needs the Share button in the form already, since the document rows are placed relative to
    // it.
    showDocuments();
    // A share adds its documents to the stored record.
    connect(&m_sessions, &SessionStore::sessionsChanged, this, [this] {
        const CodeSession *now = m_sessions.session(m_session.id);
        // sessionsChanged also comes for changes that don't concern this section; comparing the
        // records avoids rebuilding the rows then. If the session is gone from the store, the last
        // known rows stay.
        if (!now || now->planning == m_session.planning)
            return;
        // Just the planning record is taken over. The topic and starting path rows keep what the
        // constructor gave them.
        m_session.planning = now->planning;
        showDocuments();
    });
}

void PlanningSection::showDocuments()
{
    // removeRow() deletes the row's widgets as well, so the pointers in m_documentRows are dead
    // afterwards and the list is cleared straight away.
    for (QWidget *row : std::as_const(m_documentRows))
        m_form->removeRow(row);
    m_documentRows.clear();
    if (!m_session.planning)
        return;
    int position = -1;
    QFormLayout::ItemRole role;
    // Looked up after the old rows are gone, because removing them moves the button up.
    m_form->getWidgetPosition(m_shareButton, &position, &role);
    for (const PlanningInfo::Document &document : std::as_const(m_session.planning->documents)) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("sharedDocument"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        icon->setPixmap(Symbols::pixmap(u"doc", theme::color(ThemeColor::TextSecondary), QSize(14, 14), devicePixelRatioF()));
        line->addWidget(icon);
        auto *name = new PathLabel(row, Qt::ElideMiddle);
        name->setObjectName(QStringLiteral("documentName"));
        name->setText(document.name);
        kit::setTextStyle(name, TextStyle::Body, ThemeColor::TextPrimary);
        line->addWidget(name, 1);
        QLabel *mark = document.commit
                           ? kit::label(QStringLiteral("Committed with the plan"), TextStyle::Caption, ThemeColor::Orange, row)
                           : kit::label(QStringLiteral("Not committed"), TextStyle::Caption, ThemeColor::TextSecondary, row);
        mark->setObjectName(QStringLiteral("commitMark"));
        line->addWidget(mark);
        // Each insert pushes the button down by one. With the button at row 2, two documents land
        // in rows 2 and 3 in their stored order, and the button ends at row 4.
        m_form->insertRow(position++, row);
        m_documentRows.append(row);
    }
}

// Reads the rows back from the widgets. The object names must match those set in showDocuments(),
// as the pointers found are used without a check.
QList<std::pair<QString, QString>> PlanningSection::documentRows() const
{
    QList<std::pair<QString, QString>> rows;
    for (const QWidget *row : m_documentRows)
        rows.append({row->findChild<PathLabel *>(QStringLiteral("documentName"))->path(),
                     row->findChild<QLabel *>(QStringLiteral("commitMark"))->text()});
    return rows;
}

void PlanningSection::pickDocuments()
{
    // The picker is a stored callable, by default the file dialog above; an empty one counts as no
    // files picked.
    const QStringList files = m_picker ? m_picker(this) : QStringList();
    if (!files.isEmpty())
        share(files);
}

ShareDocumentsSheet *PlanningSection::share(const QStringList &files)
{
    // Callers have to allow for null, which is what a session without planning gives.
    if (!m_session.planning)
        return nullptr;
    // A sheet starts from its own files each time; the one still open gives way.
    if (m_sheet)
        m_sheet->close();
    // The sheet gets the session as the store has it now, and falls back to the copy held here if
    // the store no longer knows it.
    const CodeSession *now = m_sessions.session(m_session.id);
    m_sheet = new ShareDocumentsSheet(m_sessions, now ? *now : m_session, files, this);
    // Closing deletes the sheet, so the returned pointer should not be kept beyond that.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}
