/*
 * Keeps the user's ticks in two sets of file paths and draws the check boxes and the share button
 * from them. A toggled box calls setShared or setCommitted, which change the sets and then call
 * refresh() to redraw, so the widgets follow the sets and not the other way round. share() takes a
 * snapshot of the sets and hands it to the session store in a detached coroutine, which returns to
 * the sheet if it still exists, to close it or to show an error.
 */
#include "sessions/views/ShareDocumentsSheet.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "platform/Symbols.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionStore.h"
#include "ui/PathLabel.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace sharesheet {

QString warningText(bool onServer)
{
    return QStringLiteral("Documents can hold customer details, contracts or other sensitive information. Tick each one "
                          "Claude may read. Claude runs as you")
           + (onServer ? QStringLiteral(" on your server") : QStringLiteral(" on this computer"))
           + QStringLiteral(", and the files are copied into the session's folder, which isn't committed. Claude is asked "
                            "to commit only those marked Commit, with the plan: a request, which Dovrin can't enforce.");
}

QString fileSizeText(const QString &path)
{
    // A path that doesn't exist counts as 0 bytes. The SI format counts in thousands, here with
    // one decimal, so 1,234,567 bytes read "1.2 MB" in an English locale.
    const QFileInfo info(path);
    return QLocale().formattedDataSize(info.exists() ? info.size() : 0, 1, QLocale::DataSizeSIFormat);
}

} // namespace sharesheet

ShareDocumentsSheet::ShareDocumentsSheet(SessionStore &sessions, CodeSession session, QStringList files, QWidget *parent)
    : QDialog(parent)
    , m_sessions(sessions)
    , m_session(std::move(session))
    , m_files(std::move(files))
{
    setObjectName(QStringLiteral("shareDocumentsSheet"));
    setWindowTitle(QStringLiteral("Share with Claude?"));
    setFixedWidth(620);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    QLabel *title = kit::label(QStringLiteral("Share with Claude?"), TextStyle::Title3, ThemeColor::TextPrimary, this);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);

    auto *warningRow = new QHBoxLayout;
    auto *shield = new QLabel(this);
    shield->setPixmap(Symbols::pixmap(u"exclamationmark.shield.fill", theme::color(ThemeColor::Orange), QSize(16, 16),
                                      devicePixelRatioF()));
    shield->setAlignment(Qt::AlignTop);
    warningRow->addWidget(shield);
    // An absent connect command and an empty one both fold to an empty string, so both give the
    // "on this computer" wording.
    m_warning = kit::label(sharesheet::warningText(!m_session.connect.value_or(QString()).isEmpty()), TextStyle::Callout,
                           ThemeColor::TextPrimary, this)->wrapping();
    m_warning->setObjectName(QStringLiteral("warning"));
    warningRow->addWidget(m_warning, 1);
    column->addLayout(warningRow);

    // The files scroll inside a sheet that a long list would push past the screen's edge.
    auto *list = new QWidget(this);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    const QFileIconProvider icons;
    for (const QString &file : std::as_const(m_files)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *icon = new QLabel(list);
        icon->setPixmap(icons.icon(QFileInfo(file)).pixmap(28, 28));
        row->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        auto *name = new PathLabel(list, Qt::ElideMiddle);
        name->setObjectName(QStringLiteral("fileName"));
        name->setText(QFileInfo(file).fileName());
        kit::setTextStyle(name, TextStyle::Body, ThemeColor::TextPrimary);
        lines->addWidget(name);
        QLabel *size = kit::label(sharesheet::fileSizeText(file), TextStyle::Caption, ThemeColor::TextSecondary, list);
        size->setObjectName(QStringLiteral("fileSize"));
        lines->addWidget(size);
        row->addLayout(lines, 1);
        auto *shareBox = new QCheckBox(QStringLiteral("Share"), list);
        shareBox->setObjectName(QStringLiteral("share"));
        auto *commitBox = new QCheckBox(QStringLiteral("Commit with the plan"), list);
        commitBox->setObjectName(QStringLiteral("commit"));
        // The path is captured by value because the handler outlives the loop variable.
        connect(shareBox, &QCheckBox::toggled, this, [this, file](bool on) { setShared(file, on); });
        connect(commitBox, &QCheckBox::toggled, this, [this, file](bool on) { setCommitted(file, on); });
        row->addWidget(shareBox);
        row->addWidget(commitBox);
        rows->addLayout(row);
        // Appended in step with m_files, so index i means the same file in the three lists.
        // refresh() reaches the boxes by that index.
        m_shareBoxes.append(shareBox);
        m_commitBoxes.append(commitBox);
    }

    m_body = screenfit::scrollingBody(list, this);
    m_body->setObjectName(QStringLiteral("files"));
    m_body->setVisible(!m_files.isEmpty());
    column->addWidget(m_body, 1);

    m_errorLabel = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_errorLabel->setObjectName(QStringLiteral("error"));
    column->addWidget(m_errorLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_share = new QPushButton(this);
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_share->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_share, &QPushButton::clicked, this, &ShareDocumentsSheet::share);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_share);
    column->addLayout(buttons);

    // Share is offered only while Claude runs to read the message.
    connect(&m_sessions, &SessionStore::terminalsChanged, this, [this](const QUuid &id) {
        // The signal names the session whose terminals changed; another session's terminals have
        // no bearing on this button.
        if (id == m_session.id)
            refresh();
    });
    refresh();
}

