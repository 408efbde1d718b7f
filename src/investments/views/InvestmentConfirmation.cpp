/*
 * Shows a sheet listing a batch of pending investment changes and, once confirmed, writes them to
 * GitHub one after another. attach listens to the prompt and opens a sheet for a new batch; the
 * sheet's constructor builds one row per change, and its confirm button starts the coroutine
 * apply. That run moves through the batch in order, marks each row through setRow, and keeps count
 * and scroll position through showProgress. The flags m_applying, m_stopping and m_finished decide
 * what the two buttons do at any moment. When the sheet finishes, attach clears the prompt.
 */
#include "investments/views/InvestmentConfirmation.h"

#include "boards/BoardWrites.h"
#include "boards/FieldWrites.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "investments/InvestmentWriter.h"
#include "issues/IssueStore.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace investmentconfirmation {

QString title(qsizetype count)
{
    return count == 1 ? QStringLiteral("Update 1 issue on GitHub?")
                      : QStringLiteral("Update ") + QString::number(count) + QStringLiteral(" issues on GitHub?");
}

// Empty for Dovrin tracking, in which case the constructor adds no explanation label. The switch
// has no default, and any kind without a text of its own falls through to the empty string.
QString explanation(const InvestmentTracking &tracking)
{
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return QStringLiteral("This org tracks investments with labels, so each issue gets its category's label and loses the "
                              "other categories' labels. A label a repository doesn't have yet is created there.");
    case InvestmentTracking::Kind::ProjectField:
        return QStringLiteral("This org tracks investments with ") + tracking.field + QStringLiteral(" on ") + tracking.projectTitle
               + QStringLiteral(", so each issue's ") + tracking.field
               + QStringLiteral(" is set to its category. Issues not on the board are added to it.");
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return {};
}

// `done` counts every change attempted, failed ones included, so the updated number is done -
// failed. With total 5, done 3 and failed 1 the text is "Stopped: 2 updated, 1 failed, 2 not
// written."; with total 3, done 3 and failed 1 it is "2 updated, 1 failed." The wording depends on
// what is left over, not on whether Stop was pressed: a stop asked for during the last write still
// reads as a complete run.
QString outcome(qsizetype total, qsizetype done, qsizetype failed)
{
    const qsizetype updated = done - failed;
    const qsizetype remaining = total - done;
    if (remaining == 0) {
        if (failed > 0)
            return QString::number(updated) + QStringLiteral(" updated, ") + QString::number(failed) + QStringLiteral(" failed.");
        return total == 1 ? QStringLiteral("Updated on GitHub.")
                          : QStringLiteral("All ") + QString::number(total) + QStringLiteral(" updated on GitHub.");
    }
    QString text = QStringLiteral("Stopped: ") + QString::number(updated) + QStringLiteral(" updated");
    if (failed > 0)
        text += QStringLiteral(", ") + QString::number(failed) + QStringLiteral(" failed");
    return text + QStringLiteral(", ") + QString::number(remaining) + QStringLiteral(" not written.");
}

} // namespace investmentconfirmation

namespace {

constexpr int markSide = 16;
// Texts of the run, made outside it: GCC 12 cannot build QStringLiteral inside a coroutine.
const QString stopText = QStringLiteral("Stop");
const QString ofText = QStringLiteral(" of ");
const QString doneText = QStringLiteral("Done");

} // namespace

