#include "fieldviews/views/FieldViewPage.h"

#include "boards/BoardModel.h"
#include "github/AuthStore.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/FilterChip.h"
#include "ui/KeptPaintMenu.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <utility>

void FieldViewPage::toolbarMenusChanged()
{
    // A pick changes the view in the key's turn: making every menu again then would count the
    // missing values of each field over the page's issues for menus no one opened.
    m_staleToolbarMenus.fill(true);
    m_fillIn->setVisible(cachedBoard() != nullptr);
    m_sort->setToolTip(fieldviewpage::sortTooltip(*m_view));
    m_fields->setToolTip(fieldviewpage::shownTooltip(*m_view));
}

void FieldViewPage::fillToolbarMenu(ToolbarMenu which)
{
    bool &stale = m_staleToolbarMenus.at(std::size_t(which));
    if (!m_view || !stale)
        return;
    stale = false;
    switch (which) {
    case ToolbarMenu::sort:
        fillSortMenu(m_sort->menu());
        return;
    case ToolbarMenu::fields:
        fillFieldsMenu(m_fields->menu());
        return;
    case ToolbarMenu::fillIn:
        fillFillInMenu(m_fillIn->menu());
        return;
    }
}

QToolButton *FieldViewPage::sortButton()
{
    fillToolbarMenu(ToolbarMenu::sort);
    return m_sort;
}

QToolButton *FieldViewPage::fieldsButton()
{
    fillToolbarMenu(ToolbarMenu::fields);
    return m_fields;
}

QToolButton *FieldViewPage::fillInButton()
{
    fillToolbarMenu(ToolbarMenu::fillIn);
    return m_fillIn;
}

void FieldViewPage::fillSortMenu(QMenu *sort)
{
    sort->clear();
    // The pickers' menus go with the rows they held; later, as one of their rows may be what
    // refills this menu.
    for (QMenu *picker : sort->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        picker->deleteLater();
    const FieldView view = *m_view;
    const QList<FieldKey> keys = fieldviewpage::offeredKeys(view, cachedBoard());
    // Each picker is a menu of its own titled with its label, the current row checked: a board's
    // fields under "Issues by" would otherwise make the menu taller than the screen.
    const auto picker = [this, sort](const QString &title, const QList<std::pair<QString, FieldView>> &rows,
                                     const QList<bool> &checked) {
        QMenu *choices = sort->addMenu(title);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).first.isEmpty()) {
                choices->addSeparator();
                continue;
            }
            QAction *action = choices->addAction(kit::buttonText(kit::outsideName(rows.at(i).first)));
            action->setCheckable(true);
            action->setChecked(checked.at(i));
            const FieldView changed = rows.at(i).second;
            connect(action, &QAction::triggered, this, [this, changed] { saveFromBars(changed); });
        }
    };

    QList<std::pair<QString, FieldView>> rows;
    QList<bool> checked;
    for (FieldSortBy::Case kind : {FieldSortBy::Case::created, FieldSortBy::Case::title, FieldSortBy::Case::number,
                                   FieldSortBy::Case::timeInStatus, FieldSortBy::Case::inProgress}) {
        FieldView changed = view;
        changed.sort.by = FieldSortBy::of(kind);
        rows.append({changed.sort.by.label(), changed});
        checked.append(view.sort.by == changed.sort.by);
    }
    rows.append({QString(), view});
    checked.append(false);
    for (const FieldKey &key : keys) {
        FieldView changed = view;
        changed.sort.by = FieldSortBy::byKey(key);
        rows.append({key.label(), changed});
        checked.append(view.sort.by == changed.sort.by);
    }
    picker(QStringLiteral("Issues by"), rows, checked);
    rows.clear();
    checked.clear();
    for (bool descending : {false, true}) {
        FieldView changed = view;
        changed.sort.descending = descending;
        rows.append({fieldviewpage::directionLabel(view.sort.by, descending), changed});
        checked.append(view.sort.descending == descending);
    }
    picker(QStringLiteral("Direction"), rows, checked);
    sort->addSeparator();
    rows.clear();
    checked.clear();
    for (FieldGroupOrder order : fieldview::allGroupOrders) {
        FieldView changed = view;
        changed.groupOrder = order;
        const QString label = order == FieldGroupOrder::value   ? QStringLiteral("Board order")
                              : order == FieldGroupOrder::count ? QStringLiteral("Count")
                                                                : fieldview::rawText(view.measure);
        rows.append({label, changed});
        checked.append(view.groupOrder == order);
    }
    picker(QStringLiteral("Groups by"), rows, checked);
}

