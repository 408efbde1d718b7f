/*
 * Builds one person's column: fixed rows of controls on top and, beneath them, a scrolled body
 * that is made anew when the part, time-off view or filter choice changes. The controls write only
 * to the preferences; the resulting change signal leads back to a rebuild, which reads the stored
 * choices, sets the controls to match and refills the body. Counts and item rows come from the
 * load given at construction, so a rebuild rearranges them without fetching anything. Two local
 * widgets serve the filter row: a toggle with a count, and a strip that slides sideways when space
 * is short.
 */
#include "details/PersonColumn.h"

#include "details/ItemRowList.h"
#include "github/GitHubHosts.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"
#include "ui/RelativeDateText.h"
#include "ui/SegmentedPicker.h"
#include "workload/Workload.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// An absent name and an empty one are treated alike: both fall back to the login, so a heading is
// not left blank because of the name.
QString shownName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

//! A filter's toggle: its label, then its count in the secondary colour and in digits of one width,
//! so that the counts read as figures beside the names and do not shift the row as they change.
class CountToggle final : public QPushButton
{
public:
    CountToggle(const QString &text, qsizetype count, QWidget *parent)
        : QPushButton(parent)
    {
        setCheckable(true);
        // The button's own text is not set here, so the accessible name carries both labels:
        // "Merged" with a count of 12 reads "Merged 12".
        setAccessibleName(text + u' ' + QString::number(count));
        auto *line = new QHBoxLayout(this);
        line->setSpacing(4);
        m_label = kit::label(text, TextStyle::Callout, ThemeColor::TextPrimary, this);
        m_count = kit::label(QString::number(count), TextStyle::Callout, ThemeColor::TextSecondary, this);
        kit::useMonospacedDigits(m_count);
        line->addStretch(1);
        for (kit::Label *part : {m_label, m_count}) {
            // Without this the labels would take the mouse themselves, and a click on the words
            // would not reach the button beneath.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(part);
        }
        line->addStretch(1);
        // The style's own padding round the two labels, as round a button's text.
        const QSize content = contentSize();
        // Half of what the style adds to the bare content goes on each side: content 60 wide that
        // the style makes 84 gives a padding of 12. It is measured once, after both labels are in
        // the layout.
        const int padding = (styledSize(content).width() - content.width()) / 2;
        line->setContentsMargins(padding, 0, padding, 0);
    }

    kit::Label *label() const { return m_label; }
    kit::Label *count() const { return m_count; }

