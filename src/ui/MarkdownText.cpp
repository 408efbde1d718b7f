#include "ui/MarkdownText.h"

#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/DisclosureRow.h"
#include "ui/Kit.h"
#include "ui/MarkdownInline.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Kind = MarkdownBlock::Kind;

int px(double points)
{
    return int(std::lround(points));
}

QFont sizedFont(const QFont &base, double size, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(std::max(1, px(size)));
    f.setWeight(weight);
    return f;
}

QFont monospaced(double size)
{
    QFont f = theme::font(TextStyle::Monospaced);
    f.setPixelSize(std::max(1, px(size)));
    return f;
}

void addInsets(QWidget *w, int left, int top, int bottom)
{
    QMargins m = w->contentsMargins();
    w->setContentsMargins(m.left() + left, m.top() + top, m.right(), m.bottom() + bottom);
}

void setTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

// The runs of `text` as the rich text a label shows. Line feeds and runs of spaces are kept;
// links the system may not open are written as their text alone.
QString inlineHtml(const QString &text, int lineHeight)
{
    const QString linkColor = theme::color(ThemeColor::Link).name(QColor::HexArgb);
    const QString codeFamily = theme::font(TextStyle::Monospaced).family().toHtmlEscaped();
    QString html
        = QStringLiteral("<p style=\"margin:0; white-space:pre-wrap;%1\">")
              .arg(lineHeight != 100 ? QStringLiteral(" line-height:%1%;").arg(lineHeight) : QString());
    for (const InlineRun &run : markdown::parseInline(text)) {
        QString piece = run.text.toHtmlEscaped();
        if (run.code)
            piece = QStringLiteral("<span style=\"font-family:'%1';\">%2</span>").arg(codeFamily, piece);
        if (run.strikethrough)
            piece = QStringLiteral("<s>%1</s>").arg(piece);
        if (run.emphasis)
            piece = QStringLiteral("<i>%1</i>").arg(piece);
        if (run.strong)
            piece = QStringLiteral("<b>%1</b>").arg(piece);
        if (!run.link.isEmpty() && desktop::isOpenableUrl(QUrl(run.link))) {
            piece = QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
                        .arg(run.link.toHtmlEscaped(), linkColor, piece);
        }
        html += piece;
    }
    html += QStringLiteral("</p>");
    return html;
}

// A wrapped label that lays its text out once per width. A label of rich or selectable text
// answers each height-for-width question by laying its whole document out at that width and then
// again at the width it had; a layout pass asks several times per width, and a drawer of a long
// body and twenty comments asked it thousands of times as it opened. The answers are kept until
// the text, its font or its margins change.
class KeptHeightLabel final : public QLabel
{
public:
    explicit KeptHeightLabel(int *layouts)
        : m_layouts(layouts)
    { }

    int heightForWidth(int width) const override
    {
        const QString shown = text();
        if (!m_keptText.isSharedWith(shown) && m_keptText != shown) {
            m_keptText = shown;
            m_kept.clear();
        }
        for (const auto &[keptWidth, height] : m_kept)
            if (keptWidth == width)
                return height;
        const int height = QLabel::heightForWidth(width);
        // A few widths: a pass asks at the width it gives and at the width the hint asks for.
        if (m_kept.size() >= 4)
            m_kept.removeFirst();
        m_kept.append({width, height});
        if (m_layouts)
            ++*m_layouts;
        return height;
    }

    // A wrapping label whose width its layout gives (it asks for none) is measured at the width it
    // has, or before it has one at the width of eighty average characters, as the label's own
    // hint is; its smallest height is one line. The label's own hints lay its document out six
    // times, at widths it is never shown at.
    QSize sizeHint() const override
    {
        if (!givenWidth())
            return QLabel::sizeHint();
        const int width = testAttribute(Qt::WA_Resized) && this->width() > 0 ? this->width()
                                                                             : 80 * fontMetrics().averageCharWidth();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        if (!givenWidth())
            return QLabel::minimumSizeHint();
        const QMargins margins = contentsMargins();
        return {0, std::min(sizeHint().height(), fontMetrics().height() + margins.top() + margins.bottom())};
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_kept.clear();
        QLabel::changeEvent(event);
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ContentsRectChange)
            m_kept.clear();
        return QLabel::event(event);
    }