InvestmentConfirmation::InvestmentConfirmation(InvestmentPrompt::Pending pending, AuthStore &auth, IssueStore &issues,
                                               QWidget *parent)
    : HeldSheet(parent), m_pending(std::move(pending)), m_auth(auth), m_issues(issues)
{
    setObjectName(QStringLiteral("investmentConfirmation"));
    setFixedWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    setWindowTitle(investmentconfirmation::title(m_pending.changes.size()));
    auto *title = kit::label(windowTitle(), TextStyle::Title3, ThemeColor::TextPrimary, this);
    title->setObjectName(QStringLiteral("investmentWriteTitle"));
    title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(title);
    const QString why = investmentconfirmation::explanation(m_pending.tracking);
    if (!why.isEmpty()) {
        auto *explanation = kit::label(why, TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
        explanation->setObjectName(QStringLiteral("investmentWriteExplanation"));
        column->addWidget(explanation);
    }
    m_scroll = new QScrollArea(this);
    auto *scroll = m_scroll;
    scroll->setObjectName(QStringLiteral("investmentWriteList"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(120);
    scroll->setMaximumHeight(320);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    // Each pass appends to m_rows, m_marks, m_spinners and m_failures together, so one index
    // reaches all the widgets of a change. setRow and showProgress rely on that index being the
    // change's position in m_pending.changes; a change skipped here would shift every later row.
    for (const InvestmentChange &change : std::as_const(m_pending.changes)) {
        auto *rowWidget = new QWidget(list);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // The mark sits 2 points below the row's top, level with the title's first line.
        auto *markBox = new QWidget(list);
        // The box is 16 wide and 18 high: the 2 extra points make room for the offset of the mark
        // and the spinner. Both sit at the same spot, and setRow shows just one of them at a time.
        markBox->setFixedSize(markSide, markSide + 2);
        auto *mark = new kit::SymbolView(QStringLiteral("circle"), theme::color(ThemeColor::TextTertiary), markSide, markBox);
        mark->setObjectName(QStringLiteral("investmentWriteMark"));
        mark->move(0, 2);
        auto *spinner = new Spinner(markSide, markBox);
        spinner->move(0, 2);
        spinner->hide();
        row->addWidget(markBox, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // One line each, cut with "…" and whole on hover: a long title never widens the sheet.
        auto *issueTitle = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, list);
        issueTitle->setObjectName(QStringLiteral("investmentWriteIssue"));
        issueTitle->setName(change.issue.title);
        texts->addWidget(issueTitle);
        auto *detail = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, list);
        detail->setName(change.issue.repo + u'#' + QString::number(change.issue.number) + QStringLiteral(" \u00b7 ")
                        + change.describe(m_pending.tracking));
        texts->addWidget(detail);
        auto *failure = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, list)->wrapping();
        failure->setObjectName(QStringLiteral("investmentWriteFailure"));
        failure->hide();
        texts->addWidget(failure);
        row->addLayout(texts, 1);
        rows->addWidget(rowWidget);
        m_rows.append(rowWidget);
        m_marks.append(mark);
        m_spinners.append(spinner);
        m_failures.append(failure);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);
    auto *footer = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("investmentWriteProgress"));
    m_progress->setFixedWidth(160);
    m_progress->setTextVisible(false);
    // The bar counts whole changes, failed ones too, so its value is the `done` that showProgress
    // is given.
    m_progress->setRange(0, int(m_pending.changes.size()));
    m_progress->hide();
    footer->addWidget(m_progress);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_count->setObjectName(QStringLiteral("investmentWriteCount"));
    // Digits of one width: the count does not jitter as it moves on.
    kit::useMonospacedDigits(m_count);
    m_count->hide();
    footer->addWidget(m_count);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_status->setObjectName(QStringLiteral("investmentWriteStatus"));
    footer->addWidget(m_status);
    footer->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("investmentWriteCancel"));
    m_confirm = new QPushButton(m_pending.changes.size() == 1 ? QStringLiteral("Update Issue")
                                                              : QStringLiteral("Update ") + QString::number(m_pending.changes.size())
                                                                    + QStringLiteral(" Issues"),
                                this);
    m_confirm->setObjectName(QStringLiteral("investmentWriteConfirm"));
    m_confirm->setDefault(true);
    // Without an API there is nothing to write with, so the batch can be read and cancelled but
    // not confirmed. apply checks again, because the API may be gone by the time of the click.
    m_confirm->setEnabled(m_auth.api().has_value());
    footer->addWidget(m_cancel);
    footer->addWidget(m_confirm);
    column->addLayout(footer);
    // Before the run this closes the sheet. During it, the click only raises m_stopping, which
    // apply reads before it starts the next change; the write under way is left to end, and the
    // button is disabled meanwhile so the request is made once. The sheet then stays open to show
    // the outcome.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_applying) {
            m_stopping = true;
            m_cancel->setText(QStringLiteral("Stopping"));
            m_cancel->setEnabled(false);
            return;
        }
        accept();
    });
    // The same button starts the run and, once m_finished is set, closes the sheet as "Done".
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_finished) {
            accept();
            return;
        }
        async::detach(apply(), lcApp(), QStringLiteral("writing investment categories"));
    });
}

