/*
 * Shows what an organisation closed in one period, with the cadence editor, the notes and the
 * spoken update that belong to it. The page's state is small: a period offset, a grouping and the
 * people picked. Each change to these, or to the stores, leads to rebuild(), which redraws the
 * whole page and asks startSync() for the history the period needs. Notes and speeches are made
 * from the same period, people and closed-issue index as the list. The speech sheet asks Claude in
 * a detached coroutine and keeps replies in a cache that outlives it.
 */
#include "insights/views/RecapPage.h"

#include "claude/ClaudeRunner.h"
#include "dates/WorkWeek.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessConfig.h"
#include "insights/DeliveryInsights.h"
#include "insights/views/InsightsLogging.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueFilters.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/ItemSelections.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsSettings.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "platform/Clipboard.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/WindowState.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"
#include "ui/PinnedHeader.h"
#include "ui/ScreenFit.h"
#include "ui/Spinner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Stored as the grouping's text, not its number; grouping() turns it back with groupingFromText.
const Setting<QString> groupingSetting{"recapGrouping", QStringLiteral("Category")};
// One key for two places: the window's own state, or the preferences when the page has no window
// id.
const QString peopleKey = QStringLiteral("recapPeople");
const PageId recapPageId{QStringLiteral("Recap")};

} // namespace

// --- Cadence editor ------------------------------------------------------------------------------

RecapCadenceEditor::RecapCadenceEditor(OrgConfigStore &configs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("recapCadenceEditor"));
    setFixedWidth(340);
    auto *form = new QFormLayout(this);
    m_every = new QComboBox(this);
    form->addRow(QStringLiteral("Every"), m_every);
    m_days = new QSpinBox(this);
    // The spin box clamps to this range. A stored length of 100 would show as 90, and m_loading
    // keeps that 90 from being written back.
    m_days->setRange(1, 90);
    m_days->setSuffix(QStringLiteral(" days"));
    form->addRow(m_days);
    m_anchor = new QDateEdit(this);
    m_anchor->setCalendarPopup(true);
    form->addRow(QStringLiteral("A period started on"), m_anchor);
    form->addRow(kit::label(QStringLiteral("Periods run back and forward from that day, so pick the day the last one "
                                           "began. For everyone in ")
                                + m_org + QLatin1Char('.'),
                            TextStyle::Caption, ThemeColor::TextSecondary, this)
                     ->wrapping());
    // activated comes only from the user, so unlike the two handlers below this one needs no
    // m_loading test.
    connect(m_every, &QComboBox::activated, this, [this] { setDays(m_every->currentData().toInt()); });
    // valueChanged also fires when reload() sets the value; without the test, loading a cadence
    // would write it again.
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) {
        if (!m_loading)
            setDays(days);
    });
    connect(m_anchor, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        if (!m_loading)
            setAnchorDay(day);
    });
    // Keeps an open editor in step with a cadence that is changed elsewhere. Other organisations'
    // changes are ignored.
    m_configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings, ScorecardSettings,
        RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings, WorkWeekSettings>(
        this, [this](const QString &changed) {
            if (changed == m_org)
                reload();
        });
    reload();
}

QStringList RecapCadenceEditor::choices() const
{
    QStringList out;
    for (int i = 0; i < m_every->count(); ++i)
        out.append(m_every->itemText(i));
    return out;
}

// Writes to the organisation's configuration at once, with no step to confirm. The reload then
// brings the list and the number box into line: typing 14 selects "2 weeks".
void RecapCadenceEditor::setDays(int days)
{
    metricssettings::updateRecapCadence(m_configs, m_org, [days](RecapCadence &cadence) { cadence.days = days; });
    reload();
}

// Stores local midnight of the day as a UTC time, and reload() converts it back to local before
// taking the date. At UTC+2 the 4th is kept as 22:00 on the 3rd and shows as the 4th again.
void RecapCadenceEditor::setAnchorDay(const QDate &day)
{
    metricssettings::updateRecapCadence(m_configs, m_org,
                                        [day](RecapCadence &cadence) { cadence.anchor = day.startOfDay().toUTC(); });
    reload();
}

void RecapCadenceEditor::reload()
{
    // Set for as long as the widgets are being filled, so that their change signals aren't taken
    // for the user's edits.
    m_loading = true;
    const RecapCadence cadence = recap::effectiveCadence(m_configs.config(m_org));
    // Emptied each time, so that an entry added for an unusual length goes when the length
    // changes.
    m_every->clear();
    // The usual lengths, each with its number of days as data: 7 reads "Week", 21 reads "3 weeks".
    for (int days : {7, 14, 21, 28, 42})
        m_every->addItem(days == 7 ? QStringLiteral("Week") : QString::number(days / 7) + QStringLiteral(" weeks"), days);
    // A length outside the list gets its own entry, so 10 shows as "10 days" and the box always
    // has something to select.
    if (m_every->findData(cadence.days) < 0)
        m_every->addItem(QString::number(cadence.days) + QStringLiteral(" days"), cadence.days);
    m_every->setCurrentIndex(m_every->findData(cadence.days));
    m_days->setValue(cadence.days);
    m_anchor->setDate(cadence.anchor.toLocalTime().date());
    m_loading = false;
}

