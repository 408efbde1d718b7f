/*
 * Builds the small pieces that views are assembled from: a tinted rounded panel, a label for
 * highlighted snippets, section headings and the geometry of a link row. The snippet label joins
 * its runs into one plain text once; after that, each layout wraps the plain text and maps the
 * lines back onto the runs to recover the highlighting. rewrap() puts that layout on the label,
 * while heightForWidth() only measures one and leaves the shown lines alone. The two link row
 * functions share their gap constant, so a row's least width and its drawing agree.
 */
#include "fieldnotes/views/PrioritisationParts.h"

#include "fieldnotes/FieldNotes.h"
#include "issues/IssueReference.h"
#include "issues/ItemSelections.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/TextLines.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace fieldnotes {

RoundedFill::RoundedFill(qreal radius, qreal opacity, QWidget *parent)
    : QFrame(parent)
    , m_radius(radius)
    , m_opacity(opacity)
{
    setFrameShape(QFrame::NoFrame);
}

// Scales the theme colour's own alpha instead of replacing it: a colour at 0.5 with an opacity of
// 0.2 is painted at 0.1. It is looked up at each call, so a repaint picks up a changed theme.
QColor RoundedFill::fill() const
{
    QColor colour = theme::color(ThemeColor::TextSecondary);
    colour.setAlphaF(colour.alphaF() * m_opacity);
    return colour;
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

SnippetText::SnippetText(QList<SnippetRun> runs, int maxLines, QWidget *parent)
    : RewrappingLabel(parent)
    , m_runs(std::move(runs))
    , m_maxLines(std::max(maxLines, 1))
{
    // The plain text must be complete before rewrap(), which wraps it and fills m_lines and m_cut.
    for (const SnippetRun &run : std::as_const(m_runs))
        m_plain += run.text;
    setTextFormat(Qt::RichText);
    rewrap();
}

SnippetText::Laid SnippetText::layOut(int width) const
{
    QFont bold = font();
    bold.setBold(true);
    Laid laid;
    laid.lines = textlines::wrapped(m_plain, bold, width, m_maxLines);
    const QColor highlight = theme::color(ThemeColor::TextPrimary);
    // Each line is a stretch of the snippet (its white space at the breaks dropped); the last
    // may end with the "…" the cut added.
    qsizetype cursor = 0;
    // cursor is where the last matched line ended. Searching from there keeps a line whose words
    // also occur earlier from matching that earlier place and taking its highlighting.
    QStringList html;
    for (qsizetype i = 0; i < laid.lines.size(); ++i) {
        QString line = laid.lines.at(i);
        qsizetype start = m_plain.indexOf(line, cursor);
        bool cutHere = false;
        // The whole line is looked up first, so a "…" that belongs to the snippet itself is not
        // taken for a cut. Only when that fails is the last character dropped and the rest looked
        // up.
        if (start < 0 && line.endsWith(QChar(0x2026))) {
            line.chop(1);
            start = m_plain.indexOf(line, cursor);
            cutHere = true;
        }
        if (start < 0) {
            // Not a stretch of the snippet: shown as it is, unhighlighted.
            html.append(laid.lines.at(i).toHtmlEscaped());
            continue;
        }
        const qsizetype end = start + line.size();
        // Keeps the part of each run that overlaps [start, end). With runs "fix ", "login"
        // (highlighted) and " now", the line "login now" covers 4 to 13: the first run gives from
        // 4, to 4 and is skipped, the second gives "login", the third " now".
        QList<SnippetRun> runs;
        qsizetype at = 0;
        for (const SnippetRun &run : m_runs) {
            const qsizetype from = std::max(at, start);
            const qsizetype to = std::min(at + run.text.size(), end);
            if (from < to)
                runs.append({run.text.mid(from - at, to - from), run.highlighted});
            at += run.text.size();
        }
        html.append(snippetHtml(runs, highlight) + (cutHere ? QString(QChar(0x2026)) : QString()));
        laid.cut = laid.cut || cutHere;
        cursor = end;
    }
    // Text left after the last matched line also counts as cut, even with no "…" found; trailing
    // white space alone does not.
    laid.cut = laid.cut || !m_plain.mid(cursor).trimmed().isEmpty();
    laid.html = html.join(QStringLiteral("<br>"));
    return laid;
}

int SnippetText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Measures the same markup the label would show, in a document without its default margin, and
    // adds the label's own margins. The height is rounded up so that a fraction of a pixel doesn't
    // clip the last line.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    document.setHtml(layOut(inner).html);
    return int(std::ceil(document.size().height())) + margins.top() + margins.bottom();
}