// refresh() leaves the height alone while the sheet is hidden, so the first fit happens here.
void ShareDocumentsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // As tall as the files need where the screen has room.
    screenfit::fitToBody(this, m_body);
}

// Keeps the committed files a subset of the shared ones: unticking Share also drops the commit
// mark. Ticking Share again leaves Commit unticked, and the user has to choose it anew.
void ShareDocumentsSheet::setShared(const QString &file, bool shared)
{
    if (shared) {
        m_shared.insert(file);
    } else {
        m_shared.remove(file);
        m_committed.remove(file);
    }
    refresh();
}

void ShareDocumentsSheet::setCommitted(const QString &file, bool committed)
{
    // A commit mark for a file that isn't shared is treated as an untick, and refresh() puts the
    // box back to match the set.
    if (committed && m_shared.contains(file))
        m_committed.insert(file);
    else
        m_committed.remove(file);
    refresh();
}

void ShareDocumentsSheet::refresh()
{
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const QString &file = m_files.at(i);
        // Without the blockers, setChecked would emit toggled, which calls a setter and so this
        // method again in the middle of the loop. They let go at the end of each pass, so the
        // user's own clicks still arrive.
        const QSignalBlocker quietShare(m_shareBoxes[i]);
        const QSignalBlocker quietCommit(m_commitBoxes[i]);
        m_shareBoxes[i]->setChecked(m_shared.contains(file));
        m_commitBoxes[i]->setChecked(m_committed.contains(file));
        m_commitBoxes[i]->setEnabled(m_shared.contains(file));
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_share->setText(m_working ? QStringLiteral("Sharing") : QStringLiteral("Share ") + QString::number(m_shared.size()));
    m_share->setEnabled(!m_shared.isEmpty() && !m_working && m_sessions.isTerminalRunning(m_session.id));
    // An error grows the sheet rather than squeezing the files and buttons together; what the
    // screen cannot hold of the files scrolls.
    if (isVisible())
        screenfit::fitToBody(this, m_body);
}

void ShareDocumentsSheet::share()
{
    // Repeats the conditions that enable the button, since this public method can be called
    // without it. m_working keeps a second call from starting another share while the first runs.
    if (m_shared.isEmpty() || m_working || !m_sessions.isTerminalRunning(m_session.id))
        return;
    m_working = true;
    refresh();
    // Walks m_files because a QSet keeps no order. For files a, b, c with a and c shared and c
    // marked to commit, this gives (a, false), (c, true). The list is fixed here, so ticks changed
    // while the copy runs don't alter it.
    QList<std::pair<QString, bool>> picked;
    for (const QString &file : std::as_const(m_files))
        if (m_shared.contains(file))
            picked.append({file, m_committed.contains(file)});
    // The share goes on when the sheet closes: the copies, the record and the message to Claude.
    async::detach(
        [](SessionStore *sessions, QPointer<ShareDocumentsSheet> sheet, QList<std::pair<QString, bool>> files,
           QUuid id) -> QCoro::Task<> {
            // The coroutine gets what it needs as parameters, which live in its own frame.
            // Captures would sit in the lambda object, which is gone at the end of the statement,
            // while the coroutine may still be waiting.
            std::optional<QString> failure;
            try {
                auto sharing = sessions->shareDocuments(std::move(files), id);
                co_await std::move(sharing);
            } catch (const AppError &error) {
                failure = error.message();
            } catch (const std::exception &) {
                failure = QStringLiteral("Couldn't copy the documents.");
            }
            // The sheet may have been deleted during the wait; the QPointer is then null and there
            // is nobody left to tell.
            if (!sheet)
                co_return;
            sheet->m_working = false;
            if (failure) {
                // With m_working already cleared, refresh() shows the message and offers the share
                // again for a retry with the same ticks.
                sheet->m_error = failure;
                sheet->refresh();
                co_return;
            }
            sheet->accept();
        }(&m_sessions, QPointer(this), std::move(picked), m_session.id),
        lcSessions(), QStringLiteral("sharing documents with a planning session"));
}
