#pragma once

#include "foundation/Async.h"
#include "investments/InvestmentChange.h"
#include "ui/HeldSheet.h"

#include <QMap>
#include <QPointer>
#include <QUuid>

#include <optional>

class AuthStore;
class DetailStore;
class InvestmentConfirmation;
class IssueStore;
class OrgConfigStore;
class Preferences;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace investmenttriage {

//! The issues one opening of the sheet walks, in the order the page shows them.
struct Queue
{
    QUuid id;
    QList<IssueRecord> issues;
};

//! "3 of 12": the issue shown, counted from one, and the count; "12 of 12" on the end screen.
QString position(qsizetype index, qsizetype count);
//! "1 issue assigned", "4 issues to write"; empty before any choice.
QString summary(qsizetype chosen, bool onGitHub);
//! The message of the end screen.
QString endMessage(bool anyChosen, bool onGitHub);
//! "Set this category's label in Settings first", or "… bucket option …" on a board field named Bucket.
QString missingValueHelp(const InvestmentTracking &tracking);
//! The category the rules give the issue, else its parent; hand choices and GitHub values do not count.
const InvestmentCategory *suggestion(const InvestmentConfig &config, const IssueRecord &issue, const IssueRecord *parent);
//! The changes of the choices made, in queue order; a choice of a category that is gone, or one
//! that changes nothing, is left out.
QList<InvestmentChange> changes(const QList<IssueRecord> &queue, const QMap<QString, QUuid> &chosen, const InvestmentConfig &config);

} // namespace investmenttriage

//! The sheet that walks a queue of issues one at a time and puts each into a category with a click
//! or a digit key. In-app choices are recorded at once; under GitHub tracking they are collected,
//! and Review and Write shows the write confirmation inside this sheet.
class InvestmentTriage final : public HeldSheet
{
    Q_OBJECT

public:
    struct Stores
    {
        OrgConfigStore &configs;
        IssueStore &issues;
        DetailStore &details;
        AuthStore &auth;
        Preferences &preferences;
    };

    //! The user's choice of showing the description, kept across sheets.
    static inline const QString showsDescriptionKey = QStringLiteral("triageShowsDescription");

    InvestmentTriage(Stores stores, QString org, investmenttriage::Queue queue, QWidget *parent = nullptr);
    ~InvestmentTriage() override;

    qsizetype index() const { return m_index; }
    const QMap<QString, QUuid> &chosen() const { return m_chosen; }
    //! The confirmation shown in place of the triage after Review and Write; null before.
    InvestmentConfirmation *confirmation() const { return m_confirmation; }

    void choose(const InvestmentCategory &category);
    void previous();
    void next();
    void reviewAndWrite();

protected:
    //! Held while the confirmation shown in it writes; Escape then asks it to stop.
    bool isHeld() const override;
    void escapeWhileHeld() override;

private:
    InvestmentConfig config() const;
    const IssueRecord *parentRecord(const IssueRecord &issue) const;
    void render();
    void renderIssue(const IssueRecord &issue, const InvestmentConfig &config);
    void renderEnd(bool onGitHub);
    QWidget *description(const IssueRecord &issue);
    void chooseAt(qsizetype position);
    void openOnGitHub();

    Stores m_stores;
    QString m_org;
    investmenttriage::Queue m_queue;
    qsizetype m_index = 0;
    QMap<QString, QUuid> m_chosen;
    //! The issue whose description is being loaded, and the load's token: a load ends when the
    //! shown issue changes, the section folds or the sheet goes.
    QString m_describing;
    CancellationToken m_describeToken;
    void stopDescribing();

    QStackedLayout *m_stack;
    QLabel *m_position;
    QProgressBar *m_progress;
    QWidget *m_middle;
    QVBoxLayout *m_middleColumn;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_summary;
    QPushButton *m_review;
    QPushButton *m_cancel;
    QPushButton *m_done;
    QPointer<InvestmentConfirmation> m_confirmation;
};
