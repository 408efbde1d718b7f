#include "overview/SummaryCards.h"

#include "overview/OverviewTexts.h"

namespace summarycards {

QString attentionHeading(qsizetype total)
{
    if (total <= attentionShown)
        return QStringLiteral("Needs attention");
    return QStringLiteral("Needs attention · top %1 of %2").arg(attentionShown).arg(total);
}

QString noRunsText(const MetricsWindow &window)
{
    return QStringLiteral("No workflow runs in ") + window.phrase() + QLatin1Char('.');
}

QString fetchingRunsText()
{
    return QStringLiteral("Fetching workflow runs, repo by repo. The first sync of a large org takes a few minutes.");
}

QString actionsErrorText(const QString &error)
{
    return QStringLiteral("Couldn't load workflow runs: ") + error;
}

QStringList investmentsSummary(const InvestmentsCardContent &content, const QLocale &locale)
{
    QStringList texts;
    texts.append(content.completed == 1 ? QStringLiteral("1 issue completed")
                                        : QStringLiteral("%1 issues completed").arg(content.completed));
    if (content.completed > 0)
        texts.append(QStringLiteral("· ")
                     + overviewtext::percentText(double(content.completed - content.uncategorised)
                                                     / double(content.completed),
                                                 locale)
                     + QStringLiteral(" categorised"));
    texts.append(QStringLiteral("· %1 in progress now").arg(content.inProgress));
    return texts;
}

QString investmentShare(const InvestmentRow &row, qint64 completed, const QLocale &locale)
{
    return overviewtext::percentText(double(row.count) / double(std::max<qint64>(completed, 1)), locale);
}

QString fetchingIssuesText(const MetricsWindow &window)
{
    return QStringLiteral("Fetching issues for ") + window.phrase() + QLatin1Char('.');
}

QString investmentsErrorText(const QString &error)
{
    return QStringLiteral("Couldn't load issues: ") + error;
}

QString unavailableText(const QString &what)
{
    return what + QStringLiteral(" are not available in this version yet.");
}

} // namespace summarycards