    // Measured from the two labels, since QPushButton's own hint would measure its text and know
    // nothing of them. The minimum is the same size, so a layout does not squeeze the toggle.
    QSize sizeHint() const override { return styledSize(contentSize()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    // The labels side by side: widths 40 and 10 with the spacing of 4 make 54, and the taller one
    // gives the height.
    QSize contentSize() const
    {
        const QSize name = m_label->sizeHint();
        const QSize figures = m_count->sizeHint();
        return {name.width() + layout()->spacing() + figures.width(), std::max(name.height(), figures.height())};
    }
    QSize styledSize(QSize content) const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
    }

    kit::Label *m_label = nullptr;
    kit::Label *m_count = nullptr;
};

//! The filter toggles' strip, shown through a window as wide as the column: when the column is
//! narrower than the toggles, the strip slides sideways under it (with the wheel, no scroll bar
//! shown), so the toggles neither squeeze nor widen the column.
class SidewaysStrip final : public QWidget
{
public:
    explicit SidewaysStrip(QWidget *parent)
        : QWidget(parent)
    {
        // Ignored lets the layout give whatever width there is, whatever the strip would like; the
        // height follows the hint.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Takes ownership of the strip by reparenting it. The height is fixed from the strip's hint at
    // this moment, so the strip must be filled first; place() then uses that height.
    void setStrip(QWidget *strip)
    {
        m_strip = strip;
        strip->setParent(this);
        setFixedHeight(strip->sizeHint().height());
        place();
    }

    //! How far the strip is slid to the left, and how far it can be.
    int offset() const { return m_offset; }
    // A strip that wants 500 pixels in a width of 380 can slide by 120; one that fits gives 0.
    int maximumOffset() const { return m_strip ? std::max(0, m_strip->sizeHint().width() - width()) : 0; }

    QSize sizeHint() const override { return m_strip ? m_strip->sizeHint() : QSize(); }
    // A minimum width of 0 is what lets the column become narrower than its toggles.
    QSize minimumSizeHint() const override { return {0, m_strip ? m_strip->sizeHint().height() : 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Widening lowers the maximum offset, so the strip has to be pulled back or a gap would
        // open at its right.
        place();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // A sideways movement wins; without one, the ordinary vertical wheel slides the strip too.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        // With nothing to slide, the event is left to the parent widget. Once the strip overflows,
        // the wheel is taken even at either end.
        if (maximumOffset() == 0 || step == 0) {
            event->ignore();
            return;
        }
        // A usual wheel notch is 120, so it moves the strip 60 pixels; a positive step goes back
        // towards the start. The result may be out of range until place() clamps it.
        m_offset -= step / 2;
        place();
        event->accept();
    }

private:
    void place()
    {
        if (!m_strip)
            return;
        m_offset = std::clamp(m_offset, 0, maximumOffset());
        // In a width of 380 with a strip of 500, an offset of 150 is first clamped to 120, so the
        // strip starts at -120 and ends exactly at the right edge. A strip that fits is stretched
        // to the full width instead.
        m_strip->setGeometry(-m_offset, 0, std::max(width(), m_strip->sizeHint().width()), height());
    }

    QWidget *m_strip = nullptr;
    // Pixels slid to the left; place() keeps it from 0 to maximumOffset().
    int m_offset = 0;
};

//! A row of buttons of which one is on, as a segmented picker.
QHBoxLayout *centredRow(QWidget *holder)
{
    // Only margins and spacing are set here. Where the buttons stand depends on the caller's
    // stretches: the part row has one at each end, the filters only one after them.
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(theme::spacing::medium, theme::spacing::standard, theme::spacing::medium,
                             theme::spacing::standard);
    line->setSpacing(theme::spacing::compact);
    return line;
}

} // namespace

// The rows are made from m_load, not from the parameter, which has been moved from by then. This
// relies on m_load being declared before the row lists in the class.
PersonColumn::PersonColumn(PersonLoad load, const Workload &workload, const ColumnEnvironment &environment,
                           QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_lookbackDays(workload.source().lookbackDays)
    , m_pullRows(itemrows::pullRequests(m_load.pullRequests, relative::now()))
    , m_inProgressRows(itemrows::issues(m_load.inProgressIssues(), workload))
    , m_reviewRows(itemrows::pullRequests(m_load.reviewRequests, relative::now()))
    , m_notStartedRows(itemrows::issues(m_load.notStartedIssues(), workload))
    , m_mergedRows(itemrows::pullRequests(m_load.merged, relative::now()))
    , m_environment(environment)
    , m_preferences(*environment.preferences)
{
    setObjectName(QStringLiteral("detailPage"));
    setProperty("selectionTitle", shownName(m_load.person));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Both pickers exist only with an organisation and stay null otherwise; code that uses them
    // tests for that, or for the organisation, first.
    if (!m_environment.org.isEmpty()) {
        m_partRow = new QWidget(this);
        QHBoxLayout *line = centredRow(m_partRow);
        line->setSpacing(theme::spacing::medium);
        line->addStretch(1);
        m_partPicker = new SegmentedPicker(QStringLiteral("Part"), m_partRow);
        m_partPicker->setLabels({personwork::partText(personwork::Part::Work), personwork::partText(personwork::Part::TimeOff)});
        line->addWidget(m_partPicker);
        // The index is cast straight to the enum, so the labels must stay in the enum's order. The
        // stored value is the label's own text, so rewording a label also changes what readPart()
        // has to understand.
        connect(m_partPicker, &SegmentedPicker::chosen, this, [this](int index) {
            m_preferences.setValue(personwork::partKey, personwork::partText(personwork::Part(index)));
        });
        m_timeOffPicker = new SegmentedPicker(QStringLiteral("Time off"), m_partRow);
        m_timeOffPicker->setLabels({personwork::timeOffPartText(personwork::TimeOffPart::Calendar),
                                    personwork::timeOffPartText(personwork::TimeOffPart::Report),
                                    personwork::timeOffPartText(personwork::TimeOffPart::Details)});
        line->addWidget(m_timeOffPicker);
        connect(m_timeOffPicker, &SegmentedPicker::chosen, this, [this](int index) {
            m_preferences.setValue(personwork::timeOffPartKey, personwork::timeOffPartText(personwork::TimeOffPart(index)));
        });
        line->addStretch(1);
        column->addWidget(m_partRow);
        column->addWidget(kit::divider(Qt::Horizontal, this));
    }

    auto *scroller = new SidewaysStrip(this);
    m_filterRow = scroller;
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("filterStrip"));
    QHBoxLayout *filters = centredRow(strip);
    for (PersonFilter filter : personwork::allFilters) {
        auto *button = new CountToggle(personwork::label(filter), m_load.count(filter), strip);
        m_filterCounts.insert(filter, button->count());
        m_filterLabels.insert(filter, button->label());
        button->setToolTip(personwork::tooltip(filter));
        m_filterButtons.insert(filter, button);
        filters->addWidget(button);
        // Connected to clicked, which setChecked() does not emit: rebuild() can set the toggles
        // from the preferences without writing them back.
        connect(button, &QPushButton::clicked, this, [this, filter](bool on) { setFilter(filter, on); });
    }
    filters->addStretch(1);
    scroller->setStrip(strip);
    column->addWidget(m_filterRow);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    // A page's keys: Home and End too.
    m_scroll = new PageScrollArea(this);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    connect(&m_preferences, &Preferences::changed, this, &PersonColumn::preferenceChanged);
    // Comes last because it needs the pickers, the toggles and the scroll area to exist.
    rebuild();
}

QAbstractButton *PersonColumn::partButton(personwork::Part part) const
{
    return m_partPicker ? m_partPicker->segment(int(part)) : nullptr;
}

QAbstractButton *PersonColumn::timeOffButton(personwork::TimeOffPart part) const
{
    return m_timeOffPicker ? m_timeOffPicker->segment(int(part)) : nullptr;
}

QSet<PersonFilter> PersonColumn::filters() const
{
    // A key that was never written is passed on as no value rather than as an empty string, so
    // that readFilters() can tell the two apart.
    if (!m_preferences.contains(personwork::filtersKey))
        return personwork::readFilters(std::nullopt);
    return personwork::readFilters(m_preferences.get<QString>(personwork::filtersKey));
}

void PersonColumn::setFilter(PersonFilter filter, bool on)
{
    // Starts from the stored set, not from the toggles' states, so choices made in another column
    // are kept.
    QSet<PersonFilter> next = filters();
    if (on)
        next.insert(filter);
    else
        next.remove(filter);
    m_preferences.setValue(personwork::filtersKey, personwork::writeFilters(next));
}

void PersonColumn::preferenceChanged(const QString &key)
{
    // Other preferences are ignored, as a rebuild replaces the whole body.
    if (key == personwork::filtersKey || key == personwork::partKey || key == personwork::timeOffPartKey)
        rebuild();
}

void PersonColumn::rebuild()
{
    const bool inOrg = !m_environment.org.isEmpty();
    // Without an organisation the part is Work whatever is stored, since the time-off choice may
    // have been made in a column that has the picker.
    const personwork::Part part
        = inOrg ? personwork::readPart(m_preferences.get<QString>(personwork::partKey)) : personwork::Part::Work;
    const personwork::TimeOffPart timeOffPart
        = personwork::readTimeOffPart(m_preferences.get<QString>(personwork::timeOffPartKey));
    if (inOrg) {
        m_partPicker->setCurrentIndex(int(part));
        m_timeOffPicker->setVisible(part == personwork::Part::TimeOff);
        m_timeOffPicker->setCurrentIndex(int(timeOffPart));
    }
    const QSet<PersonFilter> on = filters();
    for (auto it = m_filterButtons.cbegin(); it != m_filterButtons.cend(); ++it)
        it.value()->setChecked(on.contains(it.key()));
    m_filterRow->setVisible(part == personwork::Part::Work);

    // These point into the body that setWidget() deletes below. Clearing them first keeps the
    // accessors from returning dead widgets when the new body has no counterpart.
    m_sections.clear();
    m_hint = nullptr;
    m_title = nullptr;
    m_profile = nullptr;
    m_inFlight = nullptr;
    m_dates = nullptr;
    auto *body = new QWidget;
    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                theme::spacing::large);
    content->setSpacing(theme::spacing::standard);
    if (part == personwork::Part::Work) {
        content->addWidget(personHeader(body));
        content->addWidget(workList(body));
    } else if (timeOffPart == personwork::TimeOffPart::Details) {
        content->addWidget(personHeader(body));
        if (m_environment.personDates) {
            m_dates = m_environment.personDates(m_environment.org, m_load.person, body);
            content->addWidget(m_dates);
        }
    } else if (m_environment.personTimeOff) {
        // The calendar and the report stand alone: only the details form begins with the header.
        if (QWidget *timeOff = m_environment.personTimeOff(m_environment.org, m_load.person, timeOffPart, body))
            content->addWidget(timeOff, 1);
    }
    // Takes up spare height, so that short content stays at the top.
    content->addStretch(1);
    // The old body goes with the scroll area's replacement.
    m_scroll->setWidget(body);
}

QWidget *PersonColumn::personHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
    line->setSpacing(theme::spacing::medium);
    line->addWidget(new Avatar(m_load.person.avatarUrl, 44, m_environment.avatars, header));
    auto *names = new QVBoxLayout;
    names->setSpacing(theme::spacing::tiny);
    m_title = kit::label(shownName(m_load.person), TextStyle::Title3, ThemeColor::TextPrimary, header);
    QFont semibold = m_title->font();
    semibold.setWeight(QFont::DemiBold);
    m_title->setFont(semibold);
    names->addWidget(m_title);
    m_profile = new kit::LinkButton(m_load.person.login, header);
    m_profile->setTint(ThemeColor::TextSecondary);
    connect(m_profile, &QPushButton::clicked, this,
            [opener = m_environment.openUrl, login = m_load.person.login, preferences = &m_preferences] {
                if (opener)
                    opener(github::webUrl(*preferences, login));
            });
    names->addWidget(m_profile);
    line->addLayout(names);
    line->addStretch(1);
    auto *count = new QVBoxLayout;
    count->setSpacing(0);
    m_inFlight = kit::label(QString::number(m_load.inFlightCount()), TextStyle::Title, ThemeColor::TextPrimary, header);
    QFont figures = m_inFlight->font();
    figures.setWeight(QFont::DemiBold);
    m_inFlight->setFont(figures);
    kit::useMonospacedDigits(m_inFlight);
    m_inFlight->setAlignment(Qt::AlignTrailing);
    count->addWidget(m_inFlight);
    auto *caption = kit::label(QStringLiteral("in flight"), TextStyle::Caption, ThemeColor::TextSecondary, header);
    caption->setAlignment(Qt::AlignTrailing);
    count->addWidget(caption);
    line->addLayout(count);
    // Right-clicking who they are offers what the person's menu holds ("Dates and Time Off").
    if (m_environment.personMenu && !m_environment.org.isEmpty()) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is not null here, as personMenu() tests the same two conditions as the
        // connection. exec() blocks, so the menu lives until it is closed.
        connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &at) {
            const std::unique_ptr<QMenu> menu = personMenu();
            menu->exec(header->mapToGlobal(at));
        });
    }
    return header;
}

