/*
 * Shows and edits where an organisation's harnesses are checked out, one painted row per harness.
 * The model builds its rows from the harness configuration, the preferences and the disk; the
 * delegate lays them out, paints them and turns clicks into setData() calls. Those calls store
 * preferences and leave the rows alone: the preferences' change signal leads back to refresh(),
 * which builds the rows anew. A row or a reference into it must therefore not be used after a
 * write. Painting, sizing, clicks and tooltips share one layout(), so what is drawn and what
 * reacts stay in the same place.
 */
#include "sessions/views/HarnessCheckoutSection.h"

#include "claude/ClaudeSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Theme.h"
#include "sessions/SessionPaths.h"
#include "ui/RowList.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QToolTip>
#include <QVBoxLayout>

using namespace sessionsettings;

namespace {

// True for an empty text too, as the loop then finds nothing to object to. Only spaces and tabs
// count as blank: a line break makes the text non-blank.
bool isBlank(const QString &text)
{
    // Spaces and tabs at the ends do not count.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// layout() measures this label and the server's to size the label column, and paint() draws them,
// so a changed wording moves the fields along with it.
QString computerLabelText()
{
    // The checkout on the computer Dovrin runs on, as opposed to the server's below.
    return QStringLiteral("On this computer");
}

QString serverLabelText()
{
    return QStringLiteral("On the server");
}

QString chooseText()
{
    return QStringLiteral("Choose");
}

QString defaultText()
{
    return QStringLiteral("Default");
}

// checkBoxSize() measures this text for the click area and paint() draws it; both must use the
// same wording.
QString askText()
{
    return QStringLiteral("Ask before recording a session");
}

QString askHelpText()
{
    return QStringLiteral("Work on This commits the session's brief and a session.json to its harness's sessions "
                          "folder, and adds its pull request later. Off, it does so without asking.");
}

// Notes are measured by wrappedHeight() and drawn by paint() in this one font. With two different
// fonts the wrapped lines would no longer fit the height reserved for them.
QFont noteFont()
{
    return theme::font(TextStyle::Caption);
}

// The path is both elided and drawn in this font, so that the shortened text fits the width it was
// cut for.
QFont pathFont()
{
    return theme::font(TextStyle::Monospaced);
}

// The height `text` takes when wrapped at word ends within `width`. The rectangle is 1 << 20
// (1048576) pixels tall, so that height does not limit the text, and a width of zero or less is
// raised to 1.
int wrappedHeight(const QFont &font, int width, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap, text).height();
}

// Used by layout() to ask the style for the contents' rectangle and by paint() to draw the box.
// The frame and label settings must be the same for both, or the parts would not sit where the
// drawn frame leaves room.
QStyleOptionGroupBox groupBoxOption(const QWidget *widget, const QRect &rect, const QString &title)
{
    QStyleOptionGroupBox option;
    option.initFrom(widget);
    option.rect = rect;
    option.text = title;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = Qt::AlignLeft;
    option.lineWidth = 1;
    option.features = QStyleOptionFrame::None;
    return option;
}

// Asks the style for the size of a real push button with this text, since frame and padding differ
// between styles. The result is both the painted and the clickable area.
QSize buttonSize(const QWidget *widget, const QString &text)
{
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    const QFontMetrics metrics(widget->font());
    return widget->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                             metrics.size(Qt::TextShowMnemonic, text), widget);
}

// The contents handed to the style are the indicator, the gap and the text side by side, as high
// as the taller of indicator and text. With an indicator of 16, a gap of 6 and a text of 180 by
// 14, that is 202 by 16.
QSize checkBoxSize(const QWidget *widget, const QString &text)
{
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = text;
    const QStyle *style = widget->style();
    const QFontMetrics metrics(widget->font());
    const QSize textSize = metrics.size(Qt::TextShowMnemonic, text);
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, widget);
    return style->sizeFromContents(QStyle::CT_CheckBox, &option,
                                   QSize(indicator + spacing + textSize.width(), std::max(textSize.height(), indicator)),
                                   widget);
}

} // namespace

