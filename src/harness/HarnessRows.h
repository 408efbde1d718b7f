#pragma once

#include "harness/HarnessModels.h"
#include "shell/DetailSelection.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;

//! A flat button whose label is a row of widgets (a symbol, texts, a pill); the whole row takes
//! the click and it is as large as that row.
class HarnessRowButton : public QPushButton
{
    Q_OBJECT
public:
    explicit HarnessRowButton(QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QHBoxLayout *m_row;
};

//! How many of a document's checkboxes are ticked: a small ring filled to done of total, green
//! once every one is ticked, then "done/total" in the caption size.
class TaskCount final : public QWidget
{
    Q_OBJECT
public:
    TaskCount(int done, int total, QWidget *parent = nullptr);

    int done() const { return m_done; }
    int total() const { return m_total; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_done;
    int m_total;
};

//! A link to another document of the harness: its kind's symbol, its title (two lines at most)
//! and its short status as a pill. Opens the document's page through `navigate`; without one
//! the click does nothing.
class HarnessDocumentRowView final : public HarnessRowButton
{
    Q_OBJECT
public:
    HarnessDocumentRowView(const HarnessDocument &document, std::function<void(const DetailSelection &)> navigate,
                       QWidget *parent = nullptr);

    const QString &path() const { return m_path; }

private:
    QString m_path;
};