void FieldViewPage::fillFillInMenu(QMenu *fill)
{
    fill->clear();
    const Board *board = cachedBoard();
    if (!board)
        return;
    for (const BoardField &field : fieldviewpage::fillableFields(*board)) {
        const QList<IssueRecord> missing = fieldfillin::missing(m_pageIssues, board->number, field.name);
        if (missing.isEmpty())
            continue;
        const QString name = field.name;
        connect(fill->addAction(kit::buttonText(kit::outsideName(name) + QStringLiteral(" (") + QString::number(missing.size()) + u')')),
                &QAction::triggered, this,
                [this, name, missing] { startFillIn({QUuid::createUuid(), {name}, missing}); });
    }
    fill->addSeparator();
    const QList<IssueRecord> all = m_pageIssues;
    connect(fill->addAction(QStringLiteral("Several Fields")), &QAction::triggered, this,
            [this, all] { startFillIn({QUuid::createUuid(), {}, all}); });
}

void FieldViewPage::fillFieldsMenu(QMenu *fields)
{
    fields->clear();
    const FieldView view = *m_view;
    const QList<FieldKey> keys = fieldviewpage::offeredKeys(view, cachedBoard());
    const auto toggles = [this, &view, fields](const QString &title, const QList<FieldKey> &sectionKeys) {
        if (sectionKeys.isEmpty())
            return;
        fields->addSection(title);
        for (const FieldKey &key : sectionKeys) {
            QAction *action = fields->addAction(kit::buttonText(kit::outsideName(key.label())));
            action->setCheckable(true);
            const bool on = view.shownFields.contains(key);
            action->setChecked(on);
            const FieldView changed = fieldviewpage::withShownField(view, key, !on);
            connect(action, &QAction::triggered, this, [this, changed] { saveFromBars(changed); });
        }
    };
    QList<FieldKey> boardKeys;
    for (const FieldKey &key : keys) {
        if (key.kind == FieldKey::Case::field)
            boardKeys.append(key);
    }
    toggles(QStringLiteral("Board fields"), boardKeys);
    toggles(QStringLiteral("Issue"), fieldviewpage::issueAttributes());
    toggles(QStringLiteral("Worked out"), fieldviewpage::workedOutAttributes());
    if (!view.shownFields.isEmpty()) {
        fields->addSeparator();
        FieldView none = view;
        none.shownFields.clear();
        connect(fields->addAction(QStringLiteral("Show None")), &QAction::triggered, this, [this, none] { saveFromBars(none); });
    }
}

namespace {

// A filter's chip sits on the same capsule as the search field beside it.
class FilterCapsule final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { kit::paintSearchCapsule(this); }
};

} // namespace

