#include "storage/SyncPanel.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"
#include "storage/SyncStatus.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Layout, in points.
constexpr int panelSpacing = 14;
constexpr int panelPadding = 12;
constexpr int sectionSpacing = 6;
constexpr int rowSpacing = 6;
constexpr int rowInsetV = 2;
constexpr int rowInsetH = 4;
constexpr int iconFrameWidth = 14;
constexpr int iconSize = 12;
constexpr int spinnerSize = 10; // the mini control size
constexpr int minimumGap = 4;
constexpr int failureLines = 2;
constexpr int highlightAnimationMs = 300;

const QString nothingSyncedText = QStringLiteral("Nothing synced yet this session.");
const QString nothingToFetchText = QStringLiteral("Nothing to fetch");

// One line of text, cut at the tail with "…" when the row is too narrow.
class ElidedLabel final : public QWidget
{
public:
    explicit ElidedLabel(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString m_text;
};

QString symbolOf(SyncStep::Status status)
{
    switch (status) {
    case SyncStep::Status::Pending: return QStringLiteral("circle.dashed");
    case SyncStep::Status::Running: return {};
    case SyncStep::Status::Done: return QStringLiteral("checkmark.circle.fill");
    case SyncStep::Status::Skipped: return QStringLiteral("minus.circle");
    case SyncStep::Status::Failed: return QStringLiteral("xmark.circle.fill");
    case SyncStep::Status::Warning: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

ThemeColor symbolColour(SyncStep::Status status)
{
    switch (status) {
    case SyncStep::Status::Done: return ThemeColor::Green;
    case SyncStep::Status::Failed: return ThemeColor::Red;
    case SyncStep::Status::Warning: return ThemeColor::Orange;
    default: return ThemeColor::TextTertiary;
    }
}

} // namespace

// SyncPanel

SyncPanel::SyncPanel(QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(panelSpacing);
    // Step rows reach 4 points further out than the rest, so that their text lines up with it
    // while their running highlight has room around it.
    m_layout->setContentsMargins(panelPadding - rowInsetH, panelPadding, panelPadding - rowInsetH, panelPadding);
    m_layout->setAlignment(Qt::AlignTop);
    m_empty = kit::label(nothingSyncedText, TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_empty->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    m_layout->addWidget(m_empty);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SyncPanel::setRuns(QList<std::shared_ptr<SyncRun>> runs)
{
    QList<QUuid> shown;
    for (const SyncRunSection *section : std::as_const(m_sections))
        shown.push_back(section->run()->id());
    QList<QUuid> wanted;
    for (const std::shared_ptr<SyncRun> &run : runs)
        wanted.push_back(run->id());
    m_runs = std::move(runs);
    if (shown == wanted)
        return;

    for (SyncRunSection *section : std::as_const(m_sections)) {
        m_layout->removeWidget(section);
        section->deleteLater();
        section->hide();
    }
    m_sections.clear();
    for (const std::shared_ptr<SyncRun> &run : std::as_const(m_runs)) {
        auto *section = new SyncRunSection(run, this);
        connect(section, &SyncRunSection::contentChanged, this, &SyncPanel::contentChanged);
        m_layout->addWidget(section);
        m_sections.push_back(section);
    }
    m_empty->setVisible(m_runs.isEmpty());
    Q_EMIT contentChanged();
}

// ClampedLabel

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

int ClampedLabel::linesAt(int width) const
{
    if (m_text.isEmpty())
        return 0;
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::lineCount() const
{
    return linesAt(width());
}

int ClampedLabel::shownLineCount() const
{
    return std::min(lineCount(), m_maxLines);
}

int ClampedLabel::heightForWidth(int width) const
{
    return std::min(linesAt(width), m_maxLines) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(m_text.section(QLatin1Char('\n'), 0, 0));
    return {natural, heightForWidth(std::max(natural, 1))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));

    layout.beginLayout();
    int y = 0;
    int drawn = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        if (drawn + 1 == m_maxLines) {
            // The last line shown takes the rest of the text, cut with "…" when more follows.
            QString rest = m_text.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            painter.drawText(QPoint(0, y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width()));
            break;
        }
        painter.drawText(QPoint(0, y + metrics.ascent()), m_text.mid(line.textStart(), line.textLength()).trimmed());
        y += metrics.lineSpacing();
        ++drawn;
    }
    layout.endLayout();
}

// SyncRunSection

SyncRunSection::SyncRunSection(std::shared_ptr<SyncRun> run, QWidget *parent)
    : QWidget(parent)
    , m_run(std::move(run))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);

    m_empty = kit::label(nothingToFetchText, TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_empty->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    layout->addWidget(m_empty);

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(sectionSpacing);
    layout->addLayout(m_rowsLayout);

    m_failure = new QWidget(this);
    auto *failureRow = new QHBoxLayout(m_failure);
    failureRow->setContentsMargins(rowInsetH, 0, rowInsetH, 0);
    failureRow->setSpacing(rowSpacing);
    auto *warning = new QLabel(m_failure);
    const int captionSize = theme::textSize(TextStyle::Caption);
    warning->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill", theme::color(ThemeColor::Red),
                                       QSize(captionSize, captionSize), devicePixelRatioF()));
    warning->setAlignment(Qt::AlignTop);
    failureRow->addWidget(warning, 0, Qt::AlignTop);
    m_failureText = new ClampedLabel(failureLines, m_failure);
    kit::setTextStyle(m_failureText, TextStyle::Caption, ThemeColor::Red);
    failureRow->addWidget(m_failureText, 1);
    layout->addWidget(m_failure);

