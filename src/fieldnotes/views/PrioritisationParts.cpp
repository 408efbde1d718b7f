#include "fieldnotes/views/PrioritisationParts.h"

#include "fieldnotes/FieldNotes.h"
#include "issues/IssueReference.h"
#include "issues/ItemSelections.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace fieldnotes {

RoundedFill::RoundedFill(qreal radius, qreal opacity, QWidget *parent)
    : QFrame(parent)
    , m_radius(radius)
    , m_opacity(opacity)
{
    setFrameShape(QFrame::NoFrame);
}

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

void clearLayout(QLayout *layout)
{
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
    parts.repo = QRect(rect.right() + 1 - repoWidth, rect.top(), repoWidth, rect.height());
    const int titleLeft = parts.number.right() + 1 + linkGap;
    parts.title = QRect(titleLeft, rect.top(), std::max(0, parts.repo.left() - linkGap - titleLeft), rect.height());
    parts.titleShown = metrics.elidedText(title, Qt::ElideRight, parts.title.width());
    return parts;
}

int linkRowWidth(const QString &number, const QString &repo, const QFontMetrics &metrics)
{
    return metrics.horizontalAdvance(number) + linkGap + linkTitleAtLeast + linkGap + metrics.horizontalAdvance(repo);
}

} // namespace fieldnotes
