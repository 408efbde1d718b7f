#pragma once

#include "ui/SearchableChoices.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QListView;
class QTimer;
class QToolButton;

//! What the owner is told when a choice is picked: its value, none for the no-value choice.
using SearchablePick = std::function<void(const std::optional<QString> &)>;

//! The popup of a searchable picker: a search field over the list of choices, grouped under their
//! sections while nothing is typed. Arrow keys move the highlight, Return or a click picks. The
//! list never changes the selection itself: it hands the picked value to `onPick`.
class SearchableList final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kMinHeight = 120;
    static constexpr int kMaxHeight = 380;

    SearchableList(QList<SearchableChoice> choices, std::optional<QString> selection, QString prompt,
                   bool isLoading, SearchablePick onPick, QWidget *parent = nullptr);

    void setChoices(QList<SearchableChoice> choices);
    void setSelection(std::optional<QString> selection);
    void setLoading(bool loading);

    //! Highlights the selection (or the first choice) and puts the keyboard in the search field.
    void open();

    QLineEdit *searchField() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    QListView *listView() const { return m_list; }
    SearchableListModel *model() const { return m_model; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(const SearchableChoice &choice);
    void scrollToHighlight();
    void updateHeight();

    SearchableListModel *m_model;
    SearchablePick m_onPick;
    QLineEdit *m_field;
    QToolButton *m_clear;
    QListView *m_list;
    QTimer *m_spinner;
    QPoint m_lastPointer{-1, -1};
};

//! A compact borderless button naming the current choice; clicking it opens a SearchableList below
//! it. A pick closes the list first and then calls `onPick`; the owner alone updates the
//! selection (setSelection). Closing the list any other way calls nothing.
class SearchablePicker final : public QAbstractButton
{
    Q_OBJECT
public:
    SearchablePicker(QList<SearchableChoice> choices, std::optional<QString> selection, QString prompt,
                     bool isLoading, SearchablePick onPick, QWidget *parent = nullptr);

    void setChoices(QList<SearchableChoice> choices);
    void setSelection(std::optional<QString> selection);
    void setLoading(bool loading);

    const QList<SearchableChoice> &choices() const { return m_choices; }
    const std::optional<QString> &selection() const { return m_selection; }
    //! The button's text before it is cut to fit.
    QString label() const;
    //! The button's text as drawn at its width now: cut in the middle only when it does not fit.
    QString shownLabel() const;

    //! Opens the list (as a click does).
    void present();
    bool isPresented() const { return m_popup && m_popup->isVisible(); }
    //! The open list, or null.
    SearchableList *list() const { return isPresented() ? m_popup.data() : nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    //! A label cut to the button's width shows whole under the pointer.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    QList<SearchableChoice> m_choices;
    std::optional<QString> m_selection;
    QString m_prompt;
    bool m_loading;
    SearchablePick m_onPick;
    QPointer<SearchableList> m_popup;
};
