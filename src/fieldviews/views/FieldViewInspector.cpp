#include "fieldviews/views/FieldViewPage.h"

#include "boards/BoardModel.h"
#include "fieldviews/IssueSignals.h"
#include "issues/IssueStore.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"

#include <QImage>
#include <QMoveEvent>
#include <QPropertyAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The frame's shadow: black at a quarter's opacity, blurred over 24 points, 4 points to the left.
constexpr int kShadowBlur = 24;
constexpr int kShadowOffset = -4;
constexpr int kShadowAlpha = 64;
// How far into the frame the shadow is drawn: past its rounded corners and the blur's reach, the
// frame's own background covers it.
constexpr int kShadowInside = 12 + kShadowBlur;

//! One box blur of the alpha image's rows (or columns) with a window of 2 * radius + 1.
void boxBlur(QImage &image, int radius, bool rows)
{
    const int length = rows ? image.width() : image.height();
    const int lines = rows ? image.height() : image.width();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // Walked through the image's bytes: asking the image for each pixel's line made the blur the
    // slowest part of the inspector's opening.
    uchar *bits = image.bits();
    const qsizetype lineStep = rows ? bytesPerLine : 1;
    const qsizetype pixelStep = rows ? 1 : bytesPerLine;
    QList<int> line(length);
    for (int l = 0; l < lines; ++l) {
        uchar *first = bits + l * lineStep;
        for (int i = 0; i < length; ++i)
            line[i] = first[i * pixelStep];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            first[i * pixelStep] = uchar(sum / (2 * radius + 1));
            sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
        }
    }
}

//! The inspector frame's shadow, beside and under it: drawn once for the frame's height, so that
//! the slide and the panel's own repaints do not blur it again (a blur at every paint made the
//! inspector's opening and each frame of its slide take longer than a frame). Takes no clicks.
class InspectorShadow final : public QWidget
{
public:
    explicit InspectorShadow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("inspectorShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    //! Stands where the shadow of a frame at `frame` (in the parent's coordinates) falls.
    void follow(const QRect &frame)
    {
        setGeometry(frame.left() + kShadowOffset - 2 * kShadowBlur, frame.top() - kShadowBlur,
                    2 * kShadowBlur - kShadowOffset + kShadowInside, frame.height() + 2 * kShadowBlur);
        if (m_image.height() != height()) {
            m_image = {};
            update();
        }
    }

    //! The shadow's opacity at `at` (in its own coordinates), 0 to 1.
    double opacityAt(QPoint at)
    {
        ensureImage();
        return m_image.rect().contains(at) ? m_image.pixelColor(at).alphaF() : 0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ensureImage();
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    void ensureImage()
    {
        if (!m_image.isNull() || size().isEmpty())
            return;
        // Past the corners and the blur's reach every row is the same: a short strip is blurred,
        // its ends kept and its middle row repeated, which gives the very rows a blur of the whole
        // height gives at a fraction of its work.
        const int ends = kShadowBlur + 12 + kShadowBlur + 4;
        QImage alpha = blurredAlpha(QSize(width(), height() > 2 * ends + 1 ? 2 * ends + 1 : height()));
        if (alpha.height() != height()) {
            QImage whole(size(), QImage::Format_Alpha8);
            const qsizetype line = alpha.bytesPerLine();
            for (int y = 0; y < height(); ++y) {
                const int from = y < ends ? y : y >= height() - ends ? alpha.height() - (height() - y) : ends;
                memcpy(whole.scanLine(y), alpha.constScanLine(from), size_t(std::min(line, whole.bytesPerLine())));
            }
            alpha = std::move(whole);
        }
        m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter painter(&m_image);
        painter.drawImage(0, 0, alpha);
    }

    //! The frame's outline, moved by the offset, filled and blurred in an image of `size`: three
    //! box blurs come close to the platform's.
    static QImage blurredAlpha(const QSize &size)
    {
        QImage alpha(size, QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter painter(&alpha);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF frame(2 * kShadowBlur, kShadowBlur, size.width() * 2.0, size.height() - 2.0 * kShadowBlur);
            painter.fillPath(fieldviewpage::inspectorShape(frame), QColor(0, 0, 0, kShadowAlpha));
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, kShadowBlur / 3, true);
            boxBlur(alpha, kShadowBlur / 3, false);
        }
        return alpha;
    }

    QImage m_image;
};

//! The inspector's frame: the window background within its shape, a separator line inside the
//! edge, a soft shadow to the left; the panel inside is clipped to the shape.
class InspectorFrame final : public QWidget
{
public:
    explicit InspectorFrame(QWidget *parent)
        : QWidget(parent)
        , m_shadow(new InspectorShadow(parent))
    {
        setObjectName(QStringLiteral("inspectorFrame"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 0, 1);
    }

    ~InspectorFrame() override { delete m_shadow; }

    void setContent(QWidget *content)
    {
        content->setParent(this);
        layout()->addWidget(content);
        m_content = content;
        clipContent();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Drawn once for its size and colours: the smoothed shape filled anew at each step of the
        // slide took a good part of the step.
        const QColor fill = theme::color(ThemeColor::WindowBackground);
        const QColor line = theme::color(ThemeColor::Separator);
        const qreal ratio = devicePixelRatioF();
        if (m_picture.isNull() || m_picture.deviceIndependentSize().toSize() != size() || m_picture.devicePixelRatio() != ratio
            || fill != m_fill || line != m_line) {
            m_picture = QPixmap(size() * ratio);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QPainter on(&m_picture);
            on.setRenderHint(QPainter::Antialiasing);
            const QPainterPath shape = fieldviewpage::inspectorShape(QRectF(rect()).adjusted(0.5, 0.5, 0.5, -0.5));
            on.fillPath(shape, fill);
            on.setPen(QPen(line, 1));
            on.drawPath(shape);
            m_fill = fill;
            m_line = line;
        }
        QPainter painter(this);
        const QRect drawn = event->rect();
        painter.drawPixmap(drawn, m_picture, QRectF(QPointF(drawn.topLeft()) * ratio, QSizeF(drawn.size()) * ratio));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        clipContent();
        followShadow();
    }

    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        followShadow();
    }

