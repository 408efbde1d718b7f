/*
 * Draws the rows in which projects are edited, handles the mouse on them, and builds the settings
 * section around the list. One function places the parts of a row from its rectangle and
 * repositories; painting, sizing, clicks and tooltips each call it afresh, so what is drawn and
 * what reacts stay in agreement. A click on a button either writes to the model through a role or
 * emits a signal, on which the section opens its menu. The item chosen there is written to the
 * model in the same way.
 */
#include "org/RepoProjectsEditor.h"

#include "org/RepoProject.h"
#include "org/RepoProjectsModel.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/RowList.h"
#include "ui/SettingsForm.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int buttonSize = 20;
constexpr int chipIconSize = 12;

// Measured by the layout, drawn by paint and given to the open editor: the three have to share one
// font, or the text would shift or be cut when the editor opens.
QFont nameFont()
{
    return theme::font(TextStyle::Body, QFont::Medium);
}

QFont chipFont()
{
    return theme::font(TextStyle::Callout);
}

QString noReposText()
{
    return QStringLiteral("No repos yet");
}

QString removeProjectHelp()
{
    return QStringLiteral("Remove this project. Its repos are untouched.");
}

QString addRepoHelp()
{
    return QStringLiteral("Add a repo to this project");
}

} // namespace

// --- Delegate ------------------------------------------------------------------------------------

RepoProjectDelegate::RepoProjectDelegate(QAbstractItemView *view)
    : FieldRowDelegate(view)
{
}

// Works down the row with a running y and along the chip lines with a running x. Only the left,
// right and top of `rowRect` are read, never its height, which is what lets sizeHint pass a
// rectangle of height 0 and take the height from the result.
RepoProjectDelegate::Geometry RepoProjectDelegate::layout(const QRect &rowRect, const QStringList &repos) const
{
    using namespace theme::spacing;
    Geometry g;
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics chipMetrics(chipFont());
    const int left = rowRect.left();
    const int right = rowRect.right();
    int y = rowRect.top() + tiny;

    // The first line: the name field, the remove button at its end.
    const int fieldHeight = nameMetrics.height() + 2 * compact;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right at 299 and
    // a size of 20 the button covers 280 to 299.
    g.remove = QRect(right - buttonSize + 1, y + (fieldHeight - buttonSize) / 2, buttonSize, buttonSize);
    // Held at 0 or more, so a very narrow row gives an empty field and not a negative width.
    g.name = QRect(left, y, std::max(0, g.remove.left() - compact - left), fieldHeight);
    y += fieldHeight + compact;

    // Then the repositories, left to right, onto a further line when the next does not fit.
    const int chipHeight = std::max(chipMetrics.height(), chipIconSize) + 2 * tiny;
    const int lineHeight = std::max(chipHeight, buttonSize);
    int x = left;
    // Hands out the next free place on the current line and moves x past it, starting a new line
    // when needed. Anything lower than the line is centred in it, so the text, chips and add
    // button line up.
    const auto place = [&](int width, int height) {
        // The last pixel of the item is compared with the last pixel of the row: from x = 250 with
        // right at 299, a width of 50 ends at 299 and stays, while 51 would end at 300 and wraps.
        // An item wider than the whole row stays at the line's start, since wrapping it again
        // would only leave an empty line above.
        if (x > left && x + width - 1 > right) {
            x = left;
            y += lineHeight + compact;
        }
        const QRect at(x, y + (lineHeight - height) / 2, width, height);
        x += width + compact;
        return at;
    };
    if (repos.isEmpty())
        g.noRepos = place(chipMetrics.horizontalAdvance(noReposText()), chipMetrics.height());
    for (const QString &repo : repos) {
        // Padding, label, gap, remove icon, padding. Paint takes the same amounts off again to
        // find the label's place, so a change here needs one there.
        const int width = compact + chipMetrics.horizontalAdvance(repoProjects::chipLabel(repo)) + tiny + chipIconSize + compact;
        const QRect chip = place(width, chipHeight);
        // Both lists get one entry per repository, in step: index i in either belongs to
        // repos.at(i), as painting, clicks and tooltips assume.
        g.chips.append(chip);
        g.chipRemoves.append(QRect(chip.right() - compact - chipIconSize + 1, chip.center().y() - chipIconSize / 2,
                                   chipIconSize, chipIconSize));
    }
    // Placed last and by the same rule as the chips, so it follows them onto a new line when the
    // current one is full.
    g.add = place(buttonSize, buttonSize);
    // Here y is still the top of the last line, whose height has not been counted yet. There is
    // such a line even without repositories, as the add button is on it.
    y += lineHeight + tiny;
    g.height = y - rowRect.top();
    return g;
}

void RepoProjectDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStringList repos = index.data(RepoProjectsModel::ReposRole).toStringList();
    const Geometry g = layout(option.rect, repos);
    QStyle *style = view()->style();
    // The view uses one painter for its rows, so the font, pen, brush and hint set below have to
    // be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The name as the field its editor is; the editor covers it while open.
    QStyleOptionFrame frame;
    // Fills in the view's own rectangle along with its palette and state, so the field's rectangle
    // must be set after it.
    frame.initFrom(view());
    frame.rect = g.name;
    frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, view());
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, view());
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect text = g.name.adjusted(theme::spacing::compact, 0, -theme::spacing::compact, 0);
    painter->setFont(nameFont());
    painter->setPen(theme::color(name.isEmpty() ? ThemeColor::TextTertiary : ThemeColor::TextPrimary));
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      name.isEmpty() ? QStringLiteral("Name") : QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, text.width()));

    // The icon is drawn 2 pixels inside each edge, 16 of the button's 20, while the whole 20 take
    // the click.
    Symbols::icon(u"minus.circle", theme::color(ThemeColor::Red)).paint(painter, g.remove.adjusted(2, 2, -2, -2));

    painter->setFont(chipFont());
    if (repos.isEmpty()) {
        painter->setPen(theme::color(ThemeColor::Orange));
        painter->drawText(g.noRepos, Qt::AlignVCenter | Qt::AlignLeft, noReposText());
    }
    QColor fill = theme::color(ThemeColor::TextSecondary);
    fill.setAlphaF(0.12f);
    const QIcon removeRepo = Symbols::icon(u"xmark.circle.fill", theme::color(ThemeColor::TextTertiary));
    for (qsizetype i = 0; i < repos.size(); ++i) {
        // A radius of half the height gives the chip fully round ends.
        const QRectF box = QRectF(g.chips.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        // What remains between the left padding and the gap before the icon. For a label measured
        // at 40 pixels the layout's sum leaves exactly 40 here, so it needs no eliding.
        const QRect label(g.chips.at(i).left() + theme::spacing::compact, g.chips.at(i).top(),
                          g.chipRemoves.at(i).left() - theme::spacing::tiny - g.chips.at(i).left() - theme::spacing::compact,
                          g.chips.at(i).height());
        painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft, repoProjects::chipLabel(repos.at(i)));
        removeRepo.paint(painter, g.chipRemoves.at(i));
    }
    Symbols::icon(u"plus.circle").paint(painter, g.add.adjusted(2, 2, -2, -2));
    painter->restore();
}

QSize RepoProjectDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows are as wide as the list; their chips wrap within it.
    const int width = option.rect.width() > 0 ? option.rect.width() : view()->viewport()->width();
    // The minimum of 200 applies to the wrapping and to the returned width alike, so the height
    // always belongs to the width reported with it.
    const Geometry g = layout(QRect(0, 0, std::max(width, 200), 0), index.data(RepoProjectsModel::ReposRole).toStringList());
    return {std::max(width, 200), g.height};
}

QRect RepoProjectDelegate::fieldRect(const QRect &rowRect, const QModelIndex &index) const
{
    // The same rectangle in which paint draws the field, so the editor opens exactly over it.
    return layout(rowRect, index.data(RepoProjectsModel::ReposRole).toStringList()).name;
}

void RepoProjectDelegate::prepareField(QLineEdit &field, const QModelIndex &) const
{
    field.setPlaceholderText(QStringLiteral("Name"));
    field.setAccessibleName(QStringLiteral("Name"));
    field.setFont(nameFont());
}

// Finds the part under the mouse with the layout that paint used. The name reacts to the press,
// the buttons to the release; a press on a button is still reported as handled. Buttons other than
// the left one, and clicks between the parts, are left unhandled.
bool RepoProjectDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    const QStringList repos = index.data(RepoProjectsModel::ReposRole).toStringList();
    const Geometry g = layout(option.rect, repos);
    const bool press = event->type() == QEvent::MouseButtonPress;

    if (g.name.contains(pos)) {
        // As a field takes the keyboard when pressed.
        if (press)
            openField(index, pos);
        return true;
    }
    if (g.remove.contains(pos)) {
        // The row may be gone once this returns, so nothing may read `index` after it.
        if (!press)
            model->setData(index, true, RepoProjectsModel::RemoveRole);
        return true;
    }
    for (qsizetype i = 0; i < repos.size(); ++i) {
        if (g.chipRemoves.at(i).contains(pos)) {
            // Writes the full name, not the chip's label: "a/tools" and "b/tools" both show
            // "tools" but are different repositories.
            if (!press)
                model->setData(index, repos.at(i), RepoProjectsModel::RemoveRepoRole);
            return true;
        }
    }
    // The layout is in the viewport's coordinates, so the corner is mapped through the viewport
    // and not through the view, whose frame would offset it.
    if (g.add.contains(pos)) {
        if (!press)
            Q_EMIT addMenuRequested(index, view()->viewport()->mapToGlobal(g.add.bottomLeft()));
        return true;
    }
    return false;
}