// Goes through the cancel button's click handler, so it does whatever that button does at the
// time: close before the run, ask for a stop during it. Once the button is disabled after a stop
// request, this does nothing.
void InvestmentConfirmation::escapeWhileHeld()
{
    if (m_cancel->isEnabled())
        m_cancel->click();
}

// A spinner replaces the symbol while the row is being written, so Writing has no symbol to set.
// The failure label is filled and shown only when a text is given; leaving `failure` out does not
// hide one shown earlier.
void InvestmentConfirmation::setRow(qsizetype row, RowMark mark, const std::optional<QString> &failure)
{
    m_spinners[row]->setVisible(mark == RowMark::Writing);
    m_marks[row]->setVisible(mark != RowMark::Writing);
    switch (mark) {
    case RowMark::Waiting:
        m_marks[row]->setSymbol(QStringLiteral("circle"), theme::color(ThemeColor::TextTertiary));
        break;
    case RowMark::Writing:
        break;
    case RowMark::Done:
        m_marks[row]->setSymbol(QStringLiteral("checkmark.circle.fill"), theme::color(ThemeColor::Green));
        break;
    case RowMark::Failed:
        m_marks[row]->setSymbol(QStringLiteral("xmark.circle.fill"), theme::color(ThemeColor::Red));
        break;
    }
    if (failure) {
        m_failures[row]->setText(*failure);
        m_failures[row]->show();
    }
}

// `done` is both the number of finished changes and the index of the next row, as the changes are
// written in list order.
void InvestmentConfirmation::showProgress(qsizetype done)
{
    const qsizetype total = m_pending.changes.size();
    m_progress->setValue(int(done));
    m_count->setText(QString::number(done) + ofText + QString::number(total));
    // After the last change no row has the index `done`, and at() would be out of range.
    if (done >= total)
        return;
    // The next row to be written stays in the middle of the list.
    QWidget *next = m_rows.at(done);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Puts the row's middle at the viewport's middle: a row at y 400 with height 40 in a viewport
    // 320 high gives 400 + 20 - 160 = 260. The scroll bar clamps the value to its range, so the
    // first and last rows stay nearer the edges.
    bar->setValue(next->y() + next->height() / 2 - m_scroll->viewport()->height() / 2);
}

