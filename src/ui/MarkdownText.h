#pragma once

#include "platform/Theme.h"
#include "ui/MarkdownBlocks.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QUrl;
class QVBoxLayout;

//! Text written in GitHub's Markdown (with the HTML subset GitHub bodies carry), laid out block
//! under block. Compact mode (no reading size) inherits the surrounding font and is for bodies and
//! comments inside other pages; reading mode sizes everything from a base text size and, when a
//! fold set is given, lets level-1 and level-2 headings fold their sections.
//!
//! The blocks and their text layouts are built once per change of the source or the mode, never
//! while painting, so that a long issue body stays responsive. Text can be selected. Only links
//! the system may open (web, mail, the program's issue links) are drawn as links; any other
//! address shows as plain text.
class MarkdownText final : public QWidget
{
    Q_OBJECT

public:
    //! Opens a link; the default hands it to desktop::openUrl.
    using LinkOpener = std::function<void(const QUrl &)>;

    explicit MarkdownText(QWidget *parent = nullptr);
    explicit MarkdownText(const QString &source, QWidget *parent = nullptr);
    ~MarkdownText() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);

    //! On: a paragraph's source lines flow into one line except at hard breaks.
    bool reflows() const { return m_reflows; }
    void setReflows(bool reflows);

    //! The base text size in points for reading mode; none for compact mode.
    std::optional<double> reading() const { return m_reading; }
    void setReading(std::optional<double> size);

    //! The block indexes of folded headings; none turns folding off. Only used in reading mode.
    std::optional<QSet<int>> collapsed() const { return m_collapsed; }
    void setCollapsed(std::optional<QSet<int>> collapsed);

    //! Folds the heading at `index` when it is open and opens it when folded; emits
    //! collapsedChanged. Does nothing without a fold set.
    void toggleFold(int index);

    //! Replaces the link opener, for this view and the views nested in its disclosure groups.
    void setLinkOpener(LinkOpener opener);

    //! The blocks shown, as parsed from the source.
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }

    //! The widget drawn for block `index`, or null (tests and callers that scroll to a heading).
    QWidget *blockWidget(int index) const;

    //! How many times one of its texts was laid out to answer how tall it is at a width (each text
    //! is laid out once per width it is given).
    int layoutsMade() const { return m_layouts; }

Q_SIGNALS:
    void collapsedChanged(const QSet<int> &collapsed);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void applyFolding();
    QWidget *makeBlock(int index);
    QWidget *makeHeading(int index, const MarkdownBlock &block);
    QWidget *makeListItem(const MarkdownBlock &block);
    QWidget *makeCode(const MarkdownBlock &block);
    QWidget *makeTable(const MarkdownBlock &block);
    QWidget *makeDetails(const MarkdownBlock &block);
    QWidget *makeRule();
    QWidget *makeInline(const QString &text, const QFont &font, const QColor &color);
    QFont baseFont() const;
    bool foldable() const { return m_reading && m_collapsed; }
    void openLink(const QString &href);

    QString m_source;
    bool m_reflows = false;
    std::optional<double> m_reading;
    std::optional<QSet<int>> m_collapsed;
    LinkOpener m_linkOpener;

    QList<MarkdownBlock> m_blocks;
    QList<QWidget *> m_rows; //!< one per block, by block index
    QVBoxLayout *m_layout = nullptr;
    bool m_building = false;
    QFont m_builtFont; //!< the inherited font the rows were made with
    Appearance m_builtAppearance = Appearance::Light;
    int m_layouts = 0;
};