private:
    bool givenWidth() const
    {
        return wordWrap() && sizePolicy().horizontalPolicy() == QSizePolicy::Ignored && pixmap().isNull();
    }

    int *m_layouts;
    mutable QString m_keptText;
    mutable QList<std::pair<int, int>> m_kept;
};

// A label that shows a block's inline text: wrapped, selectable, its links reported to the view.
QLabel *inlineLabel(const QString &text, const QFont &font, const QColor &color, int lineHeight, int *layouts)
{
    auto *label = new KeptHeightLabel(layouts);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setFont(font);
    setTextColor(label, color);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The width a long unbreakable word (a pasted address) asks for is ignored: it may run past
    // the edge, but it never forces the whole page wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setText(inlineHtml(text, lineHeight));
    return label;
}

// A thin separator line, drawn in the middle of its contents.
class Divider final : public QWidget
{
public:
    Divider() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return { 10, theme::spacing::hairline + m.top() + m.bottom() };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.fillRect(QRect(r.left(), r.top(), r.width(), theme::spacing::hairline),
            theme::color(ThemeColor::Separator));
    }
};

// The rounded, faintly filled background of a code block.
class CodeBackground final : public QWidget
{
public:
    explicit CodeBackground(int cornerRadius)
        : m_radius(cornerRadius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme::color(ThemeColor::TextQuaternary);
        fill.setAlphaF(fill.alphaF() * 0.5f);
        QPainterPath path;
        path.addRoundedRect(QRectF(contentsRect()), m_radius, m_radius);
        p.fillPath(path, fill);
    }

private:
    int m_radius;
};

// A scroll area as tall as its content (plus the scroll bar when the content is wider than the
// area), so that long code lines scroll sideways instead of wrapping.
class SidewaysScroll final : public QScrollArea
{
public:
    SidewaysScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The rounded code background behind shows through.
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }
    void setContent(QWidget *content)
    {
        setWidget(content);
        content->setAutoFillBackground(false); // setWidget turns it on
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const bool bar = content.width() > width();
        return { content.width(), content.height() + (bar ? horizontalScrollBar()->sizeHint().height() : 0) };
    }
    QSize minimumSizeHint() const override { return { 0, sizeHint().height() }; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        const int contentWidth = widget() ? widget()->sizeHint().width() : 0;
        const bool bar = contentWidth > event->size().width();
        if (bar != (contentWidth > event->oldSize().width()))
            updateGeometry();
    }
};

const QString kShowSection = QStringLiteral("Show this section");
const QString kFoldSection = QStringLiteral("Fold this section");

} // namespace

MarkdownText::MarkdownText(QWidget *parent)
    : MarkdownText(QString(), parent)
{ }

MarkdownText::MarkdownText(const QString &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_linkOpener([](const QUrl &url) { desktop::openUrl(url); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
}

MarkdownText::~MarkdownText() = default;

void MarkdownText::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    rebuild();
}

void MarkdownText::setReflows(bool reflows)
{
    if (reflows == m_reflows)
        return;
    m_reflows = reflows;
    rebuild();
}

void MarkdownText::setReading(std::optional<double> size)
{
    if (size == m_reading)
        return;
    m_reading = size;
    rebuild();
}

void MarkdownText::setCollapsed(std::optional<QSet<int>> collapsed)
{
    if (collapsed == m_collapsed)
        return;
    const bool wasFoldable = foldable();
    m_collapsed = std::move(collapsed);
    // Headings change kind (plain text or fold button) only when folding is switched on or off.
    if (wasFoldable != foldable())
        rebuild();
    else
        applyFolding();
}

void MarkdownText::toggleFold(int index)
{
    if (!m_collapsed)
        return;
    if (!m_collapsed->remove(index))
        m_collapsed->insert(index);
    applyFolding();
    Q_EMIT collapsedChanged(*m_collapsed);
}

void MarkdownText::setLinkOpener(LinkOpener opener)
{
    m_linkOpener = std::move(opener);
    for (MarkdownText *nested : findChildren<MarkdownText *>())
        nested->m_linkOpener = m_linkOpener;
}

QWidget *MarkdownText::blockWidget(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void MarkdownText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Compact mode inherits the surrounding font and colours follow the appearance; joining a
    // parent usually changes neither, and then nothing is rebuilt.
    if (m_building)
        return;
    if ((event->type() == QEvent::FontChange && font() != m_builtFont)
        || (event->type() == QEvent::PaletteChange && theme::appearance() != m_builtAppearance))
        rebuild();
}

void MarkdownText::openLink(const QString &href)
{
    const QUrl url(href);
    // Only openable addresses are ever written as links; checked again in case of a double.
    if (desktop::isOpenableUrl(url) && m_linkOpener)
        m_linkOpener(url);
}

QFont MarkdownText::baseFont() const
{
    return m_reading ? sizedFont(font(), *m_reading, QFont::Normal) : font();
}

void MarkdownText::rebuild()
{
    m_building = true;
    m_builtFont = font();
    m_builtAppearance = theme::appearance();
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    if (!m_layout) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }
    m_layout->setSpacing(m_reading ? 0 : theme::spacing::compact);

    m_blocks = markdown::parse(m_source, m_reflows);
    m_rows.reserve(m_blocks.size());
    for (int i = 0; i < m_blocks.size(); ++i) {
        QWidget *row = makeBlock(i);
        m_rows.append(row);
        m_layout->addWidget(row);
    }
    applyFolding();
    m_building = false;
    updateGeometry();
}

