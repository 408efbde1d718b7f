#include "boards/ProjectBoardView.h"

#include "issues/ItemSelections.h"
#include "boards/ProjectStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QButtonGroup>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum ContentPage { LoadingProjectPage, FailedPage, BoardPage };

BoardLayoutPanes &layoutPanes()
{
    static BoardLayoutPanes panes;
    return panes;
}
enum AreaPage { LoadingItemsPage, ItemsFailedPage, InsightsPage, ListPage };

QString layoutSymbol(BoardView::Layout layout)
{
    switch (layout) {
    case BoardView::Layout::Board: return QStringLiteral("rectangle.split.3x1");
    case BoardView::Layout::Roadmap: return QStringLiteral("calendar.day.timeline.left");
    case BoardView::Layout::Table: break;
    }
    return QStringLiteral("tablecells");
}

// A saved view's tab: its layout's symbol and name, padded 10 by 5; the chosen one in primary text
// on a light wash of the accent, the others in secondary text on nothing. The whole padded tab
// takes the click.
class ViewTab final : public QToolButton
{
public:
    ViewTab(const QString &name, const QString &symbol, QWidget *parent)
        : QToolButton(parent), m_symbol(symbol)
    {
        setText(name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(TextStyle::Body));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {horizontal * 2 + iconSide + gap + metrics.horizontalAdvance(text()),
                vertical * 2 + std::max(iconSide, metrics.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QColor wash = theme::color(ThemeColor::Accent);
            wash.setAlphaF(0.18f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QColor ink = theme::color(isChecked() ? ThemeColor::TextPrimary : ThemeColor::TextSecondary);
        const QRect inner = rect().adjusted(horizontal, vertical, -horizontal, -vertical);
        const QRect symbol(inner.left(), inner.center().y() - iconSide / 2, iconSide, iconSide);
        Symbols::icon(m_symbol, ink).paint(&painter, symbol);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(inner.adjusted(iconSide + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr int horizontal = 10;
    static constexpr int vertical = 5;
    static constexpr int iconSide = 16;
    static constexpr int gap = 5;
    QString m_symbol;
};

QToolButton *menuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMenu(new QMenu(button));
    return button;
}

// A field menu's rows: each sets the choice; the current one carries a check mark.
void fillMenu(QToolButton *button, const QString &title, const QList<BoardPageModel::MenuRow> &rows, bool dividerAfterFirst,
              const std::function<void(const std::optional<QString> &)> &choose)
{
    button->setText(title);
    QMenu *menu = button->menu();
    menu->clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const BoardPageModel::MenuRow &row = rows.at(i);
        QAction *action = menu->addAction(kit::buttonText(row.text));
        if (row.checked)
            action->setIcon(Symbols::icon(QStringLiteral("checkmark")));
        const std::optional<QString> field = row.field;
        QObject::connect(action, &QAction::triggered, button, [choose, field] { choose(field); });
        if (i == 0 && dividerAfterFirst)
            menu->addSeparator();
    }
}

} // namespace

RowContent BoardRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    const auto *model = qobject_cast<const BoardPageModel *>(index.model());
    const BoardPageRow *shown = model ? model->rowAt(index) : nullptr;
    if (!shown)
        return row;
    if (shown->kind == BoardPageRow::Kind::Heading) {
        row.pill = shown->title.isEmpty() ? QStringLiteral(" ") : shown->title;
        row.pillColor = shown->color.isValid() ? shown->color : theme::color(ThemeColor::TextSecondary);
        row.title = shown->detail;
        return row;
    }
    row.title = shown->title;
    row.detail = shown->detail;
    return row;
}

QSize BoardRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFont &font = option.widget ? option.widget->font() : option.font;
    if (m_sizedFor != font) {
        // Texts of no width: the heights come from the fonts, the width from the list.
        RowContent line;
        m_oneLine = contentSize(line);
        line.detail = QStringLiteral(" ");
        m_twoLines = contentSize(line);
        m_twoLines.setWidth(m_oneLine.width());
        m_sizedFor = font;
    }
    const auto *model = qobject_cast<const BoardPageModel *>(index.model());
    const BoardPageRow *shown = model ? model->rowAt(index) : nullptr;
    const bool twoLines = shown && shown->kind == BoardPageRow::Kind::Item && !shown->detail.isEmpty();
    return twoLines ? m_twoLines : m_oneLine;
}

std::optional<DetailSelection> boardItemSelection(const BoardItem &item, const QString &org)
{
    const std::optional<boardlayout::ItemReference> opened = boardlayout::reference(item, org);
    if (!opened)
        return std::nullopt;
    if (opened->kind == boardlayout::ItemReference::Kind::PullRequest)
        return DetailSelection(PullRequestReferenceSelection{opened->reference});
    return DetailSelection(IssueReferenceSelection{opened->reference});
}

ProjectBoardView::ProjectBoardView(ProjectStore &store, AvatarCache &avatars, const QString &org, qint64 number,
                                   Navigate navigate, OpenUrl openUrl, QWidget *parent)
    : QWidget(parent)
    , m_org(org)
    , m_navigate(std::move(navigate))
    , m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("ProjectBoardView"));
    m_model = new BoardPageModel(store, org, number, this);
    // Where every layout is drawn by a pane, the page's own list never shows.
    m_model->setKeepsRows(!layoutPanes());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(this);
    outer->addWidget(m_content);

    m_content->insertWidget(LoadingProjectPage,
                            kit::centredColumn(m_content, {new Spinner(24), kit::label(QStringLiteral("Loading project"), TextStyle::Body,
                                                                            ThemeColor::TextSecondary)}));
    m_error = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"));
    auto *warning = new QLabel;
    warning->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), theme::color(ThemeColor::TextSecondary)).pixmap(32, 32));
    m_content->insertWidget(FailedPage,
                            kit::centredColumn(m_content, {warning, kit::label(QStringLiteral("Couldn't load the project"), TextStyle::Headline),
                                                m_error, m_tryAgain}));

    auto *boardPage = new QWidget(m_content);
    auto *column = new QVBoxLayout(boardPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(boardPage);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_title = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, header);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("boardTitle"));
    // The title takes the row's room first, up to its whole width (see changed()); the flexible
    // space gets what is left, and the spinner stays right after the title.
    titleRow->addWidget(m_title, 1);
    m_spinner = new Spinner(16, header);
    titleRow->addWidget(m_spinner);
    titleRow->addStretch(0);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, header);
    m_count->setObjectName(QStringLiteral("boardItemCount"));
    // Digits of one width: the count does not shift the link beside it as it changes.
    QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Body));
    m_count->setFont(digits);
    titleRow->addWidget(m_count);
    m_link = new kit::LinkButton(QStringLiteral("Open on GitHub"), header);
    m_link->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square")));
    titleRow->addWidget(m_link);
    headerColumn->addLayout(titleRow);

    auto *tabScroll = new QScrollArea(header);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setWidgetResizable(true);
    m_tabRow = new QWidget(tabScroll);
    m_tabLayout = new QHBoxLayout(m_tabRow);
    m_tabLayout->setContentsMargins(0, 0, 0, 0);
    m_tabLayout->setSpacing(2);
    m_tabLayout->addStretch(1);
    tabScroll->setWidget(m_tabRow);
    tabScroll->setFixedHeight(34);
    headerColumn->addWidget(tabScroll);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(10);
    auto *funnel = new QLabel(header);
    funnel->setPixmap(Symbols::icon(QStringLiteral("line.3.horizontal.decrease"), theme::color(ThemeColor::TextSecondary)).pixmap(16, 16));
    controls->addWidget(funnel);
    m_filter = new QLineEdit(header);
    m_filter->setPlaceholderText(QStringLiteral("Filter, as on GitHub: -status:Done label:bug"));
    controls->addWidget(m_filter, 1);
    m_reset = new QPushButton(QStringLiteral("Reset"), header);
    controls->addWidget(m_reset);
    // The layout picker's segments sit side by side, joined, as one control.
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    controls->addLayout(segments);
    auto *layoutGroup = new QButtonGroup(header);
    const std::pair<BoardPageModel::Mode, std::pair<const char *, const char *>> modes[] = {
        {BoardPageModel::Mode::Table, {"Table", "tablecells"}},
        {BoardPageModel::Mode::Board, {"Board", "rectangle.split.3x1"}},
        {BoardPageModel::Mode::Insights, {"Insights", "chart.bar.xaxis"}},
    };
    for (const auto &[mode, names] : modes) {
        auto *button = new QToolButton(header);
        button->setText(QString::fromLatin1(names.first));
        button->setIcon(Symbols::icon(QString::fromLatin1(names.second)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        layoutGroup->addButton(button);
        segments->addWidget(button);
        m_layouts.append(button);
        const BoardPageModel::Mode chosen = mode;
        connect(button, &QToolButton::clicked, this, [this, chosen] { m_model->setMode(chosen); });
    }
    m_columnMenu = menuButton(header);
    controls->addWidget(m_columnMenu);
    m_groupMenu = menuButton(header);
    controls->addWidget(m_groupMenu);
    m_sortMenu = menuButton(header);
    controls->addWidget(m_sortMenu);
    headerColumn->addLayout(controls);
    column->addWidget(header);
    column->addWidget(kit::divider(Qt::Horizontal, boardPage));

    m_area = new QStackedWidget(boardPage);
    m_area->insertWidget(LoadingItemsPage,
                         kit::centredColumn(m_area, {new Spinner(24), kit::label(QStringLiteral("Loading items"), TextStyle::Body,
                                                                      ThemeColor::TextSecondary)}));
    m_itemsError = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_itemsTryAgain = new QPushButton(QStringLiteral("Try Again"));
    m_area->insertWidget(ItemsFailedPage,
                         kit::centredColumn(m_area, {kit::label(QStringLiteral("Couldn't load the items"), TextStyle::Headline),
                                          m_itemsError, m_itemsTryAgain}));
    // The time-in-status layout comes from the board tools; a build without them says so.
    m_area->insertWidget(InsightsPage,
                         kit::centredColumn(m_area, {kit::label(QStringLiteral("Insights are not available yet."), TextStyle::Body,
                                                     ThemeColor::TextSecondary)}));
    auto *listPage = new QWidget(m_area);
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_partial = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, listPage)->wrapping();
    m_partial->setContentsMargins(16, 6, 16, 0);
    listColumn->addWidget(m_partial);
    m_list = new RowListView(RowListView::Sizing::Scrolls, listPage);
    m_list->setModel(m_model);
    auto *delegate = new BoardRowDelegate(m_list, avatars);
    delegate->setHorizontalInset(14);
    m_list->setItemDelegate(delegate);
    listColumn->addWidget(m_list, 1);
    m_area->insertWidget(ListPage, listPage);
    column->addWidget(m_area, 1);
    m_content->insertWidget(BoardPage, boardPage);

    connect(m_tryAgain, &QPushButton::clicked, m_model, &BoardPageModel::retry);
    connect(m_itemsTryAgain, &QPushButton::clicked, m_model, &BoardPageModel::retry);
    connect(m_filter, &QLineEdit::textEdited, m_model, &BoardPageModel::setFilter);
    connect(m_filter, &QLineEdit::returnPressed, m_model, &BoardPageModel::submitFilter);
    connect(m_reset, &QPushButton::clicked, m_model, &BoardPageModel::resetFilter);
    connect(m_link, &QPushButton::clicked, this, [this] {
        const QUrl url = m_model->webUrl();
        if (m_openUrl && url.isValid())
            m_openUrl(url);
    });
    connect(m_list, &QListView::clicked, this, &ProjectBoardView::open);
    connect(m_list, &QListView::activated, this, &ProjectBoardView::open);
    connect(m_model, &BoardPageModel::changed, this, &ProjectBoardView::changed);
    changed();
}