// Both functions keep a reference to `preferences`, not a copy: it must outlive the returned value
// and each copy of it, including the one the model holds. Changed preferences are seen at the next
// call.
CheckoutPlaces CheckoutPlaces::engine(const Preferences &preferences)
{
    return {.harnessPath = [&preferences](const QString &org, const QString &repo) {
                return sessionpaths::harnessPath(org, repo, preferences);
            },
            .findCheckout = [&preferences](const QString &repo) {
                return sessionpaths::findHarnessCheckout(repo, preferences);
            }};
}

// --- Model ---------------------------------------------------------------------------------------

HarnessCheckoutsModel::HarnessCheckoutsModel(OrgConfigStore &configs, Preferences &preferences, QString org,
                                             CheckoutPlaces places, ChooseFolder chooseFolder, QObject *parent)
    : KeyedListModel(parent)
    , m_configs(configs)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_places(std::move(places))
    , m_chooseFolder(std::move(chooseFolder))
{
    // An empty organisation name in the signal counts as a change that may concern this one too. A
    // named change to another organisation is ignored.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            refresh();
    });
    // Any preference counts, not just the ones written here: the connect command and whatever the
    // place functions read can alter the rows as well.
    connect(&m_preferences, &Preferences::changed, this, &HarnessCheckoutsModel::refresh);
    refresh();
}

// With `showsName`, "acme/tools" gives "Claude Code in tools". Empty parts are skipped, so
// "acme/tools/" gives the same, and a repository without any part leaves the name out rather than
// reading past the list.
QString HarnessCheckoutsModel::title(const QString &repo, bool showsName)
{
    if (!showsName)
        return QStringLiteral("Claude Code");
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return QStringLiteral("Claude Code in ") + (parts.isEmpty() ? QString() : parts.last());
}

// Works every row out from scratch, looking on disk for each harness. Because it runs on each
// preference change, it also runs while the server's path is being typed.
void HarnessCheckoutsModel::refresh()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const QString connectCommand = claude::connectCommandSetting.get(m_preferences);
    // A command of nothing but spaces and tabs counts as unset, which hides the server's part of
    // every row.
    const bool remote = !isBlank(connectCommand);
    QList<HarnessCheckoutRow> rows;
    for (const HarnessConfig &harness : harnesses) {
        HarnessCheckoutRow row;
        row.repo = harness.repo;
        // The repository's name is added only when there are at least two harnesses to tell apart.
        row.title = title(harness.repo, harnesses.size() > 1);
        // An empty string stands for "no folder chosen"; setData() writes just that to forget a
        // choice.
        const QString chosen = m_preferences.stringValue(harnessPathKey(m_org, harness.repo));
        row.chosen = !chosen.isEmpty();
        // A chosen folder wins over the place function. Without either the path stays empty, and
        // the row then counts as not checked out: the emptiness is tested before "/.git" is
        // appended, or the root folder would be looked at instead.
        row.path = row.chosen ? chosen : m_places.harnessPath ? m_places.harnessPath(m_org, harness.repo) : QString();
        // Looked up even when a folder is chosen, because the tooltip of "Default" tells where the
        // harness would be found without that choice.
        const std::optional<QString> found = m_places.findCheckout ? m_places.findCheckout(harness.repo) : std::nullopt;
        row.defaultHelp = found ? QStringLiteral("Use the checkout found at ") + *found
                                : QStringLiteral("Clone it into the workspace, set in Settings");
        // A worktree's ".git" is a file; both count.
        row.checkedOut = !row.path.isEmpty()
                         && QFileInfo::exists(sessionpaths::expandHome(row.path) + QStringLiteral("/.git"));
        row.checkoutHelp = row.checkedOut
                               ? QStringLiteral("Claude Code sessions for this org run here: each issue's code is a "
                                                "git worktree under .worktrees, beside the shared clones in projects.")
                               : QStringLiteral("Not checked out here yet. The first session clones ") + harness.repo
                                     + QStringLiteral(" here.");
        row.remote = remote;
        // Filled in even while no connect command is set, so a path stored earlier is there again
        // once one is. Empty means none was given, and paint() then shows the placeholder.
        row.remotePath = m_preferences.stringValue(remoteHarnessPathKey(m_org, harness.repo));
        row.remotePlaceholder = QStringLiteral("~/") + m_org + QStringLiteral("-harness");
        row.remoteHelp = QStringLiteral("Sessions run on the server Settings connects to (") + connectCommand
                         + QStringLiteral("). Where the harness is checked out there, as a path on that box; the "
                                          "first session clones it if it isn't there.");
        // Tested before the append below, so it holds for the first harness alone. The choice is
        // stored per organisation, and one switch is enough.
        row.showsRecording = rows.isEmpty();
        // The preference says the opposite of the switch: it stores "record without asking".
        // Unset, it reads false, so the row asks.
        row.asksBeforeRecording = !m_preferences.boolValue(recordWithoutAskingKey(m_org), false);
        rows.append(std::move(row));
    }
    setRows(std::move(rows));
}

