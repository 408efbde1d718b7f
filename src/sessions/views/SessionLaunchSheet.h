#pragma once

#include "harness/HarnessConfig.h"
#include "harness/HarnessPromptLibrary.h"

#include <QDialog>

#include <functional>
#include <optional>

class PromptPickerSections;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class SessionStore;

namespace launchsheet {
//! The line under the harness picker: "The harness for acme/api." for the harness the item's
//! repositories point to, else "Not the harness its repos point to, which is acme/harness.".
QString harnessFooter(const HarnessConfig &current, const HarnessConfig &initial, const QStringList &repos);
//! Why the start button is disabled: sessions run on a server and the harness has no checkout
//! path there; none when it is enabled.
std::optional<QString> startProblem(bool connectCommandSet, bool hasRemotePath, const QString &harnessRepo);
} // namespace launchsheet

//! The sheet that settles, just before a Claude Code session starts, which of the organisation's
//! harnesses it runs in, which team prompts and skills go into its first prompt, and instructions
//! for this one session. It starts nothing itself: its start button hands the choice and the
//! harness to the opener's function and closes.
class SessionLaunchSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Setup
    {
        QString title;
        QString org;
        QList<HarnessConfig> harnesses;
        HarnessConfig initial;
        PromptUse use = PromptUse::work;
        QStringList repos;
        QHash<QString, QString> values;
        QString startTitle;
        std::function<void(const PromptChoice &, const HarnessConfig &)> start;
        //! The opener's own view under the pickers; may be null.
        QWidget *extra = nullptr;
    };

    SessionLaunchSheet(SessionStore &store, Setup setup, QWidget *parent = nullptr);

    const PromptChoice &choice() const { return m_choice; }
    HarnessConfig currentHarness() const { return m_harness.value_or(m_setup.initial); }
    //! Picks a harness by its repository, as the picker does.
    void pickHarness(const QString &repo);
    QComboBox *harnessPicker() const { return m_picker; }
    QLabel *harnessFooter() const { return m_footer; }
    PromptPickerSections *pickers() const { return m_pickers; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    HarnessPromptLibrary library() const;
    void refresh();
    //! Fits the sheet's height to its content once the layouts have taken a change in.
    void fitSoon();
    void startPressed();

    SessionStore &m_store;
    Setup m_setup;
    PromptChoice m_choice;
    std::optional<HarnessConfig> m_harness;
    QComboBox *m_picker = nullptr;
    QLabel *m_footer = nullptr;
    PromptPickerSections *m_pickers = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QScrollArea *m_body = nullptr;
};