bool RepoProjectDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QStringList repos = index.data(RepoProjectsModel::ReposRole).toStringList();
    const Geometry g = layout(option.rect, repos);
    QString help;
    if (g.remove.contains(event->pos()))
        help = removeProjectHelp();
    else if (g.add.contains(event->pos()))
        help = addRepoHelp();
    // Stops at the first match and is skipped when a button above has matched. The remove button
    // lies inside its chip, so it must be asked first. The chip's own tooltip gives the full name,
    // of which the chip shows only the last piece.
    for (qsizetype i = 0; help.isEmpty() && i < repos.size(); ++i)
        if (g.chipRemoves.at(i).contains(event->pos()))
            help = QStringLiteral("Remove %1").arg(repos.at(i));
        else if (g.chips.at(i).contains(event->pos()))
            help = repos.at(i);
    // Takes down the tooltip of a part that the mouse has since left.
    if (help.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}

// --- Section -------------------------------------------------------------------------------------

RepoProjectsSection::RepoProjectsSection(OrgConfigStore &configs, QString org, QStringList repos, QWidget *parent)
    : QWidget(parent)
    , m_model(new RepoProjectsModel(configs, std::move(org), std::move(repos), this))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(theme::spacing::standard);

    page->addWidget(kit::label(QStringLiteral("Projects"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_intro = kit::label(QStringLiteral("Group repos into projects (a product, a side project) to focus the whole "
                                        "app on one from the account menu."),
        TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    page->addWidget(m_intro);
    m_list = new RowListView(RowListView::Sizing::FitsContent, this);
    m_list->setRowsFollowWidth(true);
    m_list->setSpacing(theme::spacing::tiny);
    m_delegate = new RepoProjectDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    page->addWidget(m_list);
    // One menu serves all rows; it is filled anew each time it opens.
    m_addMenu = new QMenu(this);
    connect(m_delegate, &RepoProjectDelegate::addMenuRequested, this, &RepoProjectsSection::openAddMenu);

    m_addProject = new QPushButton(QStringLiteral("Add Project"), this);
    connect(m_addProject, &QPushButton::clicked, m_model, &RepoProjectsModel::addProject);
    auto *buttonLine = new QHBoxLayout;
    buttonLine->addWidget(m_addProject);
    buttonLine->addStretch(1);
    page->addLayout(buttonLine);
    page->addWidget(settingsform::note(
        QStringLiteral("Focusing on a project leaves every other repo out of the workload, stats, scorecard, CI, "
                       "Recap and issue pages until you go back to All Repositories. Excluded repos stay out "
                       "either way."),
        this));

    // Hides the introduction as soon as there is a row. Changes inside a row cannot alter the
    // count, so only insertion, removal and reset are followed.
    const auto showIntroduction = [this] { m_intro->setHidden(m_model->rowCount() > 0); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, showIntroduction);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, showIntroduction);
    connect(m_model, &QAbstractItemModel::modelReset, this, showIntroduction);
    // The model loaded its rows in its constructor, before these connections existed, so the first
    // state has to be set by hand.
    showIntroduction();
}

void RepoProjectsSection::setRepos(QStringList repos)
{
    m_model->setCandidates(std::move(repos));
}

const QStringList &RepoProjectsSection::repos() const
{
    return m_model->candidates();
}

bool RepoProjectsSection::showsIntroduction() const
{
    // Asks for the label's own hidden flag and not isVisible(), which would also be false while
    // the window around it is not shown.
    return !m_intro->isHidden();
}

RepoProjectDelegate::Geometry RepoProjectsSection::rowGeometry(int row) const
{
    const QModelIndex index = m_model->index(row);
    // visualRect follows the scroll position, so the result holds only until the list scrolls or
    // its rows change.
    return m_delegate->layout(m_list->visualRect(index), index.data(RepoProjectsModel::ReposRole).toStringList());
}

void RepoProjectsSection::openAddMenu(const QModelIndex &index, const QPoint &below)
{
    m_addMenu->clear();
    // The menu stays open while the model may change. A persistent index follows its row when
    // others come or go and turns invalid when the row is removed, which is checked when the click
    // arrives.
    const QPersistentModelIndex row(index);
    for (const QString &repo : index.data(RepoProjectsModel::OfferedRole).toStringList()) {
        // The item's text is for display only; the name to write is captured below, so it does not
        // depend on how the text is prepared.
        QAction *action = m_addMenu->addAction(kit::buttonText(repo));
        // Queued: the change rebuilds the row, which must not happen while the menu delivers the click.
        connect(
            action, &QAction::triggered, this,
            [this, row, repo] {
                if (row.isValid())
                    m_model->setData(row, repo, RepoProjectsModel::AddRepoRole);
            },
            Qt::QueuedConnection);
    }
    // A project that holds every candidate has nothing to offer, and then no empty menu pops up.
    if (!m_addMenu->isEmpty())
        m_addMenu->popup(below);
}
