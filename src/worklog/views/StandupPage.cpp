#include "worklog/views/StandupPage.h"

#include "claude/ClaudeRunner.h"
#include "dates/PeopleDates.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkingDays.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/StandupTimelineList.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "platform/Clipboard.h"
#include "platform/Preferences.h"
#include "shell/TeamChoice.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "workload/WorkloadCache.h"
#include "worklog/StandupNotes.h"
#include "worklog/WorkLogGrid.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogStore.h"

#include <QButtonGroup>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString layoutKey = QStringLiteral("standupLayout");
const QString showCommitsKey = QStringLiteral("standupShowCommits");

QString layoutText(StandupLayout layout)
{
    switch (layout) {
    case StandupLayout::ByPerson:
        return QStringLiteral("By Person");
    case StandupLayout::Team:
        return QStringLiteral("Team");
    case StandupLayout::Changelog:
        return QStringLiteral("Changelog");
    }
    return {};
}

constexpr std::array layouts{StandupLayout::ByPerson, StandupLayout::Team, StandupLayout::Changelog};

QString reference(const QString &repo, qint64 number, const QString &title)
{
    return (standupnotes::shortReference(repo, number) + u' ' + title).toHtmlEscaped();
}

//! A person's name as a link to their page ("person:" and the login).
QString personLink(const Person &person)
{
    return QStringLiteral("<a href=\"person:%1\">%2</a>")
        .arg(QString::fromUtf8(QUrl::toPercentEncoding(person.login)), standup::displayName(person).toHtmlEscaped());
}

QLabel *textLabel(const QString &html, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

//! The lines of one person's day, as the row shows them.
QStringList workLines(const StandupEntry &entry)
{
    QStringList lines;
    for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
        const QString item = reference(work.pr.repo, work.pr.number, work.pr.title);
        QString verb = work.merged ? QStringLiteral("Merged") : work.opened ? QStringLiteral("Opened")
                     : work.closedUnmerged ? QStringLiteral("Closed without merging") : QStringLiteral("Worked on");
        QString line = verb + u' ' + item;
        if (!work.commits.isEmpty())
            line += QStringLiteral(" · %1 commit%2").arg(work.commits.size()).arg(work.commits.size() == 1 ? "" : "s");
        lines.append(line);
    }
    for (const StandupEntry::ReviewWork &work : entry.reviews)
        lines.append(QStringLiteral("Reviewed ") + reference(work.pr.repo, work.pr.number, work.pr.title));
    for (const StandupEntry::IssueWork &work : entry.issues) {
        const QString item = reference(work.record.repo, work.record.number, work.record.title);
        if (work.closed)
            lines.append(QStringLiteral("Closed ") + item);
        else if (!work.moves.isEmpty())
            lines.append(QStringLiteral("Moved ") + item + QStringLiteral(" to ") + work.moves.last().status.toHtmlEscaped());
        else if (work.opened)
            lines.append(QStringLiteral("Opened ") + item);
    }
    return lines;
}

QColor toneColor(standupstrip::Tone tone)
{
    switch (tone) {
    case standupstrip::Tone::Commit:
        return chart::paletteColor(0);
    case standupstrip::Tone::Review:
        return chart::paletteColor(1);
    case standupstrip::Tone::Opened:
        return chart::paletteColor(2);
    case standupstrip::Tone::Merged:
        return chart::paletteColor(6);
    case standupstrip::Tone::Issue:
        return chart::paletteColor(3);
    case standupstrip::Tone::Fallback:
        return chart::neutralColor();
    }
    return chart::neutralColor();
}

//! "4 commits · 1 PR opened · +120 −40" of some entries.
QString legendText(const QList<StandupEntry> &entries)
{
    QStringList parts;
    for (const standupstrip::LegendRow &row : standupstrip::legend(entries))
        parts.append(QStringLiteral("<span style=\"color:%1\">\u25CF</span> %2").arg(toneColor(row.tone).name(), row.text.toHtmlEscaped()));
    if (const auto lines = standupstrip::lineTotals(entries))
        parts.append(QStringLiteral("<span style=\"color:%1\">+%2</span> <span style=\"color:%3\">-%4</span>")
                         .arg(chart::green().name(), QLocale().toString(lines->first), chart::red().name(), QLocale().toString(lines->second)));
    return parts.join(QStringLiteral(" &nbsp; "));
}

} // namespace

