/*
 * Draws the sign-in attempt that a SignInFlow runs and passes clicks on to it. The constructor
 * builds the blocks once; after that, the flow's phase, code and error signals lead to follow(),
 * which maps the flow's phase to the screen's, and on to refresh(), which sets visibility and
 * texts from the current state. A click never changes the screen itself: the change comes back as
 * a signal of the flow. The copy checkmark is the view's own state, cleared by a detached timer.
 * Showing the view can start a demo attempt, and hiding it from within the program cancels the one
 * under way.
 */
#include "github/SignInView.h"

#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Layout, in points.
constexpr int screenPadding = 48;
constexpr int rowSpacing = 48;
// Leaves room for the row at its full size: padding 48, logo 180, gap 48, column 360 and padding
// 48 make 684, so 36 are spare.
constexpr int screenMinWidth = 720;
constexpr int screenMinHeight = 440;
constexpr int logoSize = 180;
constexpr int columnWidth = 360;
constexpr int columnSpacing = 16;
constexpr int codeBlockSpacing = 12;
constexpr int codeRowSpacing = 10;
constexpr int statusRowSpacing = 8;
constexpr int userCodeSize = 30;
constexpr int userCodeTracking = 3;
constexpr int userCodePaddingV = 10;
constexpr int userCodePaddingH = 16;
constexpr int userCodeRadius = 8;
constexpr int spinnerSize = 16;
constexpr std::chrono::milliseconds copiedFor{1500};

const QString signInText = QStringLiteral("Sign in with GitHub");

// The user code on its rounded, lightly filled plate.
class CodePlate final : public QLabel
{
public:
    // The margins count towards the label's size hint and the size policy is fixed, so the plate
    // is the text plus 32 across and 20 down, however wide the row gets.
    explicit CodePlate(QWidget *parent)
        : QLabel(parent)
    {
        setContentsMargins(userCodePaddingH, userCodePaddingV, userCodePaddingH, userCodePaddingV);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The code comes from outside the program, so it is shown character by character and never
        // read as markup.
        setTextFormat(Qt::PlainText);
        QFont font = theme::font(TextStyle::Monospaced, QFont::Bold);
        font.setPixelSize(userCodeSize);
        // Absolute spacing adds 3 pixels per character: a code of nine characters gets 27 pixels
        // wider.
        font.setLetterSpacing(QFont::AbsoluteSpacing, userCodeTracking);
        setFont(font);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // Fills the plate first and lets QLabel draw the text over it. The inner scope ends the
    // painter before the base class opens its own, since Qt allows one active painter on a widget
    // at a time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath plate;
            plate.addRoundedRect(QRectF(rect()), userCodeRadius, userCodeRadius);
            // Looked up at each paint, so applyColours() has nothing to redo for the plate.
            painter.fillPath(plate, theme::color(ThemeColor::TextQuaternary));
        }
        QLabel::paintEvent(event);
    }
};

