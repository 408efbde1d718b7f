#pragma once

#include "overview/SummaryCards.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

class DetailSelection;
class QGridLayout;
class QHBoxLayout;
class QMenu;
class QLabel;
class QVBoxLayout;
class TileGrid;
class Banner;

namespace kit {
class Label;
class LinkButton;
class AnimatedFade;
}

//! The header of one section of the overview: its title (or a row of its own), an optional link
//! "Open …" to the section's page, and a line beneath, on the window's background.
class OverviewSectionHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewSectionHeader(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    //! Shows "Open " + `link` calling `open`; without `open` the header shows its title alone.
    void setLink(const QString &link, std::function<void()> open);
    //! The link button, or null without one.
    kit::LinkButton *link() const { return m_link; }
    //! The row the title sits in, for what a header adds after it.
    QHBoxLayout *row() const { return m_row; }

private:
    kit::Label *m_title = nullptr;
    QHBoxLayout *m_row = nullptr;
    kit::LinkButton *m_link = nullptr;
};

//! The CI card: four tiles and what needs attention, or why there is nothing to show.
class ActionsSummaryCard final : public QWidget
{
    Q_OBJECT

public:
    explicit ActionsSummaryCard(QWidget *parent = nullptr);
    ~ActionsSummaryCard() override;

    //! None: the Actions numbers are not in this build.
    void setContent(const std::optional<ActionsCardContent> &content, const MetricsWindow &window);
    QString message() const;
    //! Whether the progress line turns its spinner.
    bool showsSpinner() const;
    //! The opacity the card is at or on its way to: half while its runs sync.
    double opacity() const;
    TileGrid *tiles() const { return m_tiles; }

Q_SIGNALS:
    void workflowChosen(const QString &id);
    void retryRequested();

private:
    std::optional<ActionsCardContent> m_content;
    MetricsWindow m_window;
    //! Something was shown: a card told again of what it shows changes nothing.
    bool m_filled = false;
    QVBoxLayout *m_column = nullptr;
    kit::Label *m_message = nullptr;
    TileGrid *m_tiles = nullptr;
    kit::Label *m_attentionHeading = nullptr;
    QWidget *m_attention = nullptr;
    //! The attention items' links, filled in place; each opens the workflow at its place.
    QList<kit::LinkButton *> m_attentionItems;
    QStringList m_attentionIds;
    Banner *m_banner = nullptr;
    QWidget *m_spinner = nullptr;
    std::unique_ptr<kit::AnimatedFade> m_fade;
};

//! The Investments card: the summary line and one row per category with completed issues, or why
//! there is nothing to show.
//! One category of the Investments card: its swatch, name, count, share of the completed issues
//! and a chevron, on a faint rounded background; a click opens its drill, its context menu opens
//! it in another tab or window.
class InvestmentShareRow final : public QAbstractButton
{
    Q_OBJECT

public:
    InvestmentShareRow(const InvestmentRow &row, qint64 completed, QWidget *parent = nullptr);

    //! Shows another category, or the same one with new figures, in place.
    void setRow(const InvestmentRow &row, qint64 completed);
    const InvestmentRow &row() const { return m_row; }
    QString shareText() const { return m_share; }
    QColor swatchColor() const;
    //! The context menu; empty where the window offers no other tab or window.
    std::unique_ptr<QMenu> contextMenu() const;
    void setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add) { m_addOpenElsewhere = std::move(add); }

    QSize sizeHint() const override;
    //! Where the name is drawn: what the swatch, the figures and the chevron leave.
    QRect nameRect() const;
    //! Whether the name is cut with "…" to that room.
    bool nameIsCut() const;

protected:
    //! A cut name shows whole under the pointer.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    InvestmentRow m_row;
    QString m_share;
    std::function<void(QMenu &, const DetailSelection &)> m_addOpenElsewhere;
};

class InvestmentsSummaryCard final : public QWidget
{
    Q_OBJECT

public:
    explicit InvestmentsSummaryCard(QWidget *parent = nullptr);
    ~InvestmentsSummaryCard() override;

    //! None: the investment balance is not in this build.
    void setContent(const std::optional<InvestmentsCardContent> &content, const MetricsWindow &window);
    QString message() const;
    QString summaryText() const;
    //! Whether the progress line turns its spinner.
    bool showsSpinner() const;
    //! The opacity the card is at or on its way to: half while its issues sync.
    double opacity() const;
    //! The category rows shown, in order.
    QList<InvestmentShareRow *> rows() const { return m_shareRows; }
    //! What a row's context menu offers; unset: no menu.
    void setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add);

Q_SIGNALS:
    void drillChosen(const MetricDrill &drill);
    void retryRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    //! Lays the rows out in as many columns of at least 300 points as the width holds.
    void placeRows();

    std::optional<InvestmentsCardContent> m_content;
    MetricsWindow m_window;
    bool m_filled = false;
    QList<InvestmentShareRow *> m_shareRows;
    int m_columns = 0;
    std::function<void(QMenu &, const DetailSelection &)> m_addOpenElsewhere;
    kit::Label *m_message = nullptr;
    QWidget *m_summary = nullptr;
    QList<kit::Label *> m_summaryTexts;
    QWidget *m_rows = nullptr;
    Banner *m_banner = nullptr;
    QWidget *m_spinner = nullptr;
    std::unique_ptr<kit::AnimatedFade> m_fade;
};