void FieldViewPage::rebuildFilterBar()
{
    const FieldView view = *m_view;
    const std::optional<QString> viewer =
        m_in.auth.viewer() ? std::optional<QString>(m_in.auth.viewer()->login) : std::nullopt;
    const fieldviewpage::NameOf nameOf = [this](const QString &login) { return assigneeName(login); };
    const QList<FieldKey> keys = fieldviewpage::quickFilterKeys();
    // The quick chips stay through every change of the view: a pick sets their texts, and their
    // menus, which list every value with its count, are made when they next open.
    if (m_quickChips.isEmpty()) {
        for (qsizetype at = 0; at < keys.size(); ++at) {
            auto *chip = new QToolButton(this);
            chip->setPopupMode(QToolButton::InstantPopup);
            chip->setFont(theme::font(TextStyle::Callout));
            kit::markFilterChip(chip);
            auto *menu = new KeptPaintMenu(chip);
            connect(menu, &QMenu::aboutToShow, this, [this, at] { fillChipMenu(at); });
            chip->setMenu(menu);
            kit::popUpMenuOnPress(chip);
            m_chipRow->insertWidget(int(at), chip);
            m_quickChips.append(chip);
        }
    }
    setChipTexts(view);
    m_staleChipMenus = QList<bool>(keys.size(), true);
    m_chipMenusSoon.start(chipMenusQuiet);

    const QList<FieldFilter> others = fieldviewpage::otherFilters(view);
    if (m_otherChipsDrawn != others) {
        for (QWidget *chip : std::as_const(m_otherChips))
            chip->deleteLater();
        m_otherChips.clear();
        for (const FieldFilter &filter : others) {
            auto *chip = new FilterCapsule(this);
            auto *line = new QHBoxLayout(chip);
            line->setContentsMargins(8, 3, 8, 3);
            line->setSpacing(4);
            const QString names = fieldviewpage::otherFilterNames(filter);
            // The key in the secondary colour, then what it accepts: two labels on one flat button.
            auto *open = new QPushButton(chip);
            open->setFlat(true);
            auto *said = new QHBoxLayout(open);
            said->setContentsMargins(0, 0, 0, 0);
            said->setSpacing(4);
            // A button sizes itself by its own text, which it has none of: its labels size it.
            said->setSizeConstraint(QLayout::SetFixedSize);
            for (const auto &[text, color] : {std::pair{filter.key.label(), ThemeColor::TextSecondary},
                                              std::pair{names, ThemeColor::TextPrimary}}) {
                if (text.isEmpty())
                    continue;
                QLabel *part = kit::label(kit::outsideName(text), TextStyle::Caption, color, open);
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
                said->addWidget(part);
            }
            open->setAccessibleName(filter.key.label() + u' ' + names);
            open->setToolTip(QStringLiteral("Only issues where ") + filter.key.label() + QStringLiteral(" is ") + names
                             + QStringLiteral(". Click to change."));
            connect(open, &QPushButton::clicked, this, [this] { editView(); });
            line->addWidget(open);
            auto *remove = new QToolButton(chip);
            remove->setAutoRaise(true);
            const int mark = QFontMetrics(theme::font(TextStyle::Caption2)).height();
            remove->setIconSize(QSize(mark, mark));
            remove->setIcon(Symbols::icon(u"xmark", theme::color(ThemeColor::TextSecondary)));
            remove->setToolTip(QStringLiteral("Remove this filter"));
            // The view as it is at the click: the chip stays through picks that leave it as it is.
            connect(remove, &QToolButton::clicked, this, [this, id = filter.id] {
                if (m_view)
                    saveFromBars(fieldviewpage::withoutFilter(*m_view, id));
            });
            line->addWidget(remove);
            m_chipRow->addWidget(chip);
            m_otherChips.append(chip);
        }
        m_otherChipsDrawn = others;
    }
    m_clearAll->setVisible(!view.filters.isEmpty());
}

void FieldViewPage::setChipTexts(const FieldView &view)
{
    const std::optional<QString> viewer =
        m_in.auth.viewer() ? std::optional<QString>(m_in.auth.viewer()->login) : std::nullopt;
    const fieldviewpage::NameOf nameOf = [this](const QString &login) { return assigneeName(login); };
    const QList<FieldKey> keys = fieldviewpage::quickFilterKeys();
    for (qsizetype at = 0; at < keys.size() && at < m_quickChips.size(); ++at) {
        QToolButton *chip = m_quickChips.at(at);
        const FieldKey &key = keys.at(at);
        chip->setText(kit::outsideName(fieldviewpage::quickFilterLabel(view, key, nameOf, viewer)));
        chip->setToolTip(fieldviewpage::quickFilterHelp(view, key, nameOf, viewer));
        if (!fieldviewpage::selectedValues(view, key).isEmpty())
            kit::setTextColor(chip, ThemeColor::Accent);
        else
            chip->setPalette(QPalette());
    }
}

