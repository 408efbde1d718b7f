#pragma once

#include "foundation/Async.h"
#include "insights/Recap.h"
#include "insights/views/ClosedIndexKeeper.h"
#include "insights/views/ClosedIssuesList.h"
#include "insights/views/NotesSheet.h"
#include "shell/DetailSelection.h"
#include "ui/Banner.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class AuthStore;
class ClampedText;
class FilterMenu;
struct FilterOptions;
class AvatarCache;
class PinnedHeader;
class IssueStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QVBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QDateEdit;
class QToolButton;
class Shell;
class Spinner;
namespace kit {
class Label;
}
namespace claude {
class ClaudeRunner;
}

//! Edits the organisation's recap cadence: its length and a day one period began.
class RecapCadenceEditor final : public QWidget
{
    Q_OBJECT

public:
    RecapCadenceEditor(OrgConfigStore &configs, QString org, QWidget *parent = nullptr);
    //! The "Every" picker's entries.
    QStringList choices() const;
    QComboBox *everyPicker() const { return m_every; }
    QSpinBox *daysStepper() const { return m_days; }
    QDateEdit *anchorPicker() const { return m_anchor; }
    void setDays(int days);
    void setAnchorDay(const QDate &day);

private:
    void reload();

    OrgConfigStore &m_configs;
    QString m_org;
    QComboBox *m_every = nullptr;
    QSpinBox *m_days = nullptr;
    QDateEdit *m_anchor = nullptr;
    bool m_loading = false;
};

//! Claude's spoken update of a period. A speech written lives in memory for the program's run
//! under its key and length, so reopening the sheet shows it again without asking Claude; a write
//! that outlives its sheet still lands there.
class RecapSpeechSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Content
    {
        QString org;
        QString title;
        std::optional<QString> speaker;
        QString notes;
        std::optional<qint64> previousCompleted;
        QString key;
    };

    RecapSpeechSheet(claude::ClaudeRunner &runner, Content content, QWidget *parent = nullptr);

    static QHash<QString, QString> &speechCache();

    QString text() const { return m_text; }
    QString status() const;
    //! What stands where the speech goes while there is none.
    QString waitingText() const;
    Spinner *bodySpinner() const { return m_bodySpinner; }
    Spinner *footerSpinner() const { return m_footerSpinner; }
    QPlainTextEdit *contextField() const { return m_context; }
    bool working() const { return m_working; }
    recap::SpeechLength length() const { return m_length; }
    void setLength(recap::SpeechLength length);
    void setContext(const QString &context);
    void write();
    void copy();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setText(const QString &text);
    void setStatus(const std::optional<QString> &status);
    void setWorking(bool working);

    claude::ClaudeRunner &m_runner;
    Content m_content;
    recap::SpeechLength m_length = recap::SpeechLength::Normal;
    QString m_text;
    bool m_working = false;
    bool m_shownOnce = false;
    QComboBox *m_lengthPicker = nullptr;
    QPlainTextEdit *m_context = nullptr;
    QLabel *m_speech = nullptr;
    //! "Nothing written yet." or, with a spinner, "Claude is writing it.": in the speech's place.
    QWidget *m_waiting = nullptr;
    QLabel *m_waitingText = nullptr;
    Spinner *m_bodySpinner = nullptr;
    Spinner *m_footerSpinner = nullptr;
    ClampedText *m_statusLabel = nullptr;
    QPushButton *m_writeButton = nullptr;
    QPushButton *m_copyButton = nullptr;
};

//! The Recap page of an organisation: what it closed in one recap period, grouped, compared with the
//! period before, with the notes and the spoken update for the meeting.
class RecapPage final : public QWidget
{
    Q_OBJECT

public:
    struct Stores
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        OrgStore &orgs;
        AuthStore *auth = nullptr;
        Preferences &preferences;
        //! The assignees' pictures; none: placeholders.
        AvatarCache *avatars = nullptr;
        //! The closed-issue indexes every Recap page shares; none: the page keeps its own.
        recap::ClosedIndexKeeper *closedIndexes = nullptr;
    };

    RecapPage(Stores stores, std::function<NotesSheet::Services()> services, claude::ClaudeRunner &runner, QString org,
              QString windowId, std::function<void(const DetailSelection &)> navigate, QWidget *parent = nullptr);
    ~RecapPage() override;

    int offset() const { return m_offset; }
    void setOffset(int offset);
    recap::Period period() const;
    QString header() const;
    QStringList summary() const;
    recap::Grouping grouping() const;
    void setGrouping(recap::Grouping grouping);
    QSet<QString> picked() const;
    void setPicked(const QSet<QString> &people);
    ClosedIssuesModel *model() const { return m_list->model(); }
    ClosedIssuesList *list() const { return m_list; }
    FilterMenu *peoplePicker() const { return m_people; }
    //! Puts "Open in New Tab" and "Open in New Window" into a title's menu.
    void setOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add) { m_list->setOpenElsewhere(std::move(add)); }
    //! The banner of a history that failed to load; null otherwise.
    Banner *errorBanner() const { return m_error; }
    PinnedHeader *pinnedHeader() const { return m_pinned; }
    QString contentText() const;
    bool speechEnabled() const;

    QString notesText() const;
    QPointer<NotesSheet> openNotes();
    QPointer<RecapSpeechSheet> openSpeech();
    RecapSpeechSheet::Content speechContent(const QDateTime &now) const;

private:
    void rebuild();
    void startSync();
    //! The people picker's options: "Me" and "Unassigned" first, then everyone with an issue
    //! `closed` in the period (or picked), most first.
    FilterOptions peopleOptions(const QList<IssueRecord> &closed) const;
    QList<Person> members() const;

    Stores m_stores;
    std::function<NotesSheet::Services()> m_services;
    claude::ClaudeRunner &m_runner;
    QString m_org;
    QString m_windowId;
    std::function<void(const DetailSelection &)> m_navigate;
    int m_offset = -1;
    QLabel *m_header = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_soFar = nullptr;
    PinnedHeader *m_pinned = nullptr;
    Spinner *m_spinner = nullptr;
    QWidget *m_fetching = nullptr;
    QPointer<Banner> m_error;
    QWidget *m_errorHolder = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    ClosedIssuesList *m_list = nullptr;
    FilterMenu *m_people = nullptr;
    QPushButton *m_speech = nullptr;
    QComboBox *m_grouping = nullptr;
    QPushButton *m_cadence = nullptr;
    QPushButton *m_last = nullptr;
    QPushButton *m_this = nullptr;
    QPushButton *m_later = nullptr;
    QStringList m_summaryTexts;
    QString m_syncKey;
    CancellationToken m_syncToken;
    //! The shared keeper, or the page's own.
    recap::ClosedIndexKeeper *m_closedIndexes = nullptr;
};

namespace recappage {

void registerPage(Shell &shell, std::function<NotesSheet::Services()> services, claude::ClaudeRunner &runner);

} // namespace recappage