// Shows or hides a row. A row never hidden shows with the view when the view is not on screen
// yet: showing it now would lay it out at a size it never has (a label's whole text shaped and
// wrapped for nothing), and a discussion of twenty comments did that for every block of each.
static void showRow(QWidget *row, bool visible, bool viewShown)
{
    if (visible && !viewShown && !row->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    row->setVisible(visible);
}

void MarkdownText::applyFolding()
{
    if (!m_reading) {
        for (QWidget *row : std::as_const(m_rows))
            showRow(row, true, isVisible());
        return;
    }
    const QSet<int> folded = m_collapsed.value_or(QSet<int>());
    QList<bool> visible(m_blocks.size(), false);
    for (const auto &[index, block] : markdown::visibleBlocks(m_blocks, folded))
        visible[index] = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        showRow(m_rows[i], visible.at(i), isVisible());
        if (auto *heading = dynamic_cast<DisclosureRow *>(m_rows[i])) {
            const bool isFolded = folded.contains(i);
            heading->setOpen(!isFolded);
            heading->setToolTip(isFolded ? kShowSection : kFoldSection);
        }
    }
}

QWidget *MarkdownText::makeInline(const QString &text, const QFont &font, const QColor &color)
{
    const int lineHeight = m_reading ? kit::lineHeightPercent(font, 0.32 * *m_reading) : 100;
    QLabel *label = inlineLabel(text, font, color, lineHeight, &m_layouts);
    connect(label, &QLabel::linkActivated, this, &MarkdownText::openLink);
    return label;
}

QWidget *MarkdownText::makeBlock(int index)
{
    const MarkdownBlock &block = m_blocks.at(index);
    QWidget *row = nullptr;
    switch (block.kind) {
    case Kind::Heading:
        row = makeHeading(index, block);
        break;
    case Kind::Bullet:
    case Kind::Ordered:
        row = makeListItem(block);
        break;
    case Kind::Code:
        row = makeCode(block);
        break;
    case Kind::Table:
        row = makeTable(block);
        break;
    case Kind::Paragraph:
        row = makeInline(block.text, baseFont(), theme::color(ThemeColor::TextPrimary));
        break;
    case Kind::Details:
        row = makeDetails(block);
        break;
    case Kind::Rule:
        row = makeRule();
        break;
    }
    if (m_reading) {
        const MarkdownBlock *previous = index > 0 ? &m_blocks.at(index - 1) : nullptr;
        addInsets(row, 0, px(markdown::topSpacing(block, previous, *m_reading)), 0);
    }
    // The chevrons of fold buttons hang in a leading gutter; everything else lines up after it.
    if (foldable() && !dynamic_cast<DisclosureRow *>(row))
        addInsets(row, px(1.3 * *m_reading), 0, 0);
    if (row->objectName().isEmpty())
        row->setObjectName(QStringLiteral("markdown-block-%1").arg(index));
    return row;
}