    const auto follow = [this] { refresh(); };
    connect(m_run.get(), &SyncRun::stepsChanged, this, follow);
    connect(m_run.get(), &SyncRun::failureChanged, this, follow);
    refresh();
}

bool SyncRunSection::showsFailure() const
{
    return !m_failure->isHidden();
}

void SyncRunSection::refresh()
{
    const QList<SyncStep> &steps = m_run->steps();
    bool sameSteps = steps.size() == m_rows.size();
    for (qsizetype i = 0; sameSteps && i < steps.size(); ++i)
        sameSteps = steps.at(i).id == m_rows.at(i)->step().id;
    if (sameSteps) {
        for (qsizetype i = 0; i < steps.size(); ++i)
            m_rows.at(i)->setStep(steps.at(i));
    } else {
        for (SyncStepRow *row : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (const SyncStep &step : steps) {
            auto *row = new SyncStepRow(step, this);
            m_rowsLayout->addWidget(row);
            m_rows.push_back(row);
        }
    }
    m_empty->setVisible(steps.isEmpty());
    const std::optional<QString> &failure = m_run->failure();
    m_failure->setVisible(failure.has_value());
    m_failureText->setText(failure.value_or(QString()));
    m_failure->setToolTip(failure.value_or(QString()));
    Q_EMIT contentChanged();
}

// SyncStepRow

SyncStepRow::SyncStepRow(const SyncStep &step, QWidget *parent)
    : QWidget(parent)
    , m_step(step)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowInsetH, rowInsetV, rowInsetH, rowInsetV);
    layout->setSpacing(rowSpacing);

    auto *iconFrame = new QWidget(this);
    iconFrame->setFixedWidth(iconFrameWidth);
    auto *iconLayout = new QHBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->setSpacing(0);
    m_icon = new QLabel(iconFrame);
    m_icon->setAlignment(Qt::AlignCenter);
    iconLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    m_spinner = new Spinner(spinnerSize, iconFrame);
    iconLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    layout->addWidget(iconFrame);

    m_title = new ElidedLabel(this);
    m_title->setFont(theme::font(TextStyle::Callout));
    layout->addWidget(m_title, 1);
    layout->addSpacing(minimumGap);

    m_count = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    QFont digits = theme::font(TextStyle::Monospaced);
    digits.setPixelSize(theme::textSize(TextStyle::Callout));
    m_count->setFont(digits);
    layout->addWidget(m_count);

    m_highlight = new QVariantAnimation(this);
    m_highlight->setDuration(highlightAnimationMs);
    m_highlight->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_highlight, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shownFraction = value.toDouble();
        QWidget::update();
    });
    apply();
}

void SyncStepRow::setStep(const SyncStep &step)
{
    if (step == m_step)
        return;
    m_step = step;
    apply();
}

QString SyncStepRow::stateSymbol() const
{
    return symbolOf(m_step.state.status);
}

double SyncStepRow::highlightFraction() const
{
    return m_step.state.status == SyncStep::Status::Running ? m_step.progress() : 0.0;
}

QString SyncStepRow::titleText() const
{
    return static_cast<const ElidedLabel *>(m_title)->text();
}

QString SyncStepRow::countText() const
{
    return m_count->isHidden() ? QString() : m_count->text();
}

void SyncStepRow::apply()
{
    const SyncStep::Status status = m_step.state.status;
    const bool running = status == SyncStep::Status::Running;
    m_spinner->setVisible(running);
    m_icon->setVisible(!running);
    if (!running) {
        m_icon->setPixmap(Symbols::pixmap(symbolOf(status), theme::color(symbolColour(status)),
                                          QSize(iconSize, iconSize), devicePixelRatioF()));
    }

    static_cast<ElidedLabel *>(m_title)->setText(m_step.title);
    const bool muted = status == SyncStep::Status::Pending || status == SyncStep::Status::Skipped;
    kit::setTextStyle(m_title, TextStyle::Callout, muted ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);

    m_count->setVisible(m_step.count.has_value());
    m_count->setText(m_step.count ? QString::number(*m_step.count) : QString());

    setToolTip(syncstatus::stepHelpText(m_step));

    const double target = highlightFraction();
    if (!running || !isVisible()) {
        m_highlight->stop();
        m_shownFraction = target;
        QWidget::update();
    } else if (m_highlight->endValue().toDouble() != target || m_highlight->state() != QAbstractAnimation::Running) {
        m_highlight->stop();
        m_highlight->setStartValue(m_shownFraction);
        m_highlight->setEndValue(target);
        m_highlight->start();
    }
}

void SyncStepRow::paintEvent(QPaintEvent *)
{
    if (m_step.state.status != SyncStep::Status::Running || m_shownFraction <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme::color(ThemeColor::Accent);
    fill.setAlphaF(0.2);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() * std::min(1.0, m_shownFraction), height()), theme::radius::small,
                        theme::radius::small);
    painter.fillPath(path, fill);
}

// RateLimitBadge

RateLimitBadge::RateLimitBadge(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void RateLimitBadge::setRateLimit(const RateLimit &reading)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_low = syncstatus::isBudgetLow(reading, now);
    QFont digits = theme::font(TextStyle::Monospaced);
    digits.setPixelSize(theme::textSize(TextStyle::Caption));
    kit::setTextStyle(this, TextStyle::Caption, m_low ? ThemeColor::Orange : ThemeColor::TextSecondary);
    setFont(digits);
    setText(syncstatus::badgeText(reading, now));
    setToolTip(syncstatus::badgeHelpText(reading, now));
}