DayStripView::DayStripView(QDateTime dayStart, QList<standupstrip::Tick> ticks, std::optional<WorkWeek::Hours> hours,
                           std::pair<double, double> range, QWidget *parent)
    : QWidget(parent)
    , m_dayStart(std::move(dayStart))
    , m_ticks(std::move(ticks))
    , m_hours(hours)
    , m_range(range)
{
    setObjectName(QStringLiteral("dayStrip"));
    setMinimumHeight(34);
    setAccessibleName(QStringLiteral("%1 events").arg(m_ticks.size()));
}

double DayStripView::position(double hour) const
{
    const double span = std::max(1.0, m_range.second - m_range.first);
    return width() * (hour - m_range.first) / span;
}

const standupstrip::Tick *DayStripView::tickAt(QPointF point) const
{
    if (point.y() > 18)
        return nullptr;
    for (const standupstrip::Tick &tick : m_ticks)
        if (std::abs(position(standupstrip::tickHour(tick.at, m_dayStart, m_range)) - point.x()) <= 3)
            return &tick;
    return nullptr;
}

void DayStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    QColor track = colors.color(QPalette::Mid);
    track.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, 0, width(), 16), 8, 8);
    if (m_hours) {
        const double left = position(m_hours->start);
        painter.fillRect(QRectF(left, 0, std::max(0.0, position(m_hours->end) - left), 16), colors.color(QPalette::Mid));
    }
    for (const standupstrip::Tick &tick : m_ticks) {
        painter.setBrush(toneColor(tick.tone));
        painter.drawRoundedRect(QRectF(position(standupstrip::tickHour(tick.at, m_dayStart, m_range)) - 1.5, 2, 3, 12), 1, 1);
    }
    painter.setPen(colors.color(QPalette::PlaceholderText));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    painter.setFont(small);
    for (const auto &[hour, label] : standupstrip::hourLabels(m_range)) {
        const double x = std::clamp(position(hour), 16.0, std::max(16.0, width() - 16.0));
        painter.drawText(QRectF(x - 24, 19, 48, 14), Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

bool DayStripView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const standupstrip::Tick *tick = tickAt(help->pos()))
            QToolTip::showText(help->globalPos(),
                               QLocale().toString(tick->at.toLocalTime().time(), QLocale::ShortFormat) + u' ' + tick->label, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

StandupNotesSheet::StandupNotesSheet(WorkLogPages::Stores stores, QString org, QDate day, QString text, QWidget *parent)
    : QDialog(parent)
    , m_stores(stores)
    , m_org(std::move(org))
    , m_day(day)
{
    setObjectName(QStringLiteral("standupNotes"));
    setWindowTitle(standupnotes::title(day));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(standupnotes::title(day), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_editor = new QPlainTextEdit(text, this);
    m_editor->setMinimumSize(520, 360);
    layout->addWidget(m_editor, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("notesStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto *buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_rewrite = new QPushButton(QStringLiteral("Rewrite with Claude"), this);
    m_commit = new QPushButton(QStringLiteral("Commit to Harness"), this);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_rewrite);
    buttons->addWidget(m_commit);
    buttons->addStretch();
    buttons->addWidget(done);
    layout->addLayout(buttons);
    m_rewrite->setEnabled(m_stores.claude != nullptr);
    m_commit->setEnabled(m_stores.harnesses != nullptr);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        clipboard::copyText(m_editor->toPlainText());
        m_status->setText(QStringLiteral("Copied."));
    });
    connect(m_rewrite, &QPushButton::clicked, this,
            [this] { async::detach(rewrite(), lcWorkLog(), QStringLiteral("rewriting the standup notes")); });
    connect(m_commit, &QPushButton::clicked, this,
            [this] { async::detach(commit(), lcWorkLog(), QStringLiteral("committing the standup notes")); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    m_confirmReplace = [this](const QString &path) {
        return QMessageBox::question(this, QStringLiteral("Replace the notes?"),
                                     path + QStringLiteral(" is already in the harness. Replace it with these notes?"))
            == QMessageBox::Yes;
    };
}

void StandupNotesSheet::setWorking(bool working)
{
    m_editor->setReadOnly(working);
    m_rewrite->setEnabled(!working && m_stores.claude);
    m_commit->setEnabled(!working && m_stores.harnesses);
}

QCoro::Task<> StandupNotesSheet::rewrite()
{
    if (!m_stores.claude)
        co_return;
    const QPointer<StandupNotesSheet> self(this);
    setWorking(true);
    m_status->setText(QStringLiteral("Claude is rewriting the notes…"));
    claude::RunRequest request;
    request.prompt = standupnotes::rewritePrompt()
                   + QStringLiteral(" Reply with the rewritten notes in Markdown only.\n\n") + m_editor->toPlainText();
    std::optional<QString> reply;
    QString failure;
    try {
        auto running = m_stores.claude->run(std::move(request));
        reply = co_await std::move(running);
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    setWorking(false);
    if (reply && !reply->trimmed().isEmpty()) {
        m_editor->setPlainText(reply->trimmed() + u'\n');
        m_status->setText(QStringLiteral("Rewritten by Claude."));
    } else {
        m_status->setText(failure.isEmpty() ? QStringLiteral("Claude gave no notes back.") : failure);
    }
}

QCoro::Task<> StandupNotesSheet::commit()
{
    const std::optional<HarnessConfig> harness = m_stores.configs.config(m_org).get<HarnessSettings>().harness;
    if (!m_stores.harnesses || !harness) {
        m_status->setText(QStringLiteral("Choose a harness for this organisation in its settings first."));
        co_return;
    }
    const QPointer<StandupNotesSheet> self(this);
    const QString path = standupnotes::path(m_day);
    const QString text = m_editor->toPlainText();
    HarnessStore *store = m_stores.harnesses;
    const QString repo = harness->repo;
    setWorking(true);
    m_status->setText(QStringLiteral("Committing…"));
    bool replace = false;
    QString outcome;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto found = std::make_shared<bool>(false);
        try {
            auto committing = store->commit(
                m_org, *harness, true,
                [store, repo, path, text, replace, found](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
                    auto reading = store->fetchTexts(repo, head, {path});
                    const QMap<QString, std::optional<QString>> existing = co_await std::move(reading);
                    const std::optional<QString> there = existing.value(path);
                    if (there && *there == text)
                        co_return std::nullopt;
                    // A teammate's notes of that day are never replaced without asking.
                    if (there && !replace) {
                        *found = true;
                        co_return std::nullopt;
                    }
                    co_return HarnessChange{standupnotes::message(QDate::fromString(path.mid(9, 10), Qt::ISODate)),
                                            {{path, text}}};
                });
            const std::optional<QString> oid = co_await std::move(committing);
            if (!self)
                co_return;
            if (*found && !replace) {
                if (!m_confirmReplace || !m_confirmReplace(path)) {
                    outcome = QStringLiteral("Not committed: ") + path + QStringLiteral(" is already in the harness.");
                    break;
                }
                replace = true;
                continue;
            }
            outcome = oid ? QStringLiteral("Committed ") + path + QStringLiteral(" to ") + repo + u'.'
                          : QStringLiteral("The harness already holds these notes.");
        } catch (const AppError &error) {
            outcome = error.message();
        }
        break;
    }
    if (!self)
        co_return;
    setWorking(false);
    m_status->setText(outcome);
}

StandupPage::StandupPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_environment(std::move(environment))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("standupPage"));
    m_people = new StandupPeopleModel(this);
    for (StandupLayout option : layouts)
        if (m_stores.preferences.get<QString>(layoutKey) == layoutText(option))
            m_layout = option;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 28);
    auto *toolbar = new QHBoxLayout;
    layout->addLayout(toolbar);
    auto *previous = new QPushButton(QStringLiteral("Previous Day"), this);
    m_next = new QPushButton(QStringLiteral("Next Day"), this);
    m_dayLabel = new QLabel(this);
    m_dayLabel->setObjectName(QStringLiteral("standupDay"));
    QFont bold = m_dayLabel->font();
    bold.setBold(true);
    m_dayLabel->setFont(bold);
    toolbar->addWidget(previous);
    toolbar->addWidget(m_dayLabel);
    toolbar->addWidget(m_next);
    toolbar->addStretch();
    m_layouts = new QButtonGroup(this);
    for (StandupLayout option : layouts) {
        auto *button = new QPushButton(layoutText(option), this);
        button->setCheckable(true);
        button->setChecked(option == m_layout);
        m_layouts->addButton(button, int(option));
        toolbar->addWidget(button);
    }
    auto *commits = new QPushButton(QStringLiteral("Show All Commits"), this);
    commits->setObjectName(QStringLiteral("standupShowCommits"));
    commits->setCheckable(true);
    commits->setChecked(m_stores.preferences.boolValue(showCommitsKey));
    toolbar->addWidget(commits);
    connect(commits, &QPushButton::toggled, this, [this](bool on) {
        m_stores.preferences.setValue(showCommitsKey, on);
        rebuild();
    });
    auto *notes = new QPushButton(QStringLiteral("Notes"), this);
    toolbar->addWidget(notes);
    connect(previous, &QPushButton::clicked, this, &StandupPage::previousDay);
    connect(m_next, &QPushButton::clicked, this, &StandupPage::nextDay);
    connect(m_layouts, &QButtonGroup::idClicked, this, [this](int id) { setLayout(StandupLayout(id)); });
    connect(notes, &QPushButton::clicked, this, [this] { openNotes()->open(); });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("standupContent"));
    m_rows = new QVBoxLayout(m_content);
    m_rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_content);
    layout->addWidget(scroll, 1);

    const QString org = m_environment.org;
    const auto mine = [this, org](const QString &changed) {
        if (changed.isEmpty() || changed == org)
            rebuild();
    };
    connect(&m_stores.workLog, &WorkLogStore::historyChanged, this, mine);
    connect(&m_stores.workLog, &WorkLogStore::errorChanged, this, mine);
    connect(&m_stores.workloads, &WorkloadCache::changed, this, mine);
    if (m_stores.issues)
        connect(m_stores.issues, &IssueStore::historyChanged, this, mine);
    connect(&m_stores.hidden, &HiddenStore::keysChanged, this, &StandupPage::rebuild);
    connect(&m_stores.peopleDates, &PeopleDatesStore::datesChanged, this, &StandupPage::rebuild);
    connect(&m_stores.holidays, &BankHolidayStore::holidaysChanged, this, &StandupPage::rebuild);
    if (m_environment.team)
        connect(m_environment.team, &TeamChoice::changed, this, &StandupPage::rebuild);
    setClock(m_clock);
}