QVariant HarnessCheckoutsModel::data(const QModelIndex &index, int role) const
{
    const HarnessCheckoutRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->title;
    if (role == Qt::EditRole)
        return row->remotePath;
    return {};
}

// The single way in for edits: the field writes with the edit role, the painted buttons and the
// switch with the roles of their own. True means the request was handled, not that a preference
// changed.
bool HarnessCheckoutsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const HarnessCheckoutRow *row = rowAt(index);
    if (!row)
        return false;
    // Each write changes a preference, whose signal refreshes the rows: `row` may be gone by then.
    const QString repo = row->repo;
    switch (role) {
    case Qt::EditRole:
        // Unchanged text is not stored, which spares a preference write and the refresh of all
        // rows that would follow it.
        if (value.toString() == row->remotePath)
            return false;
        m_preferences.setValue(remoteHarnessPathKey(m_org, repo), value.toString());
        return true;
    case ChooseRole:
        // True is returned even if the folder panel is closed without a choice.
        choose(repo);
        return true;
    case DefaultRole:
        // Storing an empty string makes refresh() fall back to the place function for the path.
        m_preferences.setValue(harnessPathKey(m_org, repo), QString());
        return true;
    case AskRole:
        // `value` says whether to ask, the preference whether to skip asking, hence the negation:
        // ticking the switch stores false.
        m_preferences.setValue(recordWithoutAskingKey(m_org), !value.toBool());
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags HarnessCheckoutsModel::flags(const QModelIndex &index) const
{
    // Editable is what allows an editor to open for the server's path. Selectable is left out, so
    // a click does not select a section.
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

// `repo` must not refer into a row, since storing the choice rebuilds the rows; setData() passes
// its own copy.
void HarnessCheckoutsModel::choose(const QString &repo)
{
    // The panel opens beside the current or default checkout.
    const QString current = sessionpaths::expandHome(
        m_places.harnessPath ? m_places.harnessPath(m_org, repo) : m_preferences.stringValue(harnessPathKey(m_org, repo)));
    // The parent folder, so that the checkout itself can be picked in the panel: for
    // "/home/me/acme-harness" it starts in "/home/me".
    const QString start = QFileInfo(current).absolutePath();
    // No value means that nothing was chosen, and the stored folder then stays as it was. A chosen
    // one is stored abbreviated, which is why paths are expanded again before they are used on
    // disk.
    const std::optional<QString> chosen =
        m_chooseFolder(start, QStringLiteral("Choose ") + repo + QStringLiteral("'s checkout, or the folder to clone it into"));
    if (chosen)
        m_preferences.setValue(harnessPathKey(m_org, repo), sessionpaths::abbreviatedPath(*chosen));
}

// --- Delegate ------------------------------------------------------------------------------------

HarnessCheckoutDelegate::HarnessCheckoutDelegate(QAbstractItemView *view)
    : FieldRowDelegate(view)
{
}

// Stacks the parts from top to bottom, with `y` as the top of the next one. Only the position and
// width of `rowRect` matter; the height is a result, so sizeHint() can pass a rectangle of height
// 0. Parts the row does not show keep their default, empty rectangle, and no click can hit them.
HarnessCheckoutDelegate::Geometry HarnessCheckoutDelegate::layout(const QRect &rowRect, const HarnessCheckoutRow &row) const
{
    using namespace theme::spacing;
    Geometry g;
    const QStyle *style = view()->style();
    const QFontMetrics body(view()->font());

    // The box, as a group box with the title lays out its contents; its height is known at the end.
    const QStyleOptionGroupBox probe = groupBoxOption(view(), QRect(rowRect.left(), rowRect.top(), rowRect.width(), 400), row.title);
    // The probe's height of 400 is arbitrary. Only the contents' sides, their top and their
    // distance from the lower edge are used, to learn how much room the style's title and frame
    // take.
    const QRect contents = style->subControlRect(QStyle::CC_GroupBox, &probe, QStyle::SC_GroupBoxContents, view());
    const int inset = medium;
    const int left = contents.left() + inset;
    const int right = contents.right() - inset;
    int y = contents.top() + standard;

    // Labels stand in a column as a form's do; fields and notes take the rest.
    const int labelWidth = std::max(body.horizontalAdvance(computerLabelText()), body.horizontalAdvance(serverLabelText()));
    const int fieldLeft = left + labelWidth + medium;
    // The + 1 is there because QRect's right edge is the last pixel inside: from 100 to 299 are
    // 200 pixels.
    const int fieldWidth = std::max(1, right - fieldLeft + 1);

    const QSize choose = buttonSize(view(), chooseText());
    const QSize reset = buttonSize(view(), defaultText());
    const int lineHeight = std::max({choose.height(), body.height()});
    // The buttons are placed from the right, and `x` is the first pixel after the free space. With
    // `right` at 299 and a button 80 wide, x is 300 and the button covers 220 to 299.
    int x = right + 1;
    if (row.chosen) {
        // Centred in the line: a button 24 high in a line of 30 starts 3 pixels down.
        g.reset = QRect(x - reset.width(), y + (lineHeight - reset.height()) / 2, reset.width(), reset.height());
        x = g.reset.left() - standard;
    }
    // Takes the right edge itself when there is no "Default" button, so "Choose" moves left once a
    // folder has been chosen.
    g.choose = QRect(x - choose.width(), y + (lineHeight - choose.height()) / 2, choose.width(), choose.height());
    g.computerLabel = QRect(left, y, labelWidth, lineHeight);
    // The path gets what the buttons leave over. In a very narrow row that could be negative, so
    // it stops at 0.
    g.path = QRect(fieldLeft, y, std::max(0, g.choose.left() - standard - fieldLeft), lineHeight);
    y += lineHeight + standard;
    g.checkoutHelp = QRect(fieldLeft, y, fieldWidth, wrappedHeight(noteFont(), fieldWidth, row.checkoutHelp));
    y += g.checkoutHelp.height() + standard;

    if (row.remote) {
        // Room above and below one line of text. The delegate's editor is placed on this same
        // rectangle through fieldRect().
        const int fieldHeight = body.height() + 2 * compact;
        g.serverLabel = QRect(left, y, labelWidth, fieldHeight);
        g.remote = QRect(fieldLeft, y, fieldWidth, fieldHeight);
        y += fieldHeight + standard;
        g.remoteHelp = QRect(fieldLeft, y, fieldWidth, wrappedHeight(noteFont(), fieldWidth, row.remoteHelp));
        y += g.remoteHelp.height() + standard;
    }
    if (row.showsRecording) {
        const QSize ask = checkBoxSize(view(), askText());
        g.ask = QRect(left, y, std::min(ask.width(), right - left + 1), ask.height());
        y += ask.height() + standard;
        const int width = right - left + 1;
        g.askHelp = QRect(left, y, width, wrappedHeight(noteFont(), width, askHelpText()));
        y += g.askHelp.height() + standard;
    }
    // The style's margin below the contents. If the probe ends at 399 and its contents at 391, it
    // is 8; with the row's top at 0 and `y` at 200 after the last part, the box becomes 208 high.
    const int bottomInset = probe.rect.bottom() - contents.bottom();
    g.box = QRect(rowRect.left(), rowRect.top(), rowRect.width(), y - rowRect.top() + bottomInset);
    // Includes a gap below the box, which keeps neighbouring sections apart since each row is
    // exactly this high.
    g.height = g.box.height() + standard;
    return g;
}

void HarnessCheckoutDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    const HarnessCheckoutRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return;
    // The same call editorEvent() and helpEvent() make, so buttons react where they are painted.
    const Geometry g = layout(option.rect, *row);
    QStyle *style = view()->style();
    painter->save();

    // Styles place a group box's title at the top of the widget whatever the option's rectangle:
    // each row's box is drawn at the origin and moved to its place, or every title would stand at
    // the top of the list, over the first.
    painter->translate(g.box.topLeft());
    const QStyleOptionGroupBox box = groupBoxOption(view(), QRect(QPoint(0, 0), g.box.size()), row->title);
    style->drawComplexControl(QStyle::CC_GroupBox, &box, painter, view());
    // Moved back because all other rectangles are already in the painter's original coordinates.
    painter->translate(-g.box.topLeft());

    const QColor primary = theme::color(ThemeColor::TextPrimary);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    painter->setFont(view()->font());
    painter->setPen(primary);
    painter->drawText(g.computerLabel, Qt::AlignVCenter | Qt::AlignLeft, computerLabelText());
    painter->setFont(pathFont());
    // Cut in the middle, which keeps the start of the path and the folder's name at its end
    // readable. The tooltip gives the whole path.
    painter->drawText(g.path, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(pathFont()).elidedText(row->path, Qt::ElideMiddle, g.path.width()));

    const auto button = [&](const QRect &rect, const QString &text) {
        QStyleOptionButton pushButton;
        pushButton.initFrom(view());
        pushButton.rect = rect;
        pushButton.text = text;
        pushButton.state |= QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButton, &pushButton, painter, view());
    };
    // The path left the monospaced font set; the buttons are to use the list's.
    painter->setFont(view()->font());
    button(g.choose, chooseText());
    if (row->chosen)
        button(g.reset, defaultText());

    // Leaves its own font and pen set on the painter, so whatever is drawn after a note has to set
    // them again.
    const auto note = [&](const QRect &rect, const QString &text) {
        painter->setFont(noteFont());
        painter->setPen(secondary);
        painter->drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    };
    note(g.checkoutHelp, row->checkoutHelp);

    if (row->remote) {
        painter->setFont(view()->font());
        painter->setPen(primary);
        painter->drawText(g.serverLabel, Qt::AlignVCenter | Qt::AlignLeft, serverLabelText());
        // A painted likeness of a line edit; a real one exists only while the path is edited.
        QStyleOptionFrame frame;
        frame.initFrom(view());
        frame.rect = g.remote;
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, view());
        frame.state |= QStyle::State_Sunken;
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, view());
        const QRect text = g.remote.adjusted(theme::spacing::compact, 0, -theme::spacing::compact, 0);
        const bool empty = row->remotePath.isEmpty();
        // An empty path shows the placeholder in a paler colour, as an empty line edit would.
        painter->setPen(empty ? theme::color(ThemeColor::TextTertiary) : primary);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(view()->font()).elidedText(empty ? row->remotePlaceholder : row->remotePath,
                                                                  Qt::ElideRight, text.width()));
        note(g.remoteHelp, row->remoteHelp);
    }
    if (row->showsRecording) {
        QStyleOptionButton check;
        check.initFrom(view());
        check.rect = g.ask;
        check.text = askText();
        check.state |= row->asksBeforeRecording ? QStyle::State_On : QStyle::State_Off;
        painter->setFont(view()->font());
        style->drawControl(QStyle::CE_CheckBox, &check, painter, view());
        note(g.askHelp, askHelpText());
    }
    painter->restore();
}

