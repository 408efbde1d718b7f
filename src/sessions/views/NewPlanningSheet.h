#pragma once

#include "harness/HarnessConfig.h"
#include "harness/HarnessPlanning.h"
#include "harness/HarnessPromptLibrary.h"

#include <QDialog>

#include <functional>
#include <optional>

class OrgConfigStore;
class PromptPickerSections;
class QComboBox;
class PathLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class SessionStore;

//! The sheet in which a planning session starts: what is planned, which of the organisation's
//! harnesses it runs in (a picker from two harnesses on), the team's planning prompts and skills,
//! and "Start Planning", which makes the session, brings the sessions window forward with its tab
//! selected and closes the sheet.
class NewPlanningSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Inputs
    {
        SessionStore &sessions;
        OrgConfigStore &configs;
        QString org;
        //! The harness document the plan starts from, with or without its "owner/name:" prefix.
        std::optional<QString> documentPath = {};
        //! The topic offered; empty for none.
        QString topic = {};
        //! Opens or brings forward the sessions window.
        std::function<void()> openWindow = {};
        //! The harness the sheet opens with picked, as a page's menu names it; unset: the
        //! document's, else the first.
        std::optional<QString> harnessRepo = {};
    };

    explicit NewPlanningSheet(Inputs inputs, QWidget *parent = nullptr);

    //! Opens a sheet of its own over `over`, gone once it closes.
    static NewPlanningSheet *present(Inputs inputs, QWidget *over);

    //! What the harness pages start planning with: a sheet of its own over the page.
    static PlanWithClaude planWithClaude(SessionStore &sessions, OrgConfigStore &configs, std::function<void()> openWindow);

    //! The harness the session would run in: the picked one, else the one asked for, else the
    //! document's, else the first.
    std::optional<HarnessConfig> currentHarness() const;
    const PromptChoice &choice() const { return m_choice; }
    //! Chooses a harness as the picker does: its planning defaults replace the ticks.
    void selectHarness(const QString &repo);
    //! "Start Planning": makes the session and closes; nothing without a harness or a topic.
    void start();

    QPlainTextEdit *topicField() const { return m_text; }
    QComboBox *harnessPicker() const { return m_picker; }
    PathLabel *startingFromLabel() const { return m_startingFrom; }
    QLabel *footerLabel() const { return m_footer; }
    PromptPickerSections *pickers() const { return m_pickers; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    //! Return in the topic field starts, as in the sheet's other fields; Shift+Return breaks the line.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<HarnessConfig> harnesses() const;
    HarnessPromptLibrary library() const;
    QHash<QString, QString> values() const;
    std::optional<QString> setupProblem() const;
    void refresh();

    Inputs m_inputs;
    PromptChoice m_choice;
    std::optional<QString> m_picked;
    bool m_prefilled = false;
    QPlainTextEdit *m_text = nullptr;
    PathLabel *m_startingFrom = nullptr;
    QComboBox *m_picker = nullptr;
    QLabel *m_footer = nullptr;
    PromptPickerSections *m_pickers = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QScrollArea *m_body = nullptr;
};
