#pragma once

#include "fieldnotes/FieldNotes.h"
#include "ui/ClampedText.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>

class DetailSelection;
class QFontMetrics;
class QLabel;
class QLayout;
class QUrl;
class QWidget;

//! What the prioritisation page and its capture panel both draw with.
namespace fieldnotes {

void clearLayout(QLayout *layout);
QString issueText(const QString &repo, qint64 number);
DetailSelection selectionOf(const QString &org, const QString &id, qint64 number, const QString &title,
                            const QString &repo, const QUrl &url);
QWidget *sectionHeader(const QString &title, qsizetype count, QWidget *trailing = nullptr);

//! A section header whose title and count are kept, for a page that updates it in place.
struct SectionHeading
{
    QWidget *widget = nullptr;
    QLabel *title = nullptr;
    QLabel *count = nullptr;
};
SectionHeading sectionHeading(const QString &title, qsizetype count, QWidget *trailing = nullptr);

//! A frameless panel on a rounded background of the secondary colour, faint: what the summary's
//! tiles and shipped cards stand on.
class RoundedFill final : public QFrame
{
public:
    RoundedFill(qreal radius, qreal opacity, QWidget *parent = nullptr);

    QColor fill() const;
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    qreal m_opacity;
};

//! A full-text hit's snippet wrapped at the width it is given over at most `maxLines` lines, the
//! last cut with "…" when more follows (the whole snippet is the tooltip then); the hit words in
//! bold and in the primary colour. Lines are measured as if every word were bold, so a line never
//! runs past the width for its bold words.
class SnippetText final : public RewrappingLabel
{
    Q_OBJECT
public:
    SnippetText(QList<SnippetRun> runs, int maxLines, QWidget *parent = nullptr);

    //! The snippet's text without highlighting.
    const QString &plainText() const { return m_plain; }
    //! The lines shown now, as plain text ("…" ending a cut one).
    const QStringList &shownLines() const { return m_lines; }
    bool isCut() const { return m_cut; }

    int heightForWidth(int width) const override;

protected:
    void rewrap() override;

private:
    struct Laid
    {
        QString html;
        QStringList lines;
        bool cut = false;
    };
    Laid layOut(int width) const;

    QList<SnippetRun> m_runs;
    QString m_plain;
    int m_maxLines;
    QStringList m_lines;
    bool m_cut = false;
};

//! The link-issue popover's list is this wide at the least.
inline constexpr int linkListWidth = 460;

//! Where a row of the link-issue popover draws its parts in `rect`: the number at the leading
//! edge, the repository's short name whole at the trailing edge, and the title, cut when it must
//! be, between them.
struct LinkRowParts
{
    QRect number;
    QRect title;
    QRect repo;
    QString titleShown;
};
LinkRowParts linkRowParts(const QRect &rect, const QString &number, const QString &title, const QString &repo,
                          const QFontMetrics &metrics);
//! How wide a row must be for `number` and `repo` to show whole beside a title of a useful width.
int linkRowWidth(const QString &number, const QString &repo, const QFontMetrics &metrics);

} // namespace fieldnotes
