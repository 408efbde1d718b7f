#pragma once

#include "issues/IssueRecords.h"
#include "metrics/MetricRecords.h"
#include "investments/InvestmentConfig.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

//! The files Claude reads to answer questions about an organisation: a README naming the others,
//! and JSON files of the workload, the issue history, delivery numbers, harness documents and time
//! off. Claude reads them; Dovrin never reads them back. The inputs are plain values, so whoever
//! holds the data (the workload, the metrics, the harness, people's dates) hands in what it has.
namespace orgcontext {

//! One person's work in flight.
struct PersonLoad
{
    Person person = {};
    QList<PullRequest> pullRequests = {};
    QList<PullRequest> reviewRequests = {};
    QList<Issue> issues = {};
    int merged = 0;
};

//! The delivery numbers of one period. Durations are in seconds; stage medians by stage title.
struct DeliverySpan
{
    QDateTime from = {};
    QDateTime to = {};
    int merged = 0;
    std::optional<double> cycleTimeSeconds = {};
    std::optional<double> firstReviewSeconds = {};
    QMap<QString, double> stageMedianSeconds = {};
    QMap<QString, int> byRepo = {};
    QMap<QString, int> byAuthor = {};
};

//! The delivery numbers of the metrics window and of the period before it.
struct Delivery
{
    DeliverySpan window = {};
    std::optional<DeliverySpan> previous = {};
    QList<MetricPullRequest> mergedWithoutReview = {};
    //! The window's merged pull requests of 401 lines or more, largest first.
    QList<MetricPullRequest> large = {};
};

//! A harness document as Claude sees it. Only documents with front matter and a summary are written.
struct HarnessDocument
{
    QString path = {};
    QString kind = {};
    QString title = {};
    std::optional<QString> status = {};
    std::optional<QString> summary = {};
    std::optional<QString> owner = {};
    QStringList domains = {};
    //! "owner/name#n" for each issue the document is about.
    QStringList issues = {};
    int tasks = 0;
    int tasksDone = 0;
    bool hasFrontMatter = false;
};

//! One booked absence.
struct Absence
{
    QString login = {};
    bool sick = false;
    QDateTime start = {};
    QDateTime end = {};
    QString note = {};
};

struct Inputs
{
    QString org = {};
    std::optional<QList<PersonLoad>> workload = {};
    std::optional<Delivery> delivery = {};
    std::optional<IssueHistory> issues = {};
    //! The effective settings: excluded and focused repositories.
    OrgFilters filters = {};
    InvestmentConfig investments = InvestmentConfig::defaultConfig();
    std::optional<QList<HarnessDocument>> harness = {};
    QList<Absence> timeOff = {};
    QDateTime now = {};
};

//! File name → contents. README.md and time-off.json are always there; each other file only when
//! its data was handed in.
QMap<QString, QByteArray> files(const Inputs &inputs);

//! The README: what each file holds, and when they were written.
QString readme(const QString &org, const QDateTime &now);
//! "owner/name#n title, N lines" for the ten largest merged pull requests.
QStringList largestPRs(const QList<MetricPullRequest> &large);

} // namespace orgcontext