QWidget *MarkdownText::makeHeading(int index, const MarkdownBlock &block)
{
    QFont headingFont;
    QColor color = theme::color(ThemeColor::TextPrimary);
    if (m_reading) {
        const double s = *m_reading;
        switch (block.level) {
        case 1:
            headingFont = sizedFont(font(), 1.55 * s, QFont::Bold);
            break;
        case 2:
            headingFont = sizedFont(font(), 1.3 * s, QFont::Bold);
            break;
        case 3:
            headingFont = sizedFont(font(), 1.1 * s, QFont::DemiBold);
            break;
        default:
            headingFont = sizedFont(font(), s, QFont::DemiBold);
            break;
        }
        if (block.level >= 4)
            color = theme::color(ThemeColor::TextSecondary);
    } else {
        const TextStyle style = block.level == 1 ? TextStyle::Title3
            : block.level == 2                   ? TextStyle::Headline
                                                 : TextStyle::Subheadline;
        headingFont = theme::font(style, QFont::DemiBold);
    }

    QWidget *row = nullptr;
    if (foldable() && block.level <= 2) {
        const double s = *m_reading;
        auto *label = static_cast<QLabel *>(makeInline(block.text, headingFont, color));
        auto *button = new DisclosureRow(label, px(1.3 * s), px(0.7 * s),
            theme::color(ThemeColor::TextTertiary), px(QFontMetricsF(headingFont).lineSpacing()));
        connect(button, &QAbstractButton::clicked, this, [this, index] { toggleFold(index); });
        row = button;
    } else {
        row = makeInline(block.text, headingFont, color);
    }
    if (m_reading)
        row->setObjectName(QStringLiteral("markdown-heading-%1").arg(index));
    else
        addInsets(row, 0, theme::spacing::small, 0);
    return row;
}

QWidget *MarkdownText::makeListItem(const MarkdownBlock &block)
{
    const QFont rowFont = baseFont();
    const QFontMetricsF metrics(rowFont);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    const double s = m_reading.value_or(0);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_reading ? px(0.55 * s) : theme::spacing::compact);

    auto *marker = new QLabel;
    marker->setFont(rowFont);
    marker->setObjectName(QStringLiteral("markdown-marker"));
    const int lineHeight = px(metrics.lineSpacing());
    if (block.kind == Kind::Ordered) {
        // Digits of one width, so that "9." and "10." line their full stops up down a list.
        marker->setFont(kit::withMonospacedDigits(rowFont));
        marker->setText(block.number + u'.');
        setTextColor(marker, secondary);
        marker->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
        if (m_reading)
            marker->setMinimumWidth(std::max(px(1.3 * s), marker->sizeHint().width()));
    } else if (block.checked) {
        const int size = px(metrics.ascent());
        const QColor tint = *block.checked ? theme::color(ThemeColor::Accent) : secondary;
        marker->setPixmap(Symbols::pixmap(*block.checked ? u"checkmark.square.fill" : u"square", tint,
            QSize(size, size), devicePixelRatioF()));
        marker->setProperty(
            "symbol", *block.checked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
        marker->setFixedHeight(lineHeight);
        marker->setAlignment(Qt::AlignCenter);
        if (m_reading)
            marker->setFixedWidth(px(s));
    } else {
        QString mark = QStringLiteral("•");
        if (m_reading && block.indent == 1)
            mark = QStringLiteral("◦");
        else if (m_reading && block.indent >= 2)
            mark = QStringLiteral("▪");
        marker->setText(mark);
        setTextColor(marker, secondary);
        marker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (m_reading)
            marker->setFixedWidth(px(s));
    }
    layout->addWidget(marker, 0, Qt::AlignTop);

    const bool done = block.checked.value_or(false) && m_reading;
    layout->addWidget(
        makeInline(block.text, rowFont, done ? secondary : theme::color(ThemeColor::TextPrimary)), 1);

    const int inset = m_reading ? px(block.indent * s * 1.5) : block.indent * 14;
    addInsets(row, inset, 0, 0);
    return row;
}