void StandupPage::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    const QDateTime today(m_clock().toTimeZone(m_zone).date(), QTime(0, 0), m_zone);
    m_day = dates::previousWorkingDay(today, WorkLogPages::orgWeek(m_stores, m_environment.org), m_zone);
    rebuild();
}

void StandupPage::setZone(QTimeZone zone)
{
    m_zone = std::move(zone);
    setClock(m_clock);
}

void StandupPage::setLayout(StandupLayout layout)
{
    m_layout = layout;
    m_stores.preferences.setValue(layoutKey, layoutText(layout));
    if (QAbstractButton *button = m_layouts->button(int(layout)))
        button->setChecked(true);
    rebuild();
}

void StandupPage::previousDay()
{
    m_day = dates::previousWorkingDay(m_day, WorkLogPages::orgWeek(m_stores, m_environment.org), m_zone);
    rebuild();
}

std::optional<QDateTime> StandupPage::nextWorkingDay() const
{
    const QDate today = m_clock().toTimeZone(m_zone).date();
    const WorkWeek week = WorkLogPages::orgWeek(m_stores, m_environment.org);
    QDate next = m_day.toTimeZone(m_zone).date().addDays(1);
    for (int i = 0; i < 7 && !week.days.contains(dates::calendarWeekday(next)); ++i)
        next = next.addDays(1);
    // Today is as far as a stand-up goes.
    if (next > today)
        return std::nullopt;
    return QDateTime(next, QTime(0, 0), m_zone);
}