void FieldViewPage::fillChipMenu(qsizetype at)
{
    if (!m_view || !m_scope || at >= m_staleChipMenus.size() || !m_staleChipMenus.at(at))
        return;
    m_staleChipMenus[at] = false;
    QMenu *menu = m_quickChips.at(at)->menu();
    const FieldView &view = *m_view;
    const FieldKey key = fieldviewpage::quickFilterKeys().at(at);
    const std::optional<QString> viewer =
        m_in.auth.viewer() ? std::optional<QString>(m_in.auth.viewer()->login) : std::nullopt;
    const fieldviewpage::NameOf nameOf = [this](const QString &login) { return assigneeName(login); };
    const FieldValueNames selected = fieldviewpage::selectedValues(view, key);
    using Kind = ChipEntry::Kind;
    QList<ChipEntry> entries;
    QStringList texts;
    const auto value = [&entries, &texts](const QString &text, const std::optional<QString> &name) {
        entries.append({Kind::value, name});
        texts.append(kit::buttonText(text));
    };
    if (key.kind == FieldKey::Case::assignee && viewer) {
        value(QStringLiteral("Me"), *viewer);
        entries.append({Kind::separator, std::nullopt});
        texts.append(QString());
    }
    for (const auto &[found, count] : m_scope->index->quickFilterValues(view.filters, key))
        value(kit::outsideName(fieldviewpage::filterValueName(found.name, key, nameOf)) + QStringLiteral(" (")
                  + QString::number(count) + u')',
              found.name);
    if (m_chipEntries.size() < m_quickChips.size())
        m_chipEntries.resize(m_quickChips.size());
    // The same entries as before (a pick and its undo change counts and ticks): each action is
    // set in place, and the menu is neither emptied nor made again as it opens. Only "Clear",
    // shown while a value is ticked, comes and goes at the end.
    QList<QAction *> actions = menu->actions();
    const bool cleared = actions.size() == entries.size() + 2;
    if (m_chipEntries.at(at) == entries && (cleared || actions.size() == entries.size())) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).kind != Kind::value)
                continue;
            actions.at(i)->setText(texts.at(i));
            actions.at(i)->setChecked(selected.contains(entries.at(i).name));
        }
        if (cleared && selected.isEmpty()) {
            for (QAction *tail : {actions.at(entries.size()), actions.at(entries.size() + 1)}) {
                menu->removeAction(tail);
                tail->deleteLater();
            }
        }
        if (!cleared && !selected.isEmpty())
            addChipClear(menu, key);
        return;
    }
    menu->clear();
    m_chipEntries[at] = entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ChipEntry &entry = entries.at(i);
        if (entry.kind == Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(texts.at(i));
        action->setCheckable(true);
        action->setChecked(selected.contains(entry.name));
        // Ticks or unticks the value in the view as it is at the pick.
        connect(action, &QAction::triggered, this, [this, key, name = entry.name] {
            if (!m_view)
                return;
            const FieldView &current = m_picked ? *m_picked : *m_view;
            const bool on = fieldviewpage::selectedValues(current, key).contains(name);
            pickFromChips(fieldviewpage::withFilterValue(current, key, name, !on));
        });
    }
    if (!selected.isEmpty())
        addChipClear(menu, key);
}

KeptPaintMenu *FieldViewPage::chipMenu(qsizetype at) const
{
    return static_cast<KeptPaintMenu *>(m_quickChips.at(at)->menu());
}

bool FieldViewPage::chipMenusToPrepare() const
{
    if (m_staleChipMenus.contains(true))
        return true;
    for (qsizetype at = 0; at < m_quickChips.size(); ++at)
        if (chipMenu(at)->needsPaintAhead())
            return true;
    return false;
}

void FieldViewPage::prepareChipMenu()
{
    // A hidden page makes them when shown again; a menu opened meanwhile was made as it opened.
    if (!isVisible())
        return;
    // A menu made is then drawn ahead, a column's run of entries a turn: with 200 people the
    // first paint of the Assignee menu was most of a click's turn on a busy machine.
    for (qsizetype at = 0; at < m_quickChips.size() && at < m_staleChipMenus.size(); ++at) {
        if (!m_staleChipMenus.at(at) && chipMenu(at)->needsPaintAhead()) {
            chipMenu(at)->paintAhead(chipMenuEntriesPerTurn);
            m_chipMenusSoon.start(0);
            return;
        }
    }
    const qsizetype at = m_staleChipMenus.indexOf(true);
    if (at < 0 || at >= m_quickChips.size())
        return;
    fillChipMenu(at);
    // Measuring the 200 entries and making the menu's window were most of the rest of the click's
    // turn. Done here, the click finds both made, and Qt measures again only what a later change
    // touches.
    QMenu *menu = chipMenu(at);
    menu->ensurePolished();
    menu->sizeHint();
    menu->winId();
    m_chipMenusSoon.start(0);
}