// Builds a spinner with a line of text beside it, owned by `parent`. The caller still has to add
// it to a layout and decide when it shows.
QWidget *statusRow(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(statusRowSpacing);
    layout->addWidget(new Spinner(spinnerSize, row), 0, Qt::AlignVCenter);
    layout->addWidget(kit::label(text, TextStyle::Body, ThemeColor::TextSecondary, row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// In a dialog, Qt lets Return press a default or auto-default button. With both off, a secondary
// button does not take that key there.
void stylePlainButton(QPushButton *button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace

SignInView::SignInView(AuthStore &auth, OpenUrlAction openUrl, QWidget *parent)
    : QWidget(parent)
    , m_flow(new SignInFlow(auth, std::move(openUrl), this))
{
    // The checkmark's timers end as the view goes.
    async::endWithOwner(this, m_lifetime);
    // build() has to come first, since the two calls after it use the widgets it makes, and it
    // connects buttons to m_flow, which the initialiser list has already created. The explicit
    // refresh() hides the blocks of the other phases before any signal has arrived.
    build();
    applyColours();
    refresh();
    connect(m_flow, &SignInFlow::phaseChanged, this, &SignInView::follow);
    connect(m_flow, &SignInFlow::codeChanged, this, &SignInView::follow);
    // Redraws first and then passes the signal on, so that a listener finds the screen already
    // showing the new message.
    connect(m_flow, &SignInFlow::errorMessageChanged, this, [this] {
        follow();
        Q_EMIT errorMessageChanged();
    });
    // Also runs when the flow copies the code by itself on arrival, so the checkmark can show
    // without a click.
    connect(m_flow, &SignInFlow::codeCopied, this, [this] {
        setCopied(true);
        async::detach(clearCopiedLater(), lcGitHub(), QStringLiteral("clearing the copy checkmark"));
    });
}

SignInView::~SignInView() = default;

// Creates the widgets of every phase at once, stacked in one column. A hidden widget takes no room
// in a layout, so refresh() only has to switch visibility. Colours and symbol icons are left to
// applyColours() and refresh(), which can run again.
void SignInView::build()
{
    setObjectName(QStringLiteral("SignInView"));
    setMinimumSize(screenMinWidth, screenMinHeight);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);

    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(rowSpacing);
    outer->addWidget(row, 0, Qt::AlignCenter);

    m_logo = new QLabel(row);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setFixedSize(logoSize, logoSize);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setAccessibleName(QStringLiteral("Dovrin"));
    rowLayout->addWidget(m_logo, 0, Qt::AlignVCenter);

    auto *column = new QWidget(row);
    // A fixed width gives the wrapping labels a known line length and keeps the logo from shifting
    // sideways as the blocks change.
    column->setFixedWidth(columnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(columnSpacing);
    rowLayout->addWidget(column, 0, Qt::AlignVCenter);

    auto *title = new QLabel(QStringLiteral("Dovrin"), column);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme::font(TextStyle::LargeTitle, QFont::DemiBold));
    columnLayout->addWidget(title);

    QLabel *tagline = kit::label(QStringLiteral("See what your teams are working on across your GitHub orgs."),
        TextStyle::Body, ThemeColor::TextSecondary, column)->wrapping();
    tagline->setObjectName(QStringLiteral("tagline"));
    columnLayout->addWidget(tagline);

    // Phase: idle.
    m_idleBlock = new QWidget(column);
    auto *idleLayout = new QHBoxLayout(m_idleBlock);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    m_signInButton = new QPushButton(signInText, m_idleBlock);
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    m_signInButton->setFont(theme::font(TextStyle::Body, QFont::DemiBold));
    m_signInButton->setCursor(Qt::PointingHandCursor);
    connect(m_signInButton, &QPushButton::clicked, this, &SignInView::start);
    idleLayout->addWidget(m_signInButton);
    idleLayout->addStretch(1);
    columnLayout->addWidget(m_idleBlock);

    // Return presses the sign-in button, and only while it shows (see refresh()).
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // Qt tells the keypad's Enter from the main Return key, so each needs a shortcut of its own.
    m_enterShortcut = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut *shortcut : {m_returnShortcut, m_enterShortcut}) {
        shortcut->setContext(Qt::WindowShortcut);
        // click() does nothing on a disabled button but still works on a hidden one, which is why
        // refresh() has to switch the shortcuts off as well.
        connect(shortcut, &QShortcut::activated, m_signInButton, &QPushButton::click);
    }

    // Phase: requesting.
    m_requestingBlock = statusRow(QStringLiteral("Contacting GitHub"), column);
    m_requestingBlock->setObjectName(QStringLiteral("requestingStatus"));
    columnLayout->addWidget(m_requestingBlock);

    // Phase: awaiting the user, with a code.
    m_codeBlock = new QWidget(column);
    m_codeBlock->setObjectName(QStringLiteral("codeBlock"));
    auto *codeLayout = new QVBoxLayout(m_codeBlock);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(codeBlockSpacing);
    QLabel *prompt = kit::label(QStringLiteral("Enter this code on GitHub:"), TextStyle::Body,
        ThemeColor::TextSecondary, m_codeBlock)->wrapping();
    codeLayout->addWidget(prompt);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(codeRowSpacing);
    m_userCodeLabel = new CodePlate(m_codeBlock);
    m_userCodeLabel->setObjectName(QStringLiteral("userCode"));
    codeRow->addWidget(m_userCodeLabel, 0, Qt::AlignVCenter);
    m_copyButton = new QPushButton(m_codeBlock);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setToolTip(QStringLiteral("Copy code"));
    m_copyButton->setAccessibleName(QStringLiteral("Copy code"));
    stylePlainButton(m_copyButton);
    // The button does not set the checkmark: that waits for codeCopied(), so it appears only once
    // the flow reports a copy.
    connect(m_copyButton, &QPushButton::clicked, m_flow, &SignInFlow::copyCode);
    codeRow->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    codeRow->addStretch(1);
    codeLayout->addLayout(codeRow);

    auto *buttonRow = new QHBoxLayout;
    m_openButton = new QPushButton(QStringLiteral("Open GitHub"), m_codeBlock);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_openButton->setCursor(Qt::PointingHandCursor);
    connect(m_openButton, &QPushButton::clicked, m_flow, &SignInFlow::openVerificationPage);
    buttonRow->addWidget(m_openButton);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), m_codeBlock);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    stylePlainButton(m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, &SignInView::cancel);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addStretch(1);
    codeLayout->addLayout(buttonRow);

    // Needs no member, as it is a child of the code block and shows and hides with it.
    QWidget *waiting = statusRow(QStringLiteral("Waiting for you to authorise"), m_codeBlock);
    codeLayout->addWidget(waiting);
    columnLayout->addWidget(m_codeBlock);

    // Phase: finishing.
    m_finishingBlock = statusRow(QStringLiteral("Authorised, loading your profile"), column);
    m_finishingBlock->setObjectName(QStringLiteral("finishingStatus"));
    columnLayout->addWidget(m_finishingBlock);

    // The error line.
    m_errorRow = new QWidget(column);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(theme::spacing::compact);
    m_errorIcon = new QLabel(m_errorRow);
    m_errorIcon->setObjectName(QStringLiteral("errorIcon"));
    // Aligned to the top so that the icon stays beside the first line when the message wraps.
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorLabel = new QLabel(m_errorRow);
    m_errorLabel->setObjectName(QStringLiteral("errorMessage"));
    // Plain text keeps angle brackets in a message visible instead of having them read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorLabel, 1);
    columnLayout->addWidget(m_errorRow);
}