// --- Speech --------------------------------------------------------------------------------------

RecapSpeechSheet::RecapSpeechSheet(claude::ClaudeRunner &runner, Content content, QWidget *parent)
    : QDialog(parent)
    , m_runner(runner)
    , m_content(std::move(content))
{
    // The sheet deletes itself when closed, which is why openSpeech() hands out a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("recapSpeechSheet"));
    setWindowTitle(m_content.title);
    setMinimumSize(640, 520);
    resize(720, 640);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->addWidget(kit::label(m_content.title, TextStyle::Headline, ThemeColor::TextPrimary, this));
    header->addStretch(1);
    auto *lengthLabel = kit::label(QStringLiteral("Length"), TextStyle::Body, ThemeColor::TextPrimary, this);
    header->addWidget(lengthLabel);
    m_lengthPicker = new QComboBox(this);
    m_lengthPicker->setObjectName(QStringLiteral("speechLength"));
    m_lengthPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lengthPicker->addItem(recap::speechLengthText(recap::SpeechLength::Short), int(recap::SpeechLength::Short));
    m_lengthPicker->addItem(recap::speechLengthText(recap::SpeechLength::Normal), int(recap::SpeechLength::Normal));
    // Index 1 is the normal length. The picker only displays the choice; write() and the cache key
    // read m_length, which the handler below sets.
    m_lengthPicker->setCurrentIndex(1);
    lengthLabel->setBuddy(m_lengthPicker);
    header->addWidget(m_lengthPicker);
    stack->addLayout(header);
    m_context = new QPlainTextEdit(this);
    m_context->setObjectName(QStringLiteral("speechContext"));
    m_context->setPlaceholderText(QStringLiteral("Anything to work in (a release, someone new, an incident)"));
    // Tab moves on to the next control rather than typing a tab character.
    m_context->setTabChangesFocus(true);
    // It grows with what is typed, from one line to three.
    kit::fitToLines(m_context, 3);
    connect(m_context, &QPlainTextEdit::textChanged, this, [this] { kit::fitToLines(m_context, 3); });
    auto *contextRow = new QHBoxLayout;
    contextRow->setContentsMargins(12, 0, 12, 10);
    contextRow->addWidget(m_context);
    stack->addLayout(contextRow);
    stack->addWidget(kit::divider(Qt::Horizontal, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 24, 24, 24);
    m_speech = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, body)->wrapping()->selectable();
    m_speech->setObjectName(QStringLiteral("speechText"));
    m_speech->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Its text is the speech as Claude wrote it, shown as rich text only for the room between lines.
    m_speech->setTextFormat(Qt::RichText);
    bodyColumn->addWidget(m_speech);
    // Takes the speech's place until there is one; setText() shows either this row or the speech.
    m_waiting = new QWidget(body);
    auto *waitingRow = new QHBoxLayout(m_waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    m_bodySpinner = new Spinner(16, m_waiting);
    waitingRow->addWidget(m_bodySpinner);
    m_waitingText = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_waiting);
    waitingRow->addWidget(m_waitingText);
    waitingRow->addStretch(1);
    bodyColumn->addWidget(m_waiting);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    stack->addWidget(scroll, 1);
    stack->addWidget(kit::divider(Qt::Horizontal, this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    m_statusLabel = new ClampedText(QString(), 2, this);
    kit::setTextStyle(m_statusLabel, TextStyle::Callout, ThemeColor::TextSecondary);
    m_statusLabel->hide();
    footer->addWidget(m_statusLabel, 1);
    m_footerSpinner = new Spinner(16, this);
    footer->addWidget(m_footerSpinner);
    footer->addStretch(0);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setShortcut(Qt::Key_Escape);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    m_writeButton = new QPushButton(QStringLiteral("Write It"), this);
    m_writeButton->setToolTip(QStringLiteral("Ask Claude for another take, with the length and anything to work in"));
    connect(m_writeButton, &QPushButton::clicked, this, &RecapSpeechSheet::write);
    footer->addWidget(m_writeButton);
    m_copyButton = new QPushButton(QStringLiteral("Copy"), this);
    connect(m_copyButton, &QPushButton::clicked, this, &RecapSpeechSheet::copy);
    footer->addWidget(m_copyButton);
    stack->addLayout(footer);
    connect(m_lengthPicker, &QComboBox::activated, this,
            [this] { m_length = recap::SpeechLength(m_lengthPicker->currentData().toInt()); });
    // Puts the label, waiting row, spinners and buttons into their state for having no speech yet.
    setText(QString());
}

// One cache for all speech sheets, kept until the program ends and never written to disk. Its key
// combines the content's key with the length, so a short and a normal speech don't replace each
// other, while a new take of the same one does.
QHash<QString, QString> &RecapSpeechSheet::speechCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

void RecapSpeechSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A sheet can be shown more than once, for example after being minimised; only the first time
    // may load or ask for a speech.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const QString key = recap::speechCacheKey(m_content.key, m_length);
    // A speech written earlier appears without asking Claude again. Otherwise writing starts by
    // itself, with no press of the button.
    if (const auto it = speechCache().constFind(key); it != speechCache().cend()) {
        setText(*it);
        return;
    }
    write();
}

QString RecapSpeechSheet::waitingText() const
{
    return m_waitingText->text();
}

QString RecapSpeechSheet::status() const
{
    // isHidden() is true only after an explicit hide, so this also works before the sheet is on
    // screen.
    return m_statusLabel->isHidden() ? QString() : m_statusLabel->fullText();
}

// Sets both, because choosing an item in code doesn't send activated. It doesn't start a new
// speech.
void RecapSpeechSheet::setLength(recap::SpeechLength length)
{
    m_length = length;
    m_lengthPicker->setCurrentIndex(m_lengthPicker->findData(int(length)));
}

void RecapSpeechSheet::setContext(const QString &context)
{
    m_context->setPlainText(context);
}

// Redraws everything that depends on the speech or on m_working. While Claude works, an empty text
// shows the middle spinner and an existing one the footer spinner; otherwise neither shows.
void RecapSpeechSheet::setText(const QString &text)
{
    // The plain text is kept apart from the label, which holds it as rich text; copy() needs it as
    // written.
    m_text = text;
    // Read aloud from the screen: 6 points more between its lines than the font gives.
    m_speech->setText(kit::spacedPlainText(text, m_speech->font(), 6));
    m_speech->setVisible(!text.isEmpty());
    m_waiting->setVisible(text.isEmpty());
    m_waitingText->setText(m_working ? QStringLiteral("Claude is writing it.") : QStringLiteral("Nothing written yet."));
    // One spinner: in the middle while there is nothing to show, in the footer over a speech.
    m_bodySpinner->setVisible(m_working && text.isEmpty());
    m_footerSpinner->setVisible(m_working && !text.isEmpty());
    m_writeButton->setText(text.isEmpty() ? QStringLiteral("Write It") : QStringLiteral("Write Again"));
    m_copyButton->setEnabled(!text.isEmpty());
}

// nullopt hides the line, and status() then reports nothing.
void RecapSpeechSheet::setStatus(const std::optional<QString> &status)
{
    m_statusLabel->setFullText(status.value_or(QString()));
    m_statusLabel->setVisible(status.has_value());
}

// The waiting line and the spinners depend on m_working too, so the current text is set again to
// redraw them.
void RecapSpeechSheet::setWorking(bool working)
{
    m_working = working;
    m_writeButton->setEnabled(!working);
    setText(m_text);
}

// Asks Claude for a speech with the chosen length and the typed context. An earlier speech stays
// on screen until the reply replaces it.
void RecapSpeechSheet::write()
{
    if (m_working)
        return;
    // An old failure or "Copied" must not stand beside a new attempt.
    setStatus(std::nullopt);
    setWorking(true);
    const QString prompt = recap::speechPrompt(m_content.speaker, m_content.previousCompleted, m_length,
                                               m_context->toPlainText(), m_content.notes);
    // Fixed before the wait: if the length is changed meanwhile, the reply is still cached under
    // the length it was written for.
    const QString key = recap::speechCacheKey(m_content.key, m_length);
    // Nothing is captured; the parameters live in the coroutine's frame and so last through the
    // wait. The runner must outlive the request, the sheet need not.
    auto run = [](QPointer<RecapSpeechSheet> self, claude::ClaudeRunner &runner, QString request, QString cacheKey) -> QCoro::Task<> {
        std::optional<QString> failure;
        QString reply;
        try {
            auto asking = runner.run(claude::RunRequest{request, {}, std::nullopt, {}, std::nullopt, false});
            reply = co_await std::move(asking);
            // The speech is kept even when its sheet has closed meanwhile.
            speechCache().insert(cacheKey, reply);
        } catch (const AppError &error) {
            failure = error.message();
        }
        // The sheet may have been closed and deleted during the wait; the cache has its reply by
        // then.
        if (!self)
            co_return;
        self->m_working = false;
        // A failure leaves m_text alone, so an earlier speech can still be read and copied.
        if (failure) {
            self->setStatus(*failure);
        } else {
            self->m_text = reply;
            self->setStatus(QStringLiteral("Written by Claude from the period's closed issues. Read it through before you say it."));
        }
        // Draws the result: it passes the new m_text to setText() with the spinners off and the
        // button enabled again.
        self->setWorking(false);
    };
    async::detach(run(QPointer<RecapSpeechSheet>(this), m_runner, prompt, key), lcInsights(),
                  QStringLiteral("writing the recap's spoken update"));
}

void RecapSpeechSheet::copy()
{
    clipboard::copyText(m_text);
    setStatus(QStringLiteral("Copied"));
}

// --- The page ------------------------------------------------------------------------------------

RecapPage::RecapPage(Stores stores, std::function<NotesSheet::Services()> services, claude::ClaudeRunner &runner,
                     QString org, QString windowId, std::function<void(const DetailSelection &)> navigate, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_services(std::move(services))
    , m_runner(runner)
    , m_org(std::move(org))
    , m_windowId(std::move(windowId))
    , m_navigate(std::move(navigate))
    , m_closedIndexes(stores.closedIndexes ? stores.closedIndexes : new recap::ClosedIndexKeeper(stores.issues, this))
{
    // The index keeper comes with the stores where there is one; otherwise the page has made its
    // own, which is deleted with it.
    setObjectName(QStringLiteral("recapPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 8);
    m_people = new FilterMenu(this);
    connect(m_people, &FilterMenu::pickedEdited, this, &RecapPage::setPicked);
    toolbar->addWidget(m_people);
    m_speech = new QPushButton(Symbols::icon(QStringLiteral("text.bubble")), QStringLiteral("Speech"), this);
    m_speech->setToolTip(QStringLiteral("Have Claude write the period up as a casual spoken update, to read out at the meeting"));
    connect(m_speech, &QPushButton::clicked, this, [this] { openSpeech(); });
    toolbar->addWidget(m_speech);
    auto *notes = new QPushButton(Symbols::icon(QStringLiteral("note.text")), QStringLiteral("Notes"), this);
    notes->setToolTip(QStringLiteral("The period as notes, to copy, rewrite with Claude, or commit to the harness"));
    connect(notes, &QPushButton::clicked, this, [this] { openNotes(); });
    toolbar->addWidget(notes);
    m_grouping = new QComboBox(this);
    m_grouping->setToolTip(QStringLiteral("Group what was completed by investment category, person, repository or parent issue"));
    for (recap::Grouping g : {recap::Grouping::Category, recap::Grouping::Person, recap::Grouping::Repository, recap::Grouping::Epic})
        m_grouping->addItem(recap::groupingText(g), int(g));
    connect(m_grouping, &QComboBox::activated, this, [this] { setGrouping(recap::Grouping(m_grouping->currentData().toInt())); });
    toolbar->addWidget(kit::label(QStringLiteral("Group by"), TextStyle::Body, ThemeColor::TextSecondary, this));
    toolbar->addWidget(m_grouping);
    m_cadence = new QPushButton(this);
    m_cadence->setToolTip(QStringLiteral("How long a period is, and when one starts, for everyone in ") + m_org);
    m_cadence->setIcon(Symbols::icon(QStringLiteral("calendar.badge.clock")));
    // Each click builds a new popover, which deletes itself on closing. Nothing is read back from
    // it: the editor writes to the configuration, and the page hears of that as of any other
    // change there.
    connect(m_cadence, &QPushButton::clicked, this, [this] {
        // A popover under the button: a click outside closes it.
        auto *popup = new QFrame(this, Qt::Popup);
        popup->setObjectName(QStringLiteral("recapCadencePopover"));
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(new RecapCadenceEditor(m_stores.configs, m_org, popup));
        screenfit::showPopover(popup, m_cadence, screenfit::Edge::Leading);
    });
    toolbar->addWidget(m_cadence);
    toolbar->addStretch(1);
    auto *earlier = new QPushButton(Symbols::icon(QStringLiteral("chevron.left")), QStringLiteral("Earlier"), this);
    earlier->setToolTip(QStringLiteral("The period before"));
    // There is no limit backwards; setOffset() stops only at the period under way.
    connect(earlier, &QPushButton::clicked, this, [this] { setOffset(m_offset - 1); });
    toolbar->addWidget(earlier);
    m_last = new QPushButton(QStringLiteral("Last"), this);
    m_last->setToolTip(QStringLiteral("The last whole period, which the recap looks back on"));
    // Offsets count from the period under way: 0 is that one, -1 the last whole one, -2 the one
    // before it.
    connect(m_last, &QPushButton::clicked, this, [this] { setOffset(-1); });
    toolbar->addWidget(m_last);
    m_this = new QPushButton(QStringLiteral("This"), this);
    m_this->setToolTip(QStringLiteral("The period under way, so far"));
    connect(m_this, &QPushButton::clicked, this, [this] { setOffset(0); });
    toolbar->addWidget(m_this);
    m_later = new QPushButton(Symbols::icon(QStringLiteral("chevron.right")), QStringLiteral("Later"), this);
    // Right-to-left puts the icon after the text, so the arrow points away from the word.
    m_later->setLayoutDirection(Qt::RightToLeft);
    m_later->setToolTip(QStringLiteral("The period after, up to the one under way"));
    connect(m_later, &QPushButton::clicked, this, [this] { setOffset(m_offset + 1); });
    toolbar->addWidget(m_later);
    page->addLayout(toolbar);

    // The period's header stays pinned above the list while the list scrolls.
    auto *headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    m_header = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, headerRow);
    m_header->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    m_header->setObjectName(QStringLiteral("recapHeader"));
    header->addWidget(m_header);
    m_soFar = kit::label(QStringLiteral("so far"), TextStyle::Title3, ThemeColor::TextSecondary, headerRow);
    header->addWidget(m_soFar);
    m_summary = kit::label(QString(), TextStyle::Title3, ThemeColor::TextSecondary, headerRow);
    m_summary->setObjectName(QStringLiteral("recapSummary"));
    header->addWidget(m_summary);
    m_spinner = new Spinner(14, headerRow);
    header->addWidget(m_spinner);
    header->addStretch(1);
    m_pinned = new PinnedHeader(headerRow, this);
    page->addWidget(m_pinned);

    auto *content = new QWidget(this);
    m_contentColumn = new QVBoxLayout(content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    // This row, the error holder and the list share the space below the header, and rebuild()
    // shows one of the three at a time.
    m_fetching = new QWidget(content);
    auto *fetching = new QHBoxLayout(m_fetching);
    fetching->setContentsMargins(20, 14, 20, 28);
    fetching->setSpacing(8);
    fetching->addWidget(new Spinner(14, m_fetching));
    fetching->addWidget(kit::label(QStringLiteral("Fetching the issue history."), TextStyle::Body, ThemeColor::TextSecondary,
                                   m_fetching));
    fetching->addStretch(1);
    m_contentColumn->addWidget(m_fetching);
    m_errorHolder = new QWidget(content);
    auto *errorColumn = new QVBoxLayout(m_errorHolder);
    errorColumn->setContentsMargins(20, 14, 20, 28);
    m_errorHolder->hide();
    m_contentColumn->addWidget(m_errorHolder);
    m_list = new ClosedIssuesList(m_org, m_stores.avatars, content);
    m_list->setNavigate(m_navigate);
    m_contentColumn->addWidget(m_list, 1);
    m_contentColumn->addStretch(0);
    page->addWidget(content, 1);

    // The stores change in bursts and mostly while another page is in front.
    auto *soon = new ShownRebuild(this, [this] { rebuild(); });
    connect(&m_stores.issues, &IssueStore::historyChanged, soon, [this, soon](const QString &login) {
        // An empty login counts as a change for all organisations.
        if (login == m_org || login.isEmpty())
            soon->request();
    });
    // A sync starting or ending shows only in the spinner: what it brings comes as a change of the
    // history. (The page's own sync starts in the turn that makes it, and would build it twice.)
    connect(&m_stores.issues, &IssueStore::syncingChanged, this,
            [this] { m_spinner->setVisible(m_stores.issues.syncing().contains(m_org)); });
    // This isn't filtered by organisation; a rebuild that finds nothing new is harmless, as
    // startSync() returns early for the same period.
    connect(&m_stores.issues, &IssueStore::errorsChanged, soon, &ShownRebuild::request);
    // `soon` is the follower here, so a changed cadence, category or other setting asks for a
    // rebuild instead of running one on the spot.
    m_stores.configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings,
        ScorecardSettings, RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings, WorkWeekSettings>(
        soon, [this, soon](const QString &changed) {
            if (changed == m_org)
                soon->request();
        });
    connect(&m_stores.orgs, &OrgStore::snapshotChanged, soon, [this, soon](const QString &login) {
        if (login == m_org || login.isEmpty())
            soon->request();
    });
    // Built directly, so the page has its content, and its sync has started, when the constructor
    // returns.
    rebuild();
}

RecapPage::~RecapPage()
{
    // A sync still running for this page is told to stop, since nobody here will show what it
    // brings.
    m_syncToken.cancel();
}

// Offsets above 0 would be periods that haven't begun, so they are cut: from 0, one step later
// gives 1 and is set back to 0.
void RecapPage::setOffset(int offset)
{
    m_offset = std::min(offset, 0);
    rebuild();
}

// Worked out anew from the clock on each call. When a period ends while the page is open, the same
// offset means the next period from then on.
recap::Period RecapPage::period() const
{
    return recap::period(recap::effectiveCadence(m_stores.configs.config(m_org)), QDateTime::currentDateTime(), m_offset);
}

QString RecapPage::header() const
{
    // isHidden() rather than isVisible(), so the answer is right even while the page itself isn't
    // shown.
    return m_soFar->isHidden() ? m_header->text() : m_header->text() + QStringLiteral("  ") + m_soFar->text();
}

QStringList RecapPage::summary() const
{
    return m_summaryTexts;
}

recap::Grouping RecapPage::grouping() const
{
    return recap::groupingFromText(groupingSetting.get(m_stores.preferences));
}

// Saved in the preferences rather than in the page, so pages made later start with the same
// grouping.
void RecapPage::setGrouping(recap::Grouping grouping)
{
    groupingSetting.set(recap::groupingText(grouping), m_stores.preferences);
    rebuild();
}

// Gives the people the page is narrowed to. An empty set means no narrowing, not that nobody
// matches.
QSet<QString> RecapPage::picked() const
{
    const QString stored = m_windowId.isEmpty() ? m_stores.preferences.get<QString>(peopleKey)
                                                : WindowState(m_windowId, m_stores.preferences).get<QString>(peopleKey);
    return stored.isEmpty() ? QSet<QString>{} : StoredIssueFilters::parseList(stored);
}

// Writes to the place picked() reads from, in the encoding it parses; the two must change
// together.
void RecapPage::setPicked(const QSet<QString> &people)
{
    const QString text = StoredIssueFilters::encodeList(people);
    if (m_windowId.isEmpty())
        m_stores.preferences.setValue(peopleKey, text);
    else
        WindowState(m_windowId, m_stores.preferences).setValue(peopleKey, text);
    rebuild();
}

QString RecapPage::contentText() const
{
    // The error is looked at first, then the fetching row; while the list shows, neither applies
    // and the result is empty.
    if (m_error)
        return m_error->message();
    return m_fetching->isHidden() ? QString() : QStringLiteral("Fetching the issue history.");
}

bool RecapPage::speechEnabled() const
{
    return m_speech->isEnabled();
}

QList<Person> RecapPage::members() const
{
    const OrgSnapshot *snapshot = m_stores.orgs.snapshot(m_org);
    // A snapshot that hasn't arrived gives no members, and callers go on with an empty list.
    return snapshot ? snapshot->members : QList<Person>{};
}

// Redraws the page from the stores, holding no data of its own between calls. The toolbar comes
// first, then the people menu and header, then one of list, fetching row or error, and last the
// sync for the period.
void RecapPage::rebuild()
{
    const OrgConfig config = m_stores.configs.config(m_org);
    const RecapCadence cadence = recap::effectiveCadence(config);
    const recap::Period shown = period();
    const QSet<QString> people = picked();
    // Null until the organisation's issues have been loaded; the branches below turn on this.
    const IssueHistory *history = m_stores.issues.history(m_org);
    m_cadence->setText(recap::cadenceLabel(cadence));
    // A button that would change nothing is disabled. At offset -1 that is "Last", while "This"
    // and "Later" can be pressed; at 0 it is the other way round.
    m_last->setEnabled(m_offset != -1);
    m_this->setEnabled(m_offset != 0);
    m_later->setEnabled(m_offset < 0);
    m_speech->setEnabled(history != nullptr);
    // Setting the index in code doesn't send activated, so this can't lead back into setGrouping()
    // and another rebuild.
    m_grouping->setCurrentIndex(m_grouping->findData(int(grouping())));
    m_spinner->setVisible(m_stores.issues.syncing().contains(m_org));
    // The period's closed issues are read from the history's index once: the menu counts them all,
    // the list and the header take the people picked.
    const std::shared_ptr<const recap::ClosedIndex> index = history ? m_closedIndexes->index(m_org) : nullptr;
    // The empty set of people asks for everyone's issues. The menu's counts therefore stay the
    // same whoever is picked.
    const QList<IssueRecord> everyone = index ? index->closedIssues(shown, *history, config, {}) : QList<IssueRecord>{};
    m_people->setContent(QStringLiteral("Person"), peopleOptions(everyone), people);
    m_people->setToolTip(QStringLiteral("Only the issues assigned to the people picked"));

    m_header->setText(recap::rangeTitle(shown));
    m_soFar->setVisible(m_offset == 0);
    m_summaryTexts.clear();
    // An earlier banner is dropped on each rebuild; the branch for a failed load makes a new one
    // if it is still needed.
    delete m_error;
    if (history) {
        const QList<IssueRecord> closed = recap::pickedIssues(everyone, people);
        // Sums up the period beside the completed count of the one before, found by stepping back
        // one from its start: with 14 days beginning on the 15th, that is the period from the 1st.
        // The period under way passes no such count, since part of a period can't be held against
        // a whole one.
        m_summaryTexts = recap::summaryTexts(
            closed,
            m_offset == 0 ? std::nullopt
                          : std::optional(index->completedCount(recap::period(cadence, shown.start, -1), *history, config, people)),
            people);
        m_fetching->hide();
        m_errorHolder->hide();
        m_list->show();
        // Only completed issues are grouped. Those closed in another way, without being completed,
        // go to the list separately.
        QList<IssueRecord> completed;
        QList<IssueRecord> rest;
        for (const IssueRecord &issue : closed)
            (issue.isCompleted() ? completed : rest).append(issue);
        // Says whether the picks or the period itself are the reason for an empty list.
        const QString emptyText = !people.isEmpty() ? QStringLiteral("None closed by the people picked.")
                                                    : QStringLiteral("No issues closed in this period.");
        m_list->model()->setIssues(recap::groupClosedIssues(completed, grouping(), *history, config, members(), people),
                                   rest, emptyText, true, grouping() == recap::Grouping::Category, members(),
                                   github::webUrl(m_stores.preferences));
    } else {
        m_list->hide();
        // Without a history there are two cases: an error for this organisation means loading
        // failed, no error means it is still being fetched.
        const auto error = m_stores.issues.errors().constFind(m_org);
        const bool failed = error != m_stores.issues.errors().cend();
        m_fetching->setVisible(!failed);
        if (failed) {
            m_error = new Banner(QStringLiteral("Couldn't load issues: ") + *error,
                                 QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red), {},
                                 m_errorHolder);
            m_errorHolder->layout()->addWidget(m_error);
        }
        m_errorHolder->setVisible(failed);
    }
    m_summary->setText(m_summaryTexts.join(QStringLiteral("   ")));
    // Called on every rebuild, as this is where a new period first becomes known; the key inside
    // stops repeats.
    startSync();
}

// Starts at most one sync in a row for the same period. A sync changes the history, which leads to
// a rebuild and back here, so without the key it would start itself over and over.
void RecapPage::startSync()
{
    const recap::Period shown = period();
    const qint64 ms = shown.start.toMSecsSinceEpoch();
    // The key is the organisation and the period's start in whole seconds: a start at
    // 1700000000000 ms ends the key with "1700000000.0".
    const QString key = m_org + QLatin1Char(' ') + QString::number(ms / 1000) + QStringLiteral(".0");
    if (key == m_syncKey)
        return;
    // Stored before the sync starts, so that a rebuild set off by it already finds the key.
    m_syncKey = key;
    // The sync for the period left behind is stopped. The new one needs a fresh token, because a
    // cancelled one stays cancelled.
    m_syncToken.cancel();
    m_syncToken = CancellationToken();
    const RecapCadence cadence = recap::effectiveCadence(m_stores.configs.config(m_org));
    // The window reaches back to the period before the one shown, whose completed count the
    // summary needs.
    const int window = recap::syncWindow(recap::period(cadence, shown.start, -1), QDateTime::currentDateTime());
    async::detach(m_stores.issues.sync(m_org, window, false, m_syncToken), lcInsights(),
                  QStringLiteral("syncing the recap's issues"));
}

// Builds the people menu from the period's closed issues before any narrowing: the viewer and
// "Unassigned" lead, and the others follow in sorted order.
FilterOptions RecapPage::peopleOptions(const QList<IssueRecord> &closed) const
{
    FilterOptions options;
    // Counts by login, with the empty login for issues that have no assignee.
    QHash<QString, int> counts;
    for (const IssueRecord &issue : closed) {
        if (issue.assignees.isEmpty())
            ++counts[QString()];
        // The set counts a login once per issue even if it is listed twice. An issue with two
        // assignees counts for both: three issues held by a, by a and b, and by nobody give a 2, b
        // 1 and unassigned 1, which is four in all.
        for (const QString &login : QSet<QString>(issue.assignees.cbegin(), issue.assignees.cend()))
            ++counts[login];
    }
    // The auth store may be missing and may have no viewer; the menu then has no "Me" entry.
    const std::optional<QString> viewer = m_stores.auth && m_stores.auth->viewer()
                                              ? std::optional(m_stores.auth->viewer()->login)
                                              : std::nullopt;
    if (viewer)
        options.leading.append({*viewer, QStringLiteral("Me"), counts.value(*viewer)});
    options.leading.append({QString(), QStringLiteral("Unassigned"), counts.value(QString())});
    // A person picked with nothing closed in the period stays in the menu, with 0.
    QSet<QString> others = picked();
    // Adds everyone with a count to those picked; the set keeps a person who is in both from
    // appearing twice.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        others.insert(it.key());
    // The empty login and the viewer already have their entries at the head of the menu.
    others.remove(QString());
    if (viewer)
        others.remove(*viewer);
    const QList<Person> people = members();
    for (const QString &login : others)
        options.others.append({login, recap::displayName(login, people), counts.value(login)});
    // Sorting is needed for a steady menu, since a QSet gives its logins in no fixed order.
    std::stable_sort(options.others.begin(), options.others.end(),
                     [](const FilterOption &a, const FilterOption &b) { return a.sortsBefore(b, true); });
    return options;
}

// Writes the notes for the period, people and grouping on the page at the time of the call.
QString RecapPage::notesText() const
{
    const IssueHistory *history = m_stores.issues.history(m_org);
    // A sheet can be opened before the history is there; it then shows this sentence in place of
    // notes.
    if (!history)
        return QStringLiteral("The issue history hasn't loaded yet.");
    const recap::Period shown = period();
    const OrgConfig config = m_stores.configs.config(m_org);
    const QSet<QString> people = picked();
    return recap::notes(shown, m_closedIndexes->index(m_org)->closedIssues(shown, *history, config, people), *history,
                        config, members(), grouping(), people);
}

// The title, file path and commit message are fixed here for the period shown, while the text is
// built by the sheet when it appears.
QPointer<NotesSheet> RecapPage::openNotes()
{
    const recap::Period shown = period();
    const std::optional<QString> label = recap::peopleLabel(picked(), members());
    // The sheet calls back into the page for its text, so the callback holds a QPointer and gives
    // an empty text if the page has gone.
    QPointer<RecapPage> self(this);
    auto *sheet = new NotesSheet(m_services(),
                                 {QStringLiteral("Recap, ") + recap::rangeTitle(shown)
                                      + (label ? QStringLiteral(", ") + *label : QString()),
                                  m_org, recap::notesPath(shown), recap::notesMessage(shown), recap::rewriteInstruction(),
                                  [self] { return self ? self->notesText() : QString(); }},
                                 this);
    // open() returns at once, unlike exec(). The sheet deletes itself on closing, so callers get a
    // QPointer.
    sheet->open();
    return sheet;
}

// Gathers what the speech sheet needs as values, so later changes to the page don't reach an open
// sheet. `now` goes only into the speech's key.
RecapSpeechSheet::Content RecapPage::speechContent(const QDateTime &now) const
{
    const recap::Period shown = period();
    const OrgConfig config = m_stores.configs.config(m_org);
    const QSet<QString> people = picked();
    const IssueHistory *history = m_stores.issues.history(m_org);
    const IssueHistory empty;
    // An empty history takes the place of a missing one, so the calls below need no null checks.
    const IssueHistory &issues = history ? *history : empty;
    // The period and the one before are read from the index, as the page reads them.
    const std::shared_ptr<const recap::ClosedIndex> index = m_closedIndexes->index(m_org);
    // Likewise, an empty index is used when the keeper has none for the organisation.
    const recap::ClosedIndex none;
    const recap::ClosedIndex &closed = index ? *index : none;
    const std::optional<QString> label = recap::peopleLabel(people, members());
    std::optional<qint64> previous;
    // As in rebuild(), the period under way gets no earlier count to be compared with.
    if (m_offset != 0)
        previous = closed.completedCount(recap::period(recap::effectiveCadence(config), shown.start, -1), issues, config, people);
    // The notes behind a speech are grouped by category whatever grouping the page shows, so
    // changing it doesn't alter what Claude is given.
    return {m_org,
            QStringLiteral("What to say, ") + recap::rangeTitle(shown) + (label ? QStringLiteral(", ") + *label : QString()),
            recap::speakerName(people, members()),
            recap::notes(shown, closed.closedIssues(shown, issues, config, people), issues, config, members(),
                         recap::Grouping::Category, people),
            previous,
            recap::speechKey(m_org, shown, people, m_offset, now)};
}

QPointer<RecapSpeechSheet> RecapPage::openSpeech()
{
    // The button is disabled in this case, but other callers must expect null. An empty speech
    // request is thereby never sent.
    if (!m_stores.issues.history(m_org))
        return nullptr;
    auto *sheet = new RecapSpeechSheet(m_runner, speechContent(QDateTime::currentDateTime()), this);
    sheet->open();
    return sheet;
}

namespace recappage {

namespace {

//! The keeper every Recap page of the shell shares, made with the first that asks.
recap::ClosedIndexKeeper &closedIndexes(Shell &shell)
{
    // Looked up before it is made, so that one index per organisation serves all the shell's Recap
    // pages instead of each building its own.
    if (auto *kept = shell.find<recap::ClosedIndexKeeper>())
        return *kept;
    return shell.adopt(std::make_unique<recap::ClosedIndexKeeper>(shell.get<IssueStore>()));
}

} // namespace

// Adds the page's factory to the shell. The runner is held by reference and must outlive the
// pages; `services` is a function, so the stores behind it are looked up when a notes sheet opens.
void registerPage(Shell &shell, std::function<NotesSheet::Services()> services, claude::ClaudeRunner &runner)
{
    // Made now where the store is there already, so a history that lands before the first visit
    // is indexed on a worker by then.
    if (shell.find<IssueStore>())
        closedIndexes(shell);
    // Runs for each page that is made. The auth store and avatar cache are asked for with find and
    // may be null; the other stores must exist by then.
    shell.pages().add({recapPageId, [&shell, services, &runner](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           auto *page = new RecapPage({shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                       shell.get<OrgStore>(), shell.find<AuthStore>(),
                                                       shell.get<Preferences>(), shell.find<AvatarCache>(),
                                                       &closedIndexes(shell)},
                                                      services, runner, environment.org, environment.windowId,
                                                      environment.navigate, parent);
                           page->setOpenElsewhere(environment.addOpenElsewhere);
                           return page;
                       }});
}

} // namespace recappage