void StandupPage::nextDay()
{
    if (const std::optional<QDateTime> next = nextWorkingDay()) {
        m_day = *next;
        rebuild();
    }
}

std::optional<Standup> StandupPage::standup() const
{
    const QString &org = m_environment.org;
    const WorkLogHistory *history = m_stores.workLog.history(org);
    if (!history)
        return std::nullopt;
    const std::optional<QString> team = m_environment.team ? m_environment.team->id() : std::nullopt;
    const QList<Person> people = WorkLogPages::people(m_stores, org, team);
    const QDate date = m_day.toTimeZone(m_zone).date();
    const QDateTime end(date.addDays(1), QTime(0, 0), m_zone);
    const QHash<QString, WorkingCalendar> calendars = WorkLogPages::calendars(m_stores, org, people, date.year(), date.year());
    QHash<QString, TimelineMark> marks;
    for (const Person &person : people)
        if (const auto mark = peopledates::timelineMark(m_stores.peopleDates.personDates(org, person.login), m_day, end, true,
                                                        calendars.value(person.login), m_zone))
            marks.insert(person.login, *mark);
    QList<const IssueRecord *> issues;
    if (m_stores.issues)
        if (const IssueHistory *issueHistory = m_stores.issues->history(org))
            for (const IssueRecord &record : issueHistory->issues)
                issues.append(&record);
    const OrgConfig &config = m_stores.configs.config(org);
    return Standup::make(m_day, end, people, worklog::visiblePullRequests(*history, config, m_stores.hidden.keys()), issues,
                         config, marks);
}