// Sets whatever holds a fixed colour once made: the error label's palette, the drawn icons and the
// prominent buttons. Runs at construction and again when the application's palette changes, and
// needs the widgets of build().
void SignInView::applyColours()
{
    const QColor red = theme::color(ThemeColor::Red);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, red);
    m_errorLabel->setPalette(errorPalette);
    // The icon is as tall as one line of the message, so it follows the font: a line of 17 gives
    // an icon of 17 by 17.
    const int iconSize = QFontMetrics(m_errorLabel->font()).height();
    m_errorIcon->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill", red, QSize(iconSize, iconSize),
                                           devicePixelRatioF()));

    kit::prominent(m_signInButton, true);
    m_signInButton->setIcon(Symbols::icon(u"arrow.right.circle.fill", theme::color(ThemeColor::TextOnAccent)));
    kit::prominent(m_openButton);

    // The pixel ratio keeps the logo sharp on dense screens: at a ratio of 2, the 180-point logo
    // is rendered with 360 pixels a side.
    m_logo->setPixmap(QIcon(QStringLiteral(":/images/logo.svg")).pixmap(QSize(logoSize, logoSize), devicePixelRatioF()));
}

// Derives the whole screen from m_phase, m_copied and the flow's code and message, so calling it
// again without a change is harmless. At most one of the four phase blocks shows. The error row is
// independent of them: after a failure it stands together with the sign-in button.
void SignInView::refresh()
{
    m_idleBlock->setVisible(m_phase == Phase::Idle);
    m_requestingBlock->setVisible(m_phase == Phase::Requesting);
    // Both conditions are needed, or an empty plate could show under the prompt.
    m_codeBlock->setVisible(m_phase == Phase::AwaitingUser && code().has_value());
    m_finishingBlock->setVisible(m_phase == Phase::Finishing);
    // Left on during an attempt, Return would click the hidden button, and start() would end that
    // attempt to begin another.
    m_returnShortcut->setEnabled(m_phase == Phase::Idle);
    m_enterShortcut->setEnabled(m_phase == Phase::Idle);

    m_userCodeLabel->setText(code() ? code()->userCode : QString());
    const QString symbol = m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    // The button remembers the name of its symbol in a dynamic property, so the icon is rebuilt
    // only when the name changes. At first the property is unset and reads as empty, so the first
    // call sets the icon.
    if (m_copyButton->property("symbol").toString() != symbol) {
        m_copyButton->setIcon(Symbols::icon(symbol));
        m_copyButton->setProperty("symbol", symbol);
    }

    m_errorRow->setVisible(errorMessage().has_value());
    m_errorLabel->setText(errorMessage().value_or(QString()));
}