    bool event(QEvent *event) override
    {
        // The shadow goes where the frame goes: into the page's area as it slides out.
        if (event->type() == QEvent::ParentChange && m_shadow && parentWidget() != m_shadow->parentWidget()) {
            m_shadow->setParent(parentWidget());
            followShadow();
        }
        if (m_shadow && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::ZOrderChange))
            followShadow();
        return QWidget::event(event);
    }

    // A click on the panel stays there: only the backdrop beside it closes the inspector.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    void clipContent()
    {
        if (m_content && !m_content->size().isEmpty())
            m_content->setMask(QRegion(fieldviewpage::inspectorShape(QRectF(m_content->rect())).toFillPolygon().toPolygon()));
    }

    void followShadow()
    {
        if (!m_shadow)
            return;
        m_shadow->follow(geometry());
        m_shadow->setVisible(isVisible());
        m_shadow->stackUnder(this);
    }

    QPointer<QWidget> m_content;
    QPointer<InspectorShadow> m_shadow;
    QPixmap m_picture;
    QColor m_fill;
    QColor m_line;
};

//! The clear layer over the layout that takes the clicks beside the panel. While the panel slides
//! in it shows a picture of the layout taken as the slide began, opaque, so that each step of the
//! slide draws the picture and the panel, not every card the panel passes over.
class InspectorBackdrop final : public QWidget
{
public:
    explicit InspectorBackdrop(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The frame inside tells this layer when it goes: it goes first, while the layer is whole.
    ~InspectorBackdrop() override
    {
        // One at a time: a child going can take a sibling with it.
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    //! Shows `under` in place of what is beneath, until given none.
    void setUnder(QPixmap under)
    {
        m_under = std::move(under);
        setAttribute(Qt::WA_OpaquePaintEvent, !m_under.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_under.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap(event->rect(), m_under, QRectF(QRectF(event->rect()).topLeft() * m_under.devicePixelRatio(),
                                                          QSizeF(event->rect().size()) * m_under.devicePixelRatio()));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        // A picture of another size would show the layout misplaced: what is beneath shows again.
        QWidget::resizeEvent(event);
        if (!m_under.isNull() && m_under.deviceIndependentSize().toSize() != size())
            setUnder({});
    }

private:
    QPixmap m_under;
};

} // namespace

QPainterPath fieldviewpage::inspectorShape(const QRectF &rect)
{
    // Continuous corners approximated by a squircle-ish curve: cubic arcs reaching further than a
    // circle's, as the platform draws them.
    const double r = std::min({12.0, rect.width() / 2, rect.height() / 2});
    const double k = r * 0.75;
    QPainterPath path;
    path.moveTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + r, rect.bottom());
    path.cubicTo(rect.left() + r - k, rect.bottom(), rect.left(), rect.bottom() - r + k, rect.left(), rect.bottom() - r);
    path.lineTo(rect.left(), rect.top() + r);
    path.cubicTo(rect.left(), rect.top() + r - k, rect.left() + r - k, rect.top(), rect.left() + r, rect.top());
    path.closeSubpath();
    return path;
}

// --- The inspector -----------------------------------------------------------------------------------

void FieldViewPage::inspect(const IssueRecord &issue)
{
    m_inspected = IssueReference{m_in.org, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()};
    rebuildInspector();
}

void FieldViewPage::closeInspector()
{
    m_inspected.reset();
    rebuildInspector();
}

std::optional<std::pair<int, int>> FieldViewPage::inspectorPosition() const
{
    if (!m_inspected)
        return std::nullopt;
    const QList<IssueRecord> ordered = orderedIssues();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).id == m_inspected->id)
            return std::pair{int(i) + 1, int(ordered.size())};
    }
    return std::nullopt;
}