ProjectBoardView::Shown ProjectBoardView::shown() const
{
    switch (m_content->currentIndex()) {
    case LoadingProjectPage: return Shown::LoadingProject;
    case FailedPage: return Shown::Failed;
    default: return Shown::Board;
    }
}

ProjectBoardView::Area ProjectBoardView::area() const
{
    switch (m_area->currentIndex()) {
    case LoadingItemsPage: return Area::LoadingItems;
    case ItemsFailedPage: return Area::ItemsFailed;
    case InsightsPage: return Area::Insights;
    case ListPage: return Area::List;
    default: break;
    }
    switch (m_model->mode()) {
    case BoardPageModel::Mode::Insights: return Area::Insights;
    default: return Area::List;
    }
}

QString ProjectBoardView::titleText() const
{
    return m_title->name().value_or(QString());
}

QString ProjectBoardView::countText() const
{
    return m_count->text();
}

QString ProjectBoardView::errorText() const
{
    return shown() == Shown::Failed ? m_error->text() : m_itemsError->text();
}

void ProjectBoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->start();
    // Made again after the page was out of sight.
    if (m_released) {
        m_released = false;
        changed();
    }
}

void ProjectBoardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page kept for going back holds nothing of its layouts while another is in front: a large
    // board's layouts hold the board a second time.
    if (event->spontaneous() || m_panes.isEmpty())
        return;
    for (BoardLayoutPane *pane : std::as_const(m_panes))
        if (pane) {
            m_area->removeWidget(pane);
            pane->deleteLater();
        }
    m_panes.clear();
    m_model->release();
    m_released = true;
}

