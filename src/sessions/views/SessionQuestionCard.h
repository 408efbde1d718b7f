#pragma once

#include "sessions/SessionTranscript.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SessionStore;

namespace questioncard {

//! "No preference: your call.": what a question nobody answered is sent with.
inline const QString noPreference = QStringLiteral("No preference: your call.");

//! One question, and it offers one choice: a pick sends the answer at once.
bool isLoneSingleChoice(const SessionTranscript::Question &question);
//! The label says "(recommended)", in any letter case.
bool isRecommended(const QString &label);
//! The label without " (Recommended)": what the tile shows and the answer carries.
QString shownLabel(const QString &label);
//! The answer to one item: the typed text trimmed when there is any, else the picked options'
//! shown labels in option order joined with "; "; none when neither.
std::optional<QString> answer(const SessionTranscript::Question::Item &item, const QSet<int> &picked,
                              const std::optional<QString> &other);
//! "Ready to send." or "1 of 3 answered. Any left go as "your call"."
QString progressLine(int answered, int total);
//! What the permission form says Claude wants, by the pending tool's name.
QString permissionTitle(const std::optional<QString> &toolName);

} // namespace questioncard

//! Answers a session that waits on the user, over its terminal: Claude's multiple-choice questions
//! (each with its options, a free answer, and Send Answers / Dismiss), or, without an open question,
//! its permission prompt (Deny, Allow and Don't Ask Again, Allow). Everything it sends is typed
//! into the session's terminal; the host shows it while SessionStore::isAwaitingAnswer() holds.
class SessionQuestionCard final : public QWidget
{
    Q_OBJECT

public:
    //! `onHide` unset: no hide button and no shadow (the card is part of a page, not floating).
    SessionQuestionCard(SessionStore &store, const QUuid &session, std::function<void()> onHide = {},
                        QWidget *parent = nullptr);

    //! Whether the question form shows (else the permission form).
    bool showsQuestion() const { return m_showingQuestion; }
    QString title() const;
    //! The progress line of the question form.
    QString progress() const;
    //! Clicks option `option` of question `item`.
    void pick(int item, int option);
    //! Types into the free-answer field of question `item` (as the user does: the field changes).
    void setOther(int item, const QString &text);
    //! What pressing Return in that field does.
    void returnPressed(int item);
    void submit();
    //! The answer of question `item` as it would be sent now.
    std::optional<QString> answer(int item) const;

    QLineEdit *otherField(int item) const { return m_otherFields.value(item); }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *dismissButton() const { return m_dismiss; }
    QPushButton *permissionButton(const QString &text) const;
    QLabel *detailLabel() const { return m_detail; }
    //! The tiles of question `item`, in option order.
    QList<QWidget *> tiles(int item) const { return m_tiles.value(item); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void startContent();
    void buildQuestion(const SessionTranscript::Question &question);
    void buildPermission(const SessionTranscript *transcript);
    void update();
    void layOutTiles();
    std::optional<SessionTranscript::Question> openQuestion() const;

    SessionStore &m_store;
    QUuid m_session;
    std::function<void()> m_onHide;
    QHash<int, QSet<int>> m_picked;
    QHash<int, QString> m_other;
    std::optional<QString> m_questionId;
    bool m_showingQuestion = false;
    bool m_built = false;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_progress = nullptr;
    //! The detail shown: the call's argument in its box, or the line that points at the terminal.
    QLabel *m_detail = nullptr;
    class ClampedText *m_detailBox = nullptr;
    QLabel *m_fallback = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_dismiss = nullptr;
    QHash<int, QLineEdit *> m_otherFields;
    QHash<int, QList<QWidget *>> m_tiles;
    QHash<int, class QGridLayout *> m_grids;
    QList<QPushButton *> m_permissionButtons;
};