QWidget *MarkdownText::makeCode(const MarkdownBlock &block)
{
    auto *label = new KeptHeightLabel(&m_layouts);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, theme::color(ThemeColor::TextPrimary));
    label->setObjectName(QStringLiteral("markdown-code"));

    if (!m_reading) {
        auto *frame = new CodeBackground(theme::radius::medium);
        auto *layout = new QVBoxLayout(frame);
        const int inset = theme::spacing::standard;
        layout->setContentsMargins(inset, inset, inset, inset);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setFont(monospaced(theme::textSize(TextStyle::Callout)));
        label->setText(block.text);
        layout->addWidget(label);
        return frame;
    }

    const double s = *m_reading;
    const QFont codeFont = monospaced(0.86 * s);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(false);
    label->setFont(codeFont);
    label->setText(QStringLiteral("<p style=\"margin:0; white-space:pre; line-height:%1%;\">%2</p>")
                       .arg(kit::lineHeightPercent(codeFont, 0.2 * s))
                       .arg(block.text.toHtmlEscaped()));
    const int inset = theme::spacing::medium;
    label->setContentsMargins(inset, inset, inset, inset);
    label->setAutoFillBackground(false);
    label->adjustSize();

    auto *scroll = new SidewaysScroll;
    scroll->setContent(label);
    auto *frame = new CodeBackground(8);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return frame;
}

QWidget *MarkdownText::makeTable(const MarkdownBlock &block)
{
    qsizetype columns = 0;
    for (const QStringList &row : block.rows)
        columns = std::max(columns, row.size());

    const QFont cellFont = m_reading ? sizedFont(font(), 0.93 * *m_reading, QFont::Normal) : font();
    QFont headerFont = cellFont;
    headerFont.setWeight(QFont::DemiBold);

    auto *table = new QWidget;
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme::spacing::large);
    grid->setVerticalSpacing(theme::spacing::compact);
    int gridRow = 0;
    for (qsizetype r = 0; r < block.rows.size(); ++r) {
        const QStringList &cells = block.rows.at(r);
        for (qsizetype c = 0; c < columns; ++c) {
            QWidget *cell = makeInline(c < cells.size() ? cells.at(c) : QString(),
                r == 0 ? headerFont : cellFont, theme::color(ThemeColor::TextPrimary));
            cell->setObjectName(QStringLiteral("markdown-cell-%1-%2").arg(r).arg(c));
            // Columns take their cells' natural widths.
            cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            grid->addWidget(cell, gridRow, int(c), Qt::AlignTop);
        }
        ++gridRow;
        if (r == 0) {
            grid->addWidget(new Divider, gridRow, 0, 1, int(columns));
            ++gridRow;
        }
    }
    // Columns keep their natural widths; the grid sits at the leading edge.
    grid->setColumnStretch(int(columns), 1);
    addInsets(table, 0, theme::spacing::small, theme::spacing::small);
    return table;
}

QWidget *MarkdownText::makeDetails(const MarkdownBlock &block)
{
    QFont summaryFont = baseFont();
    summaryFont.setWeight(QFont::Medium);
    auto *label = static_cast<QLabel *>(
        makeInline(block.summary, summaryFont, theme::color(ThemeColor::TextPrimary)));
    label->setObjectName(QStringLiteral("markdown-details-summary"));
    const QFontMetricsF metrics(summaryFont);
    const int chevronSize = px(metrics.ascent() * 0.8);
    const int chevronColumn = chevronSize + theme::spacing::compact;
    auto *header = new DisclosureRow(label, chevronColumn, chevronSize,
        theme::color(ThemeColor::TextSecondary), px(metrics.lineSpacing()));
    header->setObjectName(QStringLiteral("markdown-details-header"));
    header->setOpen(false);

    auto *group = new QWidget;
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);

    // The nested view is made the first time the group opens: a long body inside a closed group
    // costs nothing until someone looks at it.
    const QString body = block.body;
    const int contentTop = m_reading ? px(0.5 * *m_reading) : theme::spacing::small;
    connect(header, &QAbstractButton::clicked, group,
        [this, group, layout, header, body, contentTop, chevronColumn] {
            auto *content = group->findChild<MarkdownText *>(QString(), Qt::FindDirectChildrenOnly);
            if (!content) {
                content = new MarkdownText(group);
                content->setObjectName(QStringLiteral("markdown-details-content"));
                content->m_linkOpener = m_linkOpener;
                content->setFont(font());
                content->setReflows(m_reflows);
                content->setReading(m_reading);
                content->setSource(body);
                addInsets(content, chevronColumn, contentTop, 0);
                content->setVisible(false);
                layout->addWidget(content);
            }
            const bool open = !header->isOpen();
            header->setOpen(open);
            content->setVisible(open);
        });
    return group;
}

QWidget *MarkdownText::makeRule()
{
    auto *divider = new Divider;
    const int inset = m_reading ? px(0.4 * *m_reading) : theme::spacing::small;
    addInsets(divider, 0, inset, inset);
    return divider;
}