// The width is the option's, else the viewport's, and at least 300. Without a width in the option,
// a viewport of 520 gives 520 and one of 120 gives 300. The height follows from how the notes wrap
// at that width.
QSize HarnessCheckoutDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    const HarnessCheckoutRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return {};
    // Rows are as wide as the list; their notes wrap within it.
    const int width = std::max(option.rect.width() > 0 ? option.rect.width() : view()->viewport()->width(), 300);
    return {width, layout(QRect(0, 0, width, 0), *row).height};
}

// Empty when the row is unknown or no connect command is set, as layout() then leaves the field's
// rectangle unset.
QRect HarnessCheckoutDelegate::fieldRect(const QRect &rowRect, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    const HarnessCheckoutRow *row = model ? model->rowAt(index) : nullptr;
    return row ? layout(rowRect, *row).remote : QRect();
}

// Gives the editor the placeholder that the row paints, so the hint does not change when the field
// opens.
void HarnessCheckoutDelegate::prepareField(QLineEdit &field, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    field.setObjectName(QStringLiteral("remotePath"));
    if (const HarnessCheckoutRow *row = model ? model->rowAt(index) : nullptr)
        field.setPlaceholderText(row->remotePlaceholder);
}

// The buttons and the switch are just painted, so clicks are matched here against layout()'s
// rectangles. Both press and release are reported as handled on a part that reacts, though only
// one of the two acts. Events other than these go to the base class.
bool HarnessCheckoutDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *checkouts = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    const HarnessCheckoutRow *row = checkouts ? checkouts->rowAt(index) : nullptr;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!row || mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    // Worked out from the row as it is now, before any write can replace it.
    const Geometry g = layout(option.rect, *row);
    const bool press = event->type() == QEvent::MouseButtonPress;
    // The field opens on press, not release, and gets the position of the click.
    if (row->remote && g.remote.contains(pos)) {
        if (press)
            openField(index, pos);
        return true;
    }
    // Buttons act on release, as push buttons do; the row may be gone once they have.
    if (g.choose.contains(pos)) {
        if (!press)
            model->setData(index, true, HarnessCheckoutsModel::ChooseRole);
        return true;
    }
    // The row's own condition is tested along with the rectangle, matching the one paint() uses to
    // draw the button.
    if (row->chosen && g.reset.contains(pos)) {
        if (!press)
            model->setData(index, true, HarnessCheckoutsModel::DefaultRole);
        return true;
    }
    // Writes the opposite of what the row shows; the tick changes when the refresh that follows
    // has brought in the new row.
    if (row->showsRecording && g.ask.contains(pos)) {
        if (!press)
            model->setData(index, !row->asksBeforeRecording, HarnessCheckoutsModel::AskRole);
        return true;
    }
    return false;
}

