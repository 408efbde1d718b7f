#pragma once

#include "issues/IssueSheetCells.h"
#include "issues/IssueViews.h"
#include "issues/IssueWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QPushButton;
class QToolButton;

//! One issue in depth beside a list: its title with previous and next, its state, its link on
//! GitHub and the ways to open it as a page or in its own window; the field grid of its synced
//! record with the signals the list worked out; then its timeline, linked pull requests and
//! description. It holds nothing but what it was given: stepping to another issue is the caller's
//! (setReference), and so is what closing means.
//!
//! Left and Right Arrow step while it has focus (and the step is offered; otherwise the key goes
//! on to the views around it), Escape closes. It takes focus when shown and at every step.
class IssueSheet final : public QWidget
{
    Q_OBJECT
public:
    using Position = IssueViews::SheetActions::Position;
    using Action = std::function<void()>;
    using Navigate = std::function<void(const DetailSelection &)>;

    IssueSheet(IssueWindow::Stores stores, IssueReference reference, std::optional<IssueSignals> signals,
               bool isWide, QWidget *parent = nullptr);
    ~IssueSheet() override;
    //! The sheet a caller beside a page asks for: its place, signals, steps and buttons as given.
    static IssueSheet *fromActions(IssueWindow::Stores stores, const IssueReference &reference,
                                   const IssueViews::SheetActions &actions, QWidget *parent = nullptr);

    //! Shows another issue (the caller's step): drawn again, its detail loaded, focus taken.
    void setReference(IssueReference reference, std::optional<IssueSignals> signals);
    const IssueReference &reference() const { return m_reference; }
    const IssueWindow::Stores &stores() const { return m_stores; }

    void setPosition(std::optional<Position> position);
    //! None: the chevron is disabled and its arrow key left to the views around.
    void setOnPrevious(Action action);
    void setOnNext(Action action);
    void setOnClose(Action action);
    //! The window's way to push a page; "Open as Page" uses openAsPage when set, else this.
    void setNavigate(Navigate navigate);
    void setOpenAsPage(Navigate openAsPage);
    void setOpenWindow(std::function<void(const IssueReference &)> openWindow);
    void setUrlOpener(std::function<void(const QUrl &)> open);
    void setTimeZone(const QTimeZone &zone);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    //! "3 of 12"; null without a position.
    kit::Label *positionLabel() const { return m_position; }
    QPushButton *doneButton() const { return m_done; }
    //! Null without a record.
    Pill *statePill() const { return m_pill; }
    kit::LinkButton *gitHubLink() const { return m_link; }
    //! Null without navigate and openAsPage.
    QPushButton *openAsPageButton() const { return m_openAsPage; }
    QPushButton *openInWindowButton() const { return m_openInWindow; }
    //! The field grid's cells; empty without a record.
    const QList<issuesheet::Cell> &cells() const { return m_cells; }
    //! The name shown for each person row of the grid, in order.
    QStringList peopleNames() const;
    IssueTimelineSection *timeline() const { return m_timeline; }
    const QList<QWidget *> &linkedPullRequestRows() const { return m_pullRows; }
    DescriptionSections *description() const { return m_description; }
    //! The board fields' sections in the side column; null without the boards feature. They live
    //! as long as the issue is shown, across redraws, so edits not saved yet stay.
    QWidget *boardFields() const { return m_boardFields; }
    //! The side column's "Investment" section; null without the investments feature.
    QWidget *investmentSection() const { return m_investment; }

    //! How many columns the field grid has at the sheet's width.
    int cellColumns() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    //! Everything but the drawing, which the caller does once it has given what the sheet needs.
    struct Unbuilt
    {
    };
    IssueSheet(Unbuilt, IssueWindow::Stores stores, IssueReference reference, std::optional<IssueSignals> signals,
               bool isWide, QWidget *parent);

    void rebuild();
    QWidget *buildHeader(const IssueRecord *record);
    QWidget *buildPullRequests(const IssueRecord &record, QWidget *parent);
    QWidget *personRow(const QString &login, QWidget *parent);
    void placeCells();
    void updateChevrons();
    void loadDetail();
    void close();

    IssueWindow::Stores m_stores;
    IssueReference m_reference;
    std::optional<IssueSignals> m_signals;
    bool m_wide;
    std::optional<Position> m_positionValue;
    Action m_onPrevious;
    Action m_onNext;
    Action m_onClose;
    Navigate m_navigate;
    Navigate m_openAsPageAction;
    std::function<void(const IssueReference &)> m_openWindow;
    std::function<void(const QUrl &)> m_open;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    CancellationToken m_load;

    QWidget *m_content = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    kit::Label *m_position = nullptr;
    QPushButton *m_done = nullptr;
    Pill *m_pill = nullptr;
    kit::LinkButton *m_link = nullptr;
    QPushButton *m_openAsPage = nullptr;
    QPushButton *m_openInWindow = nullptr;
    QList<issuesheet::Cell> m_cells;
    QGridLayout *m_cellGrid = nullptr;
    QList<QWidget *> m_cellBoxes;
    int m_placedColumns = 0;
    QList<kit::Label *> m_peopleNames;
    IssueTimelineSection *m_timeline = nullptr;
    QList<QWidget *> m_pullRows;
    DescriptionSections *m_description = nullptr;
    QPointer<QWidget> m_boardFields;
    QPointer<QWidget> m_investment;
};
