#include "ui/Banner.h"

#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kInsetX = 8;
constexpr int kInsetY = 5;
constexpr int kSpacing = 6;
constexpr int kMinGap = 4;
constexpr qreal kRadius = 6;

// One line of plain text, cut at the end to the width it is given. Plain text: a message that
// happens to hold markup or an address is shown as written and never becomes a link.
class ElidedLabel final : public QLabel
{
public:
    explicit ElidedLabel(QString text, QWidget *parent)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(m_full);
    }

    //! Over as many lines as the message needs at the width given, never cut.
    void wrap()
    {
        m_wraps = true;
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        setText(m_full);
        updateGeometry();
    }

    // Measured once per font and style: layouts ask again and again, and QLabel forgets its own
    // measure each time the cut text is set. One line of text is as tall whatever it is cut to.
    QSize sizeHint() const override
    {
        if (m_wraps)
            return QLabel::sizeHint();
        measure();
        return {qRound(m_fullWidth), m_height};
    }
    QSize minimumSizeHint() const override
    {
        if (m_wraps)
            return QLabel::minimumSizeHint();
        measure();
        return {0, m_minimumHeight};
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_fullWidth = -1;
        QLabel::changeEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        if (m_wraps)
            return;
        measure();
        // The whole text when it fits, as the cut would give it, without laying it out again.
        setText(m_fullWidth <= width() ? m_full : fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    void measure() const
    {
        if (m_fullWidth >= 0)
            return;
        m_fullWidth = QFontMetricsF(font(), this).horizontalAdvance(m_full);
        m_height = QLabel::sizeHint().height();
        m_minimumHeight = QLabel::minimumSizeHint().height();
    }

    QString m_full;
    bool m_wraps = false;
    mutable qreal m_fullWidth = -1;
    mutable int m_height = 0;
    mutable int m_minimumHeight = 0;
};

} // namespace

Banner::Banner(QString message, QString systemImage, QColor tint, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_tint(std::move(tint))
    , m_onRetry(std::move(retry))
{
    const QFont caption = theme::font(TextStyle::Caption);
    setFont(caption);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_tint);
    palette.setColor(QPalette::ButtonText, m_tint);
    setPalette(palette);
    setToolTip(m_message);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
    row->setSpacing(kSpacing);

    auto *icon = new kit::SymbolView(systemImage, m_tint, theme::textSize(TextStyle::Caption), this);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    m_text = new ElidedLabel(m_message, this);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    // The row's spacing (6) already keeps more than the least gap (4) before the button.
    static_assert(kSpacing >= kMinGap);

    if (m_onRetry) {
        m_retry = new QPushButton(tr("Retry"), this);
        m_retry->setFont(caption);
        m_retry->setAttribute(Qt::WA_MacSmallSize);
        m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_retry, &QPushButton::clicked, this, [this] {
            if (m_onRetry)
                m_onRetry();
        });
        row->addWidget(m_retry, 0, Qt::AlignVCenter);
    }
}

Banner *Banner::wrapping()
{
    static_cast<ElidedLabel *>(m_text)->wrap();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The symbol and the button stand beside the first line rather than the middle of the text.
    if (auto *row = qobject_cast<QHBoxLayout *>(layout()))
        for (int i = 0; i < row->count(); ++i)
            row->setAlignment(row->itemAt(i)->widget(), Qt::AlignTop);
    updateGeometry();
    return this;
}

QString Banner::shownText() const
{
    return m_text->text();
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    fill.setAlphaF(m_tint.alphaF() * 0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