void ProjectBoardView::open(const QModelIndex &index)
{
    if (const BoardItem *item = m_model->itemAt(index))
        openItem(*item);
}

void ProjectBoardView::openItem(const BoardItem &item)
{
    const std::optional<DetailSelection> selection = boardItemSelection(item, m_org);
    if (!selection) {
        // A draft or redacted item has only its address, if that.
        if (m_openUrl && item.url && item.kind != BoardItem::Kind::Issue && item.kind != BoardItem::Kind::PullRequest)
            m_openUrl(item.url->toUrl());
        return;
    }
    if (m_navigate)
        m_navigate(*selection);
    else if (m_openWindow)
        m_openWindow(*selection);
    else if (m_openUrl && item.url)
        m_openUrl(item.url->toUrl());
}

void ProjectBoardView::setLayoutPanes(BoardLayoutPanes panes)
{
    layoutPanes() = std::move(panes);
}

BoardLayoutPane *ProjectBoardView::currentPane() const
{
    auto *pane = dynamic_cast<BoardLayoutPane *>(m_area->currentWidget());
    return pane;
}

void ProjectBoardView::changed()
{
    switch (m_model->content()) {
    case BoardPageModel::Content::LoadingProject: m_content->setCurrentIndex(LoadingProjectPage); return;
    case BoardPageModel::Content::Failed:
        m_error->setText(m_model->errorText());
        m_content->setCurrentIndex(FailedPage);
        return;
    case BoardPageModel::Content::Board: break;
    }
    m_content->setCurrentIndex(BoardPage);
    const Board *board = m_model->board();
    // The board's own title: cut with "…" where the row has no room, whole on hover, so a long
    // one never widens the page.
    if (m_title->name() != board->title) {
        m_title->setName(board->title);
        const QMargins margins = m_title->contentsMargins();
        m_title->setMaximumWidth(m_title->fontMetrics().horizontalAdvance(kit::outsideName(board->title, kit::wholeName))
                                 + margins.left() + margins.right() + 1);
    }
    m_spinner->setVisible(m_model->isLoading());
    m_count->setText(m_model->countText());
    m_link->setToolTip(m_model->webUrl().toString());
    if (m_filter->text() != m_model->filter())
        m_filter->setText(m_model->filter());
    m_reset->setVisible(m_model->showsReset());
    rebuildTabs();
    const BoardPageModel::Mode mode = m_model->mode();
    const BoardPageModel::Mode byButton[] = {BoardPageModel::Mode::Table, BoardPageModel::Mode::Board,
                                             BoardPageModel::Mode::Insights};
    for (qsizetype i = 0; i < m_layouts.size(); ++i)
        m_layouts.at(i)->setChecked(byButton[i] == mode);
    fillMenus();

    switch (m_model->itemsState()) {
    case BoardPageModel::Items::Loading: m_area->setCurrentIndex(LoadingItemsPage); return;
    case BoardPageModel::Items::Failed:
        m_itemsError->setText(m_model->errorText());
        m_area->setCurrentIndex(ItemsFailedPage);
        return;
    case BoardPageModel::Items::Shown: break;
    }
    const int modeKey = int(mode);
    if (!m_panes.contains(modeKey) && layoutPanes()) {
        BoardLayoutPane *pane = layoutPanes()(mode, m_org, m_windowId, [this](const BoardItem &item) { openItem(item); }, m_area);
        m_panes.insert(modeKey, pane);
        if (pane) {
            pane->setItemMenu([this](QMenu &menu, const BoardItem &item) {
                if (!m_addOpenElsewhere)
                    return;
                if (const std::optional<DetailSelection> selection = boardItemSelection(item, m_org))
                    m_addOpenElsewhere(menu, *selection);
            });
            m_area->addWidget(pane);
        }
    }
    if (BoardLayoutPane *pane = m_panes.value(modeKey)) {
        pane->showPage(*m_model);
        m_area->setCurrentWidget(pane);
        return;
    }
    if (mode == BoardPageModel::Mode::Insights) {
        m_area->setCurrentIndex(InsightsPage);
        return;
    }
    const QString partial = m_model->partialText();
    m_partial->setText(partial);
    m_partial->setVisible(!partial.isEmpty());
    m_area->setCurrentIndex(ListPage);
}