std::unique_ptr<QMenu> PersonColumn::personMenu()
{
    if (!m_environment.personMenu || m_environment.org.isEmpty())
        return nullptr;
    // The menu is also a child of the column, so the caller must let go of it before the column is
    // destroyed, or it would be deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    m_environment.personMenu(*menu, m_environment.org, m_load.person, this);
    return menu;
}

// Called once per rebuild, after m_sections is cleared; a further call would append to the old
// list. The order of the tests below, not that of the set, decides the order of the sections.
QWidget *PersonColumn::workList(QWidget *parent)
{
    auto *list = new QWidget(parent);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::spacing::standard);
    const QSet<PersonFilter> on = filters();
    // A section is added even when it has no rows; the filters alone decide which ones appear.
    const auto add = [&](const QString &title, const QList<ItemRowContent> &rows) {
        auto *section = new ItemSection(title, rows, m_environment, list);
        m_sections.append(section);
        column->addWidget(section);
    };
    if (on.contains(PersonFilter::Active)) {
        add(QStringLiteral("Pull requests"), m_pullRows);
        add(QStringLiteral("Issues in progress"), m_inProgressRows);
    }
    if (on.contains(PersonFilter::Waiting))
        add(QStringLiteral("Review requests"), m_reviewRows);
    if (on.contains(PersonFilter::NotStarted))
        add(QStringLiteral("Assigned, not started"), m_notStartedRows);
    if (on.contains(PersonFilter::Merged))
        add(QStringLiteral("Merged in the last ") + QString::number(m_lookbackDays) + QStringLiteral(" days"), m_mergedRows);
    if (on.isEmpty()) {
        m_hint = kit::label(QStringLiteral("Pick a filter above to see their work."), TextStyle::Body,
                            ThemeColor::TextSecondary, list);
        column->addWidget(m_hint);
    }
    return list;
}