void FieldViewPage::rebuildInspector()
{
    if (!m_backdrop) {
        // A clear layer over the layout takes the clicks beside the panel, which close it.
        m_backdrop = new InspectorBackdrop(m_area);
        m_backdrop->installEventFilter(this);
        m_area->installEventFilter(this);
    }
    const bool open = m_inspected && m_in.makeInspector && m_view;
    std::optional<int> index;
    qsizetype count = 0;
    std::optional<IssueSignals> signals;
    if (open) {
        const OrgConfig config = m_in.configs.config(m_in.org);
        const IssueHistory *history = m_in.issues.history(m_in.org);
        FieldContext context(m_view->projectNumber,
                             config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}),
                             QDateTime::currentDateTimeUtc(), history);
        context.setBoardRecord(cachedBoard());
        const QList<IssueRecord> ordered = orderedIssues();
        count = ordered.size();
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            if (ordered.at(i).id == m_inspected->id) {
                index = int(i);
                break;
            }
        }
        // Signals come from the synced record, so an issue the history lacks is shown without them.
        if (history) {
            const auto record = history->issues.constFind(m_inspected->id);
            if (record != history->issues.constEnd())
                signals = context.signals(*record);
        }
    }
    const bool hasPrevious = index && *index >= 1;
    const bool hasNext = index && *index + 1 < count;
    const bool wide = fieldviewpage::inspectorWidth(m_area->width()) >= 900;
    std::optional<IssueViews::SheetActions::Position> position;
    if (index)
        position = IssueViews::SheetActions::Position{*index + 1, int(count)};
    // The panel is made again only when what it was made with changes: another issue, its place,
    // its signals (durations to the minute, so a redraw moments later keeps it), the width class.
    // Otherwise it keeps its own state (scroll, focus) as the page redraws around it.
    std::optional<IssueSignals> shownSignals = signals;
    if (shownSignals) {
        for (std::optional<double> *seconds : {&shownSignals->timeInStatus, &shownSignals->inProgress}) {
            if (*seconds)
                **seconds = std::floor(**seconds / 60);
        }
    }
    const InspectorShape shape{open ? m_inspected->id : QString(), position, shownSignals, hasPrevious, hasNext, wide};
    if (open && m_inspectorFrame && shape == m_inspectorShape) {
        placeInspector();
        return;
    }
    m_inspectorShape = shape;

    const bool wasOpen = m_inspectorFrame != nullptr;
    if (m_inspectorFrame && !open && m_area->isVisible()) {
        // Closing slides the panel out to the trailing edge; the layer stops taking clicks at once.
        QWidget *leaving = m_inspectorFrame;
        const QRect at = leaving->geometry();
        leaving->setParent(m_area);
        leaving->setGeometry(at);
        leaving->show();
        leaving->raise();
        auto *slide = new QPropertyAnimation(leaving, "pos", leaving);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::InCubic);
        slide->setEndValue(QPoint(m_area->width(), at.top()));
        connect(slide, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (m_inspectorFrame) {
        m_inspectorFrame->deleteLater();
    }
    m_inspectorFrame = nullptr;
    m_panel = nullptr;
    if (!open) {
        m_backdrop->hide();
        return;
    }
    IssueViews::SheetActions actions;
    actions.close = [this] { closeInspector(); };
    // The neighbours are looked up when asked: the order may have moved since the panel was made.
    if (hasPrevious)
        actions.previous = [this] { stepInspector(-1); };
    if (hasNext)
        actions.next = [this] { stepInspector(1); };
    actions.isWide = wide;
    actions.position = position;
    actions.signals = signals;
    auto *frame = new InspectorFrame(m_backdrop);
    m_inspectorFrame = frame;
    m_panel = m_in.makeInspector(*m_inspected, actions, frame);
    if (m_panel)
        frame->setContent(m_panel);
    placeInspector();
    auto *backdrop = static_cast<InspectorBackdrop *>(m_backdrop);
    // The layout as it is drawn now (on the window's background, which is the page's), taken
    // before the layer and the panel show over it.
    if (!wasOpen && m_area->isVisible() && m_area->currentWidget())
        backdrop->setUnder(m_area->currentWidget()->grab());
    m_backdrop->show();
    m_backdrop->raise();
    frame->show();
    if (!wasOpen) {
        // Opening slides the panel in from the trailing edge; another issue replaces it in place.
        auto *slide = new QPropertyAnimation(frame, "pos", frame);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(m_area->width(), 0));
        slide->setEndValue(frame->pos());
        connect(slide, &QAbstractAnimation::finished, backdrop, [backdrop] { backdrop->setUnder({}); });
        connect(frame, &QObject::destroyed, backdrop, [backdrop] { backdrop->setUnder({}); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FieldViewPage::stepInspector(int step)
{
    if (!m_inspected)
        return;
    const QList<IssueRecord> ordered = orderedIssues();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).id == m_inspected->id) {
            if (i + step >= 0 && i + step < ordered.size())
                inspect(ordered.at(i + step));
            return;
        }
    }
}

void FieldViewPage::placeInspector()
{
    if (!m_backdrop)
        return;
    m_backdrop->setGeometry(m_area->rect());
    if (m_inspectorFrame) {
        const int width = int(fieldviewpage::inspectorWidth(m_area->width()));
        m_inspectorFrame->setGeometry(m_area->width() - width, 0, width, m_area->height());
    }
}

bool FieldViewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (outlineEvent(watched, event))
        return true;
    if (watched == m_area && event->type() == QEvent::Resize)
        placeInspector();
    if (watched == m_grid->header() && event->type() == QEvent::Resize)
        fitGridHeight();
    // Rows whose chips flow take their height from the width.
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != static_cast<QResizeEvent *>(event)->size().width()
        && !m_relayoutPending) {
        m_relayoutPending = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutPending = false;
            m_tree->doItemsLayout();
        });
    }
    if (watched == m_backdrop && event->type() == QEvent::MouseButtonPress)
        closeInspector();
    return QWidget::eventFilter(watched, event);
}
