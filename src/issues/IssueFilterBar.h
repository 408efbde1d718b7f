#pragma once

#include "issues/IssueFilters.h"

#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QTimer;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

namespace kit {
class LinkButton;
}

//! A search field: a magnifier, a borderless field showing `prompt` while empty, and a clear button
//! while there is text; on a capsule. Reports each edit of the user, at once unless it follows keys
//! soon (followKeysSoon).
class FilterSearchField final : public QWidget
{
    Q_OBJECT

public:
    //! How long after a key its edit is reported, for a field that follows keys soon: long enough
    //! that a burst of keys (typed fast, or waiting behind a busy turn) is reported once, short
    //! enough that the list seems to follow each letter.
    static constexpr std::chrono::milliseconds keysSettle{40};

    explicit FilterSearchField(const QString &prompt, QWidget *parent = nullptr);

    QString text() const;
    //! Shows `text` without reporting it. While a typed edit waits to be reported, the field keeps
    //! what was typed: the edit comes next and wins.
    void setText(const QString &text);

    //! Reports a typed edit in a turn of its own, keysSettle after the last key of a run: the key's
    //! turn draws the letter alone, and the list that filters on the edit is worked out and drawn
    //! after it, and the clear button shows or hides with it. For lists whose refilter and repaint
    //! take longer than a frame. The clear button still reports at once.
    void followKeysSoon();
    //! Whether a typed edit waits to be reported.
    bool editPending() const;

    QLineEdit *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    //! Set while typed edits follow soon.
    QTimer *m_settle = nullptr;
};

//! A pull-down menu of tickable options with their counts, named by the picked values. Holds no
//! state of its own beyond what it was last given; a tick or "Clear" reports the new picked set.
class FilterMenu final : public QToolButton
{
    Q_OBJECT

public:
    //! Works out a menu's options when they are read.
    using Count = std::function<FilterOptions()>;

    explicit FilterMenu(QWidget *parent = nullptr);

    void setContent(const QString &title, const FilterOptions &options, const QSet<QString> &picked);
    //! The same with options that `count` works out only when they are read: when the menu opens,
    //! and for the button's text while something is picked. A list that filters at every key
    //! counts its menus far less often than it filters.
    void setContent(const QString &title, Count count, const QSet<QString> &picked);

    const QString &title() const { return m_title; }
    //! Counted first if they were given as a count not read yet.
    const FilterOptions &options() const;
    const QSet<QString> &picked() const { return m_picked; }
    //! How often options given as a count were worked out.
    int countings() const { return m_countings; }
    //! The picked values' titles as filterMenuSummary gives them.
    QString summary(int limit) const;
    //! The menu's entries as they would open now (built on demand).
    QList<QAction *> entries();
    //! More options than this (besides the leading ones) tick in a short list that scrolls, with a
    //! search field, rather than in a menu as tall as the screen.
    static constexpr int longListAfter = 20;
    //! The rows that list shows at once.
    static constexpr int longListRows = 15;
    //! That list as it would open now; none for a menu of few options.
    QListWidget *longList();

    //! Wide enough that the centred text stays clear of the menu mark the style draws in the
    //! bottom corner.
    QSize sizeHint() const override;
    //! Where the style draws the menu mark, in the button's coordinates.
    QRect menuMarkRect() const;

Q_SIGNALS:
    void pickedEdited(const QSet<QString> &picked);

private:
    void rebuildMenu();
    void addToggle(const FilterOption &option);
    void addLongList(const QList<FilterOption> &options);
    //! The button's text, help and colour from the title and the picked values.
    void refreshButton();

    QMenu *m_menu = nullptr;
    QString m_title;
    mutable FilterOptions m_options;
    //! Set while the options are still to be counted.
    mutable Count m_count;
    mutable int m_countings = 0;
    QSet<QString> m_picked;
    bool m_menuStale = true;
};

//! The row above an issue list: optional leading content, the search field, the assignee,
//! repository and label menus, "Clear All" while anything narrows the list, and optionally the
//! open/closed/all switch. It edits filters it is given and reports every edit as a whole new
//! value; the list owns the filters and the options (counted once per change, never per paint).
class IssueFilterBar final : public QWidget
{
    Q_OBJECT

public:
    IssueFilterBar(bool showsState, QWidget *leading = nullptr, QWidget *parent = nullptr);

    void setFilters(const IssueFilters &filters);
    //! The options of each menu, by key.
    void setOptions(const std::array<FilterOptions, 3> &options);
    //! A list's filters with the options its last filtering counted, in one refresh.
    void showFilters(const IssueFilters &filters, const IssueFilterResult &result);
    const IssueFilters &filters() const { return m_filters; }

    FilterSearchField *searchField() const { return m_search; }
    FilterMenu *menu(IssueFilters::Key key) const { return m_menus[size_t(key)]; }
    kit::LinkButton *clearAllButton() const { return m_clearAll; }
    //! Null without the state switch.
    QAbstractButton *stateButton(IssueFilters::State state) const;

Q_SIGNALS:
    void filtersEdited(const IssueFilters &filters);

private:
    void edit(const IssueFilters &filters);
    void refresh();

    IssueFilters m_filters;
    std::array<FilterOptions, 3> m_options;
    FilterSearchField *m_search = nullptr;
    std::array<FilterMenu *, 3> m_menus{};
    kit::LinkButton *m_clearAll = nullptr;
    QButtonGroup *m_states = nullptr;
};