QString StandupPage::notesText() const
{
    const std::optional<Standup> day = standup();
    return day ? standupnotes::markdown(*day, m_zone) : standupnotes::notLoadedText();
}

StandupNotesSheet *StandupPage::openNotes()
{
    auto *sheet = new StandupNotesSheet(m_stores, m_environment.org, m_day.toTimeZone(m_zone).date(), notesText(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

void StandupPage::startSyncs()
{
    const QString key = m_environment.org + u' ' + QString::number(m_day.toSecsSinceEpoch());
    if (key == m_syncKey)
        return;
    m_syncKey = key;
    async::detach(m_stores.workLog.sync(m_environment.org, m_day.addDays(-1), false), lcWorkLog(),
                  QStringLiteral("syncing the work log for the Standup page"));
    if (m_stores.issues) {
        const int days = int(std::max<qint64>(30, m_day.daysTo(m_clock()) + 2));
        async::detach(m_stores.issues->sync(m_environment.org, days, false), lcWorkLog(),
                      QStringLiteral("syncing the issues for the Standup page"));
    }
    const int year = m_day.toTimeZone(m_zone).date().year();
    const std::optional<QString> team = m_environment.team ? m_environment.team->id() : std::nullopt;
    WorkLogPages::loadHolidays(m_stores, m_environment.org, WorkLogPages::people(m_stores, m_environment.org, team), year, year);
}

void StandupPage::openLink(const QString &link)
{
    // Only the page's own links: a person's page by login.
    if (link.startsWith(QLatin1String("person:")) && m_environment.navigate)
        m_environment.navigate(PersonSelection{QUrl::fromPercentEncoding(link.mid(7).toUtf8())});
}

void StandupPage::rebuild()
{
    startSyncs();
    const QDate date = m_day.toTimeZone(m_zone).date();
    m_dayLabel->setText(standupnotes::longDate(date));
    m_next->setEnabled(nextWorkingDay().has_value());
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<Standup> day = standup();
    if (!day) {
        const std::optional<QString> error = m_stores.workLog.error(m_environment.org);
        m_rows->addWidget(textLabel(error ? QStringLiteral("Couldn't load the work log: ") + error->toHtmlEscaped()
                                          : QStringLiteral("Loading recent activity"),
                                    m_content, QStringLiteral("standupState")));
        if (error) {
            auto *retry = new QPushButton(QStringLiteral("Try Again"), m_content);
            connect(retry, &QPushButton::clicked, this, [this] {
                async::detach(m_stores.workLog.sync(m_environment.org, std::nullopt, true), lcWorkLog(),
                              QStringLiteral("retrying the work log"));
            });
            m_rows->addWidget(retry, 0, Qt::AlignLeft);
        }
        return;
    }
    m_people->setStandup(*day);
    QStringList off;
    for (const StandupPeopleModel::Row &row : m_people->off())
        off.append(personLink(row.person) + QStringLiteral(" (") + row.mark->label.toHtmlEscaped() + u')');
    QStringList nothing;
    for (const StandupPeopleModel::Row &row : m_people->nothingRecorded())
        nothing.append(personLink(row.person));
    switch (m_layout) {
    case StandupLayout::ByPerson: {
        const std::pair<double, double> range = standupstrip::hourRange(day->entries, m_day);
        const QHash<QString, WorkingCalendar> calendars
            = WorkLogPages::calendars(m_stores, m_environment.org, [&] {
                  QList<Person> people;
                  for (const StandupEntry &entry : day->entries)
                      people.append(entry.person);
                  return people;
              }(), date.year(), date.year());
        for (const StandupEntry &entry : day->entries) {
            if (!entry.hasWork())
                continue;
            auto *row = new QWidget(m_content);
            row->setObjectName(QStringLiteral("standupRow"));
            auto *rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 16, 0, 16);
            QString html = QStringLiteral("<b>") + personLink(entry.person) + QStringLiteral("</b>");
            if (entry.mark)
                html += QStringLiteral(" &nbsp;<i>") + entry.mark->label.toHtmlEscaped() + QStringLiteral("</i>");
            html += QStringLiteral("<br>") + legendText({entry});
            rowLayout->addWidget(textLabel(html, row, QStringLiteral("standupHeader")));
            const auto calendar = calendars.constFind(entry.person.login);
            rowLayout->addWidget(new DayStripView(m_day, standupstrip::ticks(entry),
                                                  standupstrip::workingHours(calendar != calendars.cend() ? &*calendar : nullptr, m_day, m_zone),
                                                  range, row));
            if (m_stores.avatars) {
                auto *list = new StandupTimelineList(m_environment.org, standup::entryItems(entry),
                                                     {m_stores.preferences.boolValue(showCommitsKey), false}, *m_stores.avatars, row);
                list->setNavigate(m_environment.navigate);
                rowLayout->addWidget(list);
            } else {
                rowLayout->addWidget(textLabel(workLines(entry).join(QStringLiteral("<br>")), row));
            }
            m_rows->addWidget(row);
        }
        break;
    }
    case StandupLayout::Team: {
        const QList<StandupItem> items = standup::timelineItems(*day);
        if (items.isEmpty()) {
            m_rows->addWidget(textLabel(QStringLiteral("Nothing recorded on this day."), m_content));
        } else if (m_stores.avatars) {
            m_rows->addWidget(textLabel(legendText(day->entries), m_content, QStringLiteral("standupLegend")));
            QList<standupstrip::Tick> ticks;
            for (const StandupEntry &entry : day->entries)
                ticks.append(standupstrip::ticks(entry));
            const WorkWeek week = WorkLogPages::orgWeek(m_stores, m_environment.org);
            const WorkingCalendar calendar{week, {}, std::nullopt};
            m_rows->addWidget(new DayStripView(m_day, ticks, standupstrip::workingHours(&calendar, m_day, m_zone),
                                               standupstrip::hourRange(day->entries, m_day), m_content));
            auto *list = new StandupTimelineList(m_environment.org, items, {m_stores.preferences.boolValue(showCommitsKey), true},
                                                 *m_stores.avatars, m_content);
            list->setObjectName(QStringLiteral("standupTimeline"));
            list->setNavigate(m_environment.navigate);
            m_rows->addWidget(list);
        }
        break;
    }
    case StandupLayout::Changelog: {
        QStringList completed;
        QStringList notPlanned;
        if (m_stores.issues)
            if (const IssueHistory *issues = m_stores.issues->history(m_environment.org)) {
                const QDateTime end(date.addDays(1), QTime(0, 0), m_zone);
                const OrgConfig &config = m_stores.configs.config(m_environment.org);
                for (const IssueRecord &record : issues->issues) {
                    if (!record.closedAt || *record.closedAt < m_day || *record.closedAt >= end
                        || isRepoExcluded(record.repo, config.excludedRepos, config.focusRepos))
                        continue;
                    const QString line = reference(record.repo, record.number, record.title);
                    if (record.stateReason == QLatin1String("NOT_PLANNED"))
                        notPlanned.append(line);
                    else
                        completed.append(line);
                }
            }
        QString html = QStringLiteral("<b>Completed</b><br>")
                     + (completed.isEmpty() ? QStringLiteral("None") : completed.join(QStringLiteral("<br>")));
        if (!notPlanned.isEmpty())
            html += QStringLiteral("<br><br><b>Not planned</b><br>") + notPlanned.join(QStringLiteral("<br>"));
        m_rows->addWidget(textLabel(html, m_content, QStringLiteral("standupChangelog")));
        break;
    }
    }
    if (!off.isEmpty())
        m_rows->addWidget(textLabel(QStringLiteral("<b>Off</b>: ") + off.join(QStringLiteral(", ")), m_content,
                                    QStringLiteral("standupOff")));
    if (!nothing.isEmpty())
        m_rows->addWidget(textLabel(QStringLiteral("<b>Nothing recorded</b>: ") + nothing.join(QStringLiteral(", ")),
                                    m_content, QStringLiteral("standupNothing")));
    for (QLabel *label : m_content->findChildren<QLabel *>())
        connect(label, &QLabel::linkActivated, this, &StandupPage::openLink, Qt::UniqueConnection);
}