void ProjectBoardView::rebuildTabs()
{
    const Board *board = m_model->board();
    QStringList ids;
    for (const BoardView &view : board->views)
        ids.append(view.id);
    if (ids != m_tabIDs) {
        qDeleteAll(m_tabs);
        m_tabs.clear();
        m_tabIDs = ids;
        for (const BoardView &view : board->views) {
            auto *tab = new ViewTab(view.name, layoutSymbol(view.layout), m_tabRow);
            const QString id = view.id;
            connect(tab, &QToolButton::clicked, this, [this, id] {
                const Board *shown = m_model->board();
                if (!shown)
                    return;
                for (const BoardView &candidate : shown->views) {
                    if (candidate.id == id) {
                        const BoardView chosen = candidate;
                        m_model->select(chosen);
                        return;
                    }
                }
            });
            m_tabLayout->insertWidget(m_tabLayout->count() - 1, tab);
            m_tabs.append(tab);
        }
    }
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const bool current = m_model->viewID() == m_tabIDs.at(i);
        m_tabs.at(i)->setChecked(current);
    }
}

void ProjectBoardView::fillMenus()
{
    const BoardPageModel::Mode mode = m_model->mode();
    m_columnMenu->setVisible(mode == BoardPageModel::Mode::Board);
    m_groupMenu->setVisible(mode != BoardPageModel::Mode::Insights);
    m_sortMenu->setVisible(mode != BoardPageModel::Mode::Insights);
    fillMenu(m_columnMenu, m_model->columnMenuTitle(), m_model->columnMenu(), false,
             [this](const std::optional<QString> &field) { m_model->setColumnBy(field); });
    fillMenu(m_groupMenu, m_model->groupMenuTitle(), m_model->groupMenu(), true,
             [this](const std::optional<QString> &field) { m_model->setGroupBy(field); });
    fillMenu(m_sortMenu, m_model->sortMenuTitle(), m_model->sortMenu(), true,
             [this](const std::optional<QString> &field) { m_model->chooseSort(field); });
}