// Folds the flow's five phases into four: a failure shows the sign-in button again, which doubles
// as the retry. The switch has no default, so compilers that check enum switches can point out a
// new phase; the last return covers a value outside the enum.
SignInView::Phase SignInView::shown(SignInFlow::Phase phase)
{
    switch (phase) {
    case SignInFlow::Phase::Idle:
    case SignInFlow::Phase::Failed:
        return Phase::Idle;
    case SignInFlow::Phase::RequestingCode:
        return Phase::Requesting;
    case SignInFlow::Phase::WaitingForUser:
        return Phase::AwaitingUser;
    case SignInFlow::Phase::SigningIn:
        return Phase::Finishing;
    }
    return Phase::Idle;
}

// Stores and redraws before emitting, so that a listener sees the new phase on the screen. One
// change in the flow can call this up to three times, but phaseChanged() goes out only when the
// mapped phase differs. When the flow goes from Idle to Failed, for instance, both map to Idle:
// the error line appears and phaseChanged() stays silent.
void SignInView::follow()
{
    const Phase phase = shown(m_flow->phase());
    const bool changed = phase != m_phase;
    m_phase = phase;
    refresh();
    if (changed)
        Q_EMIT phaseChanged(phase);
}

// The early return lets surplus timers call this with false at no cost: no redraw and no signal.
void SignInView::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    refresh();
    Q_EMIT copiedChanged(copied);
}

void SignInView::start()
{
    m_flow->start();
}

void SignInView::cancel()
{
    m_flow->cancel();
}

// With copies at 0 and 1000 ms, the first timer clears the checkmark at 1500 ms, and the second,
// ending at 2500 ms, finds nothing left to do.
QCoro::Task<> SignInView::clearCopiedLater()
{
    // Every copy starts its own timer and none is cancelled but by the view going, so the first
    // to end clears the checkmark.
    const async::Guard guard(this);
    // Copied into the coroutine's frame, so that it can still be read after the wait when the
    // view, and m_lifetime with it, is gone.
    const CancellationToken lifetime = m_lifetime;
    // A cancelled wait is an expected end, so the exception stops here and the check below decides
    // whether the view may be touched.
    try {
        co_await async::sleepFor(copiedFor, lifetime);
    } catch (const CancelledError &) {
    }
    // Ended with the view: its guard still reads it as alive inside the widget's destructor.
    if (guard && !lifetime.endsAtOnce())
        setCopied(false);
}

void SignInView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_autoStarted && qEnvironmentVariable("DOVRIN_DEMO_AUTO_SIGN_IN") == QLatin1String("1")) {
        // The demo signs in by itself: the simulated GitHub approves the code on its own. A demo
        // run again starts with a fresh keyring, so the remembered account's session reads as
        // expired: sign in again then too.
        m_autoStarted = true;
        // The zero timer waits for the event loop, so showing finishes before the attempt begins,
        // and with `this` as its context it is dropped if the view goes first. The phase is read
        // only when it fires, since a click may have started an attempt by then, which start()
        // would end.
        QTimer::singleShot(0, this, [this] {
            const SignInFlow::Phase phase = m_flow->phase();
            if (phase == SignInFlow::Phase::Idle || phase == SignInFlow::Phase::Failed)
                m_flow->start();
        });
    }
}

// Spontaneous events come from the window system, the others from the program. After a failure
// cancel() does nothing, so the error line survives being hidden.
void SignInView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising is no reason to stop; the screen being replaced or its window closing is.
    if (!event->spontaneous())
        m_flow->cancel();
}

void SignInView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
}