void FieldViewPage::addChipClear(QMenu *menu, const FieldKey &key)
{
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Clear")), &QAction::triggered, this, [this, key] {
        if (m_view)
            pickFromChips(fieldviewpage::withoutFilterOn(m_picked ? *m_picked : *m_view, key));
    });
}

void FieldViewPage::pickFromChips(FieldView view)
{
    if (!m_view)
        return;
    // The key's turn shows the pick on its chip (the menu ticks its entry itself); the page is
    // drawn from it in a later turn, which paints in the one after, and it is stored once that has
    // painted,
    // where the team's files stage the change and the window's other readers hear of it. Picks in
    // one turn are drawn and stored once.
    view.layout = m_view->layout;
    m_picked = std::move(view);
    setChipTexts(*m_picked);
    // A pick stored is a pick drawn: the store waits for this one's drawing.
    m_storePickSoon.stop();
    if (!m_drawPickSoon.isActive())
        m_drawPickSoon.start();
}

void FieldViewPage::storePick()
{
    if (std::optional<FieldView> picked = std::exchange(m_picked, std::nullopt))
        save(*picked);
}

QList<QToolButton *> FieldViewPage::quickChips()
{
    // A menu not opened since the view changed is made here, for whoever reads it.
    for (qsizetype at = 0; at < m_quickChips.size(); ++at)
        fillChipMenu(at);
    return m_quickChips;
}

QMenu *FieldViewPage::groupMenu(const QModelIndex &index)
{
    const FieldGroup *group = m_model->groupAt(index);
    const FieldKey *key = m_model->keyAt(index);
    if (!group || !key)
        return nullptr;
    auto *menu = new QMenu(this);
    const QList<IssueRecord> issues = group->issues;
    menu->addAction(fieldviewpage::selectGroupLabel(issues.size()), this, [this, issues] {
        QSet<QString> ids = m_selected;
        for (const IssueRecord &issue : issues)
            ids.insert(issue.id);
        setSelected(std::move(ids));
    });
    if (const std::optional<QString> field = fieldviewpage::fillInField(*group, *key, cachedBoard())) {
        const QString name = *field;
        menu->addAction(kit::buttonText(QStringLiteral("Fill In ") + kit::outsideName(name)), this,
                        [this, name, issues] { startFillIn({QUuid::createUuid(), {name}, issues}); });
    }
    return menu;
}

QMenu *FieldViewPage::setMenu(const QList<IssueRecord> &issues)
{
    auto *menu = new QMenu(this);
    if (!m_view || issues.isEmpty())
        return menu;
    const FieldView view = *m_view;
    if (const Board *board = cachedBoard()) {
        for (const BoardField &field : fieldviewpage::fillableFields(*board)) {
            QMenu *sub = menu->addMenu(kit::outsideName(field.name));
            for (const BoardOption &option : field.options) {
                sub->addAction(kit::buttonText(kit::outsideName(option.name)), this, [this, field, option, issues, view] {
                    propose(fieldviewpage::proposeOption(field, option, issues, view));
                });
            }
            sub->addSeparator();
            sub->addAction(kit::buttonText(QStringLiteral("Clear ") + kit::outsideName(field.name)), this,
                           [this, field, issues, view] { propose(fieldviewpage::proposeClear(field, issues, view)); });
        }
    } else {
        menu->addAction(fieldviewpage::noBoardMenuText(view))->setEnabled(false);
    }
    if (issues.size() == 1) {
        menu->addSeparator();
        const QUrl url = issues.first().url.toUrl();
        menu->addAction(QStringLiteral("Open on GitHub"), this, [url] { desktop::openUrl(url); });
    }
    return menu;
}