void SnippetText::rewrap()
{
    const Laid laid = layOut(wrapWidth());
    m_lines = laid.lines;
    m_cut = laid.cut;
    if (laid.html != text())
        setText(laid.html);
    setToolTip(m_cut ? m_plain : QString());
}

void clearLayout(QLayout *layout)
{
    // Widgets are deleted later, so this may run from a signal of one of them; until the event
    // loop gets to it they still exist. A nested layout is its own item, so it is emptied first
    // and then deleted with `item`. The outer layout stays, ready to be filled again.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

QString issueText(const QString &repo, qint64 number)
{
    return repoShortName(repo) + u'#' + QString::number(number);
}

DetailSelection selectionOf(const QString &org, const QString &id, qint64 number, const QString &title,
                            const QString &repo, const QUrl &url)
{
    return IssueReferenceSelection{IssueReference{org, id, number, title, repo, url}};
}

QWidget *sectionHeader(const QString &title, qsizetype count, QWidget *trailing)
{
    return sectionHeading(title, count, trailing).widget;
}

SectionHeading sectionHeading(const QString &title, qsizetype count, QWidget *trailing)
{
    // The widget has no parent yet, so the caller must place it or own it. The labels and
    // `trailing` become its children, and the kept pointers are valid only as long as it lives.
    SectionHeading heading;
    heading.widget = new QWidget;
    auto *row = new QHBoxLayout(heading.widget);
    row->setContentsMargins(0, 8, 0, 2);
    row->setSpacing(6);
    heading.title = kit::label(title, TextStyle::Headline);
    row->addWidget(heading.title);
    heading.count = kit::label(QString::number(count), TextStyle::Body, ThemeColor::TextSecondary);
    row->addWidget(heading.count);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return heading;
}

namespace {

// The room kept between a link row's parts, and the least a title is left.
constexpr int linkGap = 6;
constexpr int linkTitleAtLeast = 120;

} // namespace

LinkRowParts linkRowParts(const QRect &rect, const QString &number, const QString &title, const QString &repo,
                          const QFontMetrics &metrics)
{
    LinkRowParts parts;
    const int numberWidth = metrics.horizontalAdvance(number);
    const int repoWidth = metrics.horizontalAdvance(repo);
    parts.number = QRect(rect.left(), rect.top(), numberWidth, rect.height());
    // QRect::right() is the last pixel inside, hence the + 1. In a rect from 0, 460 wide, with a
    // number of 30 and a repository of 50, the repository starts at 410, the title at 36, and the
    // title gets 410 - 6 - 36 = 368. When room runs out the title shrinks first, down to 0.
    parts.repo = QRect(rect.right() + 1 - repoWidth, rect.top(), repoWidth, rect.height());
    const int titleLeft = parts.number.right() + 1 + linkGap;
    parts.title = QRect(titleLeft, rect.top(), std::max(0, parts.repo.left() - linkGap - titleLeft), rect.height());
    parts.titleShown = metrics.elidedText(title, Qt::ElideRight, parts.title.width());
    return parts;
}

int linkRowWidth(const QString &number, const QString &repo, const QFontMetrics &metrics)
{
    // Mirrors the arithmetic of linkRowParts(): with 30 and 50 this gives 212, at which the title
    // there gets exactly 120.
    return metrics.horizontalAdvance(number) + linkGap + linkTitleAtLeast + linkGap + metrics.horizontalAdvance(repo);
}

} // namespace fieldnotes