// Writes the changes strictly one at a time. The sheet can be destroyed at any co_await, so what
// the loop needs afterwards is held in the coroutine's own locals, and members are touched only
// through a check of `self`.
QCoro::Task<> InvestmentConfirmation::apply()
{
    const std::optional<GitHubAPI> api = m_auth.api();
    if (!api || m_applying || m_finished)
        co_return;
    QPointer<InvestmentConfirmation> self(this);
    // Set before the first co_await, so a second call returns at the check above instead of
    // writing the batch twice.
    m_applying = true;
    m_confirm->setEnabled(false);
    m_cancel->setText(stopText);
    // A copy, since `change` refers into it across the awaits and m_pending goes away with the
    // sheet. `issues` is likewise bound here to the store itself, which has to outlive the run.
    const InvestmentPrompt::Pending pending = m_pending;
    IssueStore &issues = m_issues;
    // Shared by all the label writes of the run: each call to writeLabels gets the same hash.
    QHash<QString, QString> labelIds;
    // Read once, on the first change that puts its issue on the board; later changes reuse it.
    std::optional<QList<OrgProject>> boards;
    qsizetype done = 0;
    qsizetype failed = 0;
    m_progress->show();
    m_count->show();
    for (qsizetype i = 0; i < pending.changes.size(); ++i) {
        // The one place where the run ends early. A destroyed sheet ends it just as Stop does: the
        // write under way completes, and no further one begins.
        if (!self || self->m_stopping)
            break;
        self->setRow(i, RowMark::Writing);
        self->showProgress(done);
        const InvestmentChange &change = pending.changes.at(i);
        std::optional<QString> failure;
        try {
            if (pending.tracking.kind == InvestmentTracking::Kind::Labels) {
                auto write = investmentwriter::writeLabels(change, pending.org, *api, issues, labelIds);
                co_await std::move(write);
            } else if (pending.tracking.kind == InvestmentTracking::Kind::ProjectField) {
                // Issues already on the board need no board list, so a batch without additions
                // never fetches it. If the fetch throws, `boards` stays empty, this row fails, and
                // the next change that adds to the board tries the fetch again.
                if (!boards && change.addsToBoard) {
                    auto reading = boardwrites::fetchOpenBoards(*api, pending.org, OwnerKind::Organisation);
                    boards = co_await std::move(reading);
                }
                // Stays empty when the boards were not read or none has the tracked number; the
                // target then carries just the number and title.
                std::optional<QString> boardId;
                if (boards)
                    for (const OrgProject &board : *boards)
                        if (board.number == pending.tracking.projectNumber) {
                            boardId = board.id;
                            break;
                        }
                auto write = fieldwrites::setBoardField(
                    pending.tracking.field, change.setOption, change.issue.id,
                    fieldwrites::BoardTarget{boardId, pending.tracking.projectNumber, pending.tracking.projectTitle}, pending.org,
                    *api, issues);
                co_await std::move(write);
            }
        } catch (const AppError &error) {
            // An AppError fails its own row alone, and the loop goes on with the next change.
            failure = error.message();
        }
        ++done;
        if (failure)
            ++failed;
        // The counters above are locals and stay right without the sheet; the widgets may have
        // been destroyed during the await.
        if (self) {
            self->setRow(i, failure ? RowMark::Failed : RowMark::Done, failure);
            self->showProgress(done);
        }
    }
    if (!self)
        co_return;
    // Reached after a full run and after a stop alike. With m_finished set the confirm button
    // closes the sheet, and apply cannot run a second time for this batch.
    m_applying = false;
    m_finished = true;
    m_progress->hide();
    m_count->hide();
    m_status->setText(investmentconfirmation::outcome(pending.changes.size(), done, failed));
    kit::setTextColor(m_status, failed > 0 ? ThemeColor::Red : ThemeColor::TextSecondary);
    m_cancel->hide();
    m_confirm->setText(doneText);
    m_confirm->setEnabled(true);
}

namespace investmentprompthost {

// Keeps at most one current sheet for the prompt. The connection lives as long as `parent` and
// holds the prompt and both stores by reference, so they must outlive it. `showing` is shared by
// the lambdas, and its QPointer turns null by itself if the sheet is destroyed with its window.
void attach(InvestmentPrompt &prompt, AuthStore &auth, IssueStore &issues, QWidget *parent)
{
    auto showing = std::make_shared<QPointer<InvestmentConfirmation>>();
    QObject::connect(&prompt, &InvestmentPrompt::pendingChanged, parent, [&prompt, &auth, &issues, parent, showing] {
        // A sheet is replaced when the prompt is empty or holds another batch; a signal for the
        // batch already shown leaves its sheet alone. `showing` is cleared before the new sheet is
        // made, so the old sheet's finished handler no longer matches and cannot clear the new
        // batch.
        if (*showing && (!prompt.pending() || (*showing)->property("batch").toUuid() != prompt.pending()->id)) {
            InvestmentConfirmation *old = *showing;
            showing->clear();
            old->deleteLater();
        }
        if (!prompt.pending() || *showing)
            return;
        // Over the window, not the widget that asked: a panel made again while the writes run (its
        // issue changed by them) takes the prompt with it, and the run and its summary must stay.
        auto *sheet = new InvestmentConfirmation(*prompt.pending(), auth, issues, parent->window());
        sheet->setProperty("batch", prompt.pending()->id);
        *showing = sheet;
        // Tied to finished rather than accepted, so any way of closing the dialog clears the
        // prompt. `showing` is emptied first, so a pendingChanged raised by the clearing finds no
        // sheet to replace.
        QObject::connect(sheet, &QDialog::finished, &prompt, [&prompt, sheet, showing] {
            if (*showing == sheet) {
                showing->clear();
                prompt.clear();
            }
        });
        // Gone once closed, also when the prompt went before it.
        QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        // open() returns at once, which lets the signal handler end while the sheet stays up.
        sheet->open();
    });
}

} // namespace investmentprompthost