// Two parts have a tooltip: the path, which may be painted shortened, and "Default", which tells
// what it would go back to.
bool HarnessCheckoutDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    const auto *model = qobject_cast<const HarnessCheckoutsModel *>(index.model());
    const HarnessCheckoutRow *row = model ? model->rowAt(index) : nullptr;
    if (event->type() != QEvent::ToolTip || !row)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Geometry g = layout(option.rect, *row);
    QString help;
    if (g.path.contains(event->pos()))
        help = row->path;
    else if (row->chosen && g.reset.contains(event->pos()))
        help = row->defaultHelp;
    // Hides a tooltip still open from another part, for instance when the pointer has moved from
    // the path to a note.
    if (help.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}

// --- The list ------------------------------------------------------------------------------------

HarnessCheckoutSections::HarnessCheckoutSections(OrgConfigStore &configs, Preferences &preferences, QString org,
                                                 CheckoutPlaces places, ChooseFolder chooseFolder, QWidget *parent)
    : QWidget(parent)
    , m_model(new HarnessCheckoutsModel(configs, preferences, std::move(org), std::move(places), std::move(chooseFolder), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new RowListView(RowListView::Sizing::FitsContent, this);
    // Notes wrap to the list's width, so a row's height depends on it and must not stay as it was
    // at an earlier width.
    m_list->setRowsFollowWidth(true);
    m_delegate = new HarnessCheckoutDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    column->addWidget(m_list);
}

// In the viewport's coordinates as the list is scrolled and sized now, so ask again after either
// changes. A row that does not exist gives empty rectangles and a height of 0.
HarnessCheckoutDelegate::Geometry HarnessCheckoutSections::rowGeometry(int row) const
{
    const QModelIndex index = m_model->index(row);
    const HarnessCheckoutRow *shown = m_model->rowAt(index);
    return shown ? m_delegate->layout(m_list->visualRect(index), *shown) : HarnessCheckoutDelegate::Geometry{};
}

// A folder that appears on disk sends neither of the signals the model listens to, so without this
// the rows could go on saying "Not checked out here yet".
void HarnessCheckoutSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A clone a session made since shows at once.
    m_model->refresh();
}
