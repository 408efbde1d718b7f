#pragma once

#include "fieldviews/FieldFillIn.h"
#include "foundation/Async.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class AvatarCache;
class DetailStore;
class MarkdownText;
class QCheckBox;
class QButtonGroup;
class QRadioButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
namespace kit {
class Label;
}

//! The fill-in sheet: the set-up when the request names no fields (the board's fields to fill, in
//! the order switched on, and which issues), then the walk through the issues one at a time, an
//! option picked with its number key or the mouse, 0 skipping a field, the arrows moving between
//! issues; "Review and Write" hands the picks that change something on to be shown and written.
class FieldFillInSheet final : public QDialog
{
    Q_OBJECT

public:
    FieldFillInSheet(FieldFillInRequest request, std::optional<Board> board,
                     std::function<void(QList<FieldChange>)> onReview, std::function<void()> onClose,
                     QWidget *parent = nullptr);
    ~FieldFillInSheet() override;

    //! "setup" or "walk".
    QString stage() const;
    const fieldfillin::Walk &walk() const { return *m_walk; }

    // The set-up.
    QList<QCheckBox *> fieldSwitches() const { return m_switches; }
    //! The "Issues" choices, in order: "Missing any of these", then "Every issue in the view".
    QList<QRadioButton *> issuesChoices() const;
    QPushButton *startButton() const { return m_start; }
    const QStringList &picked() const { return m_picked; }

    // The walk.
    QString titleText() const;
    QString counterText() const;
    QString changesText() const;
    //! The option buttons of a field's section on the shown issue, in board order.
    QList<QPushButton *> optionButtons(const QString &field) const;
    //! The section's hint ("1 to 3, or 0 to skip") and its "is …" text; empty when not shown.
    QString sectionHint(const QString &field) const;
    QString finishedText() const;
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *skipButton() const { return m_skip; }
    //! The shown issue's summary line and its other board values ("Priority: P1").
    QString summaryText() const { return m_summary; }
    const QStringList &otherValueChips() const { return m_otherValues; }
    //! Who the author is shown as (a member's name); the login until set.
    void setAuthorName(std::function<QString(const QString &login)> name);

    //! Where the card's pictures and the issue's body come from: the author's picture by login
    //! (none: no address), the pictures' cache and the details (the body is loaded as each issue
    //! shows). Unset: no picture and no body.
    struct CardSources
    {
        AvatarCache *avatars = nullptr;
        std::function<std::optional<QUrl>(const QString &login)> avatarUrl;
        DetailStore *details = nullptr;
    };
    void setCardSources(CardSources sources);
    //! The shown issue's body as handed to the Markdown view; none when none is shown.
    MarkdownText *bodyView() const { return m_body; }
    //! The state pill's text ("Open", "Closed").
    QString stateText() const { return m_state; }

protected:
    void reject() override;

private:
    void buildSetup();
    void showWalk();
    void renderWalk();

    FieldFillInRequest m_request;
    std::optional<Board> m_board;
    std::function<void(QList<FieldChange>)> m_onReview;
    std::function<void()> m_onClose;
    std::unique_ptr<fieldfillin::Walk> m_walk;
    QStringList m_picked;

    QStackedWidget *m_stack = nullptr;
    QList<QCheckBox *> m_switches;
    //! The choice's id is whether every issue is walked (1) or those missing a picked field (0).
    QButtonGroup *m_everyIssue = nullptr;
    QPushButton *m_start = nullptr;
    kit::Label *m_title = nullptr;
    QLabel *m_counter = nullptr;
    QProgressBar *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_changes = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_review = nullptr;
    QPushButton *m_skip = nullptr;
    QLabel *m_finished = nullptr;
    QHash<QString, QList<QPushButton *>> m_options;
    QHash<QString, QString> m_hints;
    QString m_summary;
    QStringList m_otherValues;
    QString m_state;
    CardSources m_sources;
    MarkdownText *m_body = nullptr;
    //! The issue whose body was last asked for, so a redraw asks no more.
    QString m_loadedFor;
    //! The load of that body: cancelled when another issue is shown or the sheet goes.
    CancellationToken m_loading;
    std::function<QString(const QString &)> m_authorName = [](const QString &login) { return login; };
};
