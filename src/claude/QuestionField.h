#pragma once

#include <QPlainTextEdit>
#include <QString>

//! The Ask page's question field: one line that grows with its text up to six, then scrolls.
//! Return sends it (returnPressed); Shift+Return starts a new line.
class QuestionField final : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 6;

    explicit QuestionField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    //! The lines of text it has room for now: its text's, from one (or its minimum) to six (or its maximum).
    int shownLines() const { return m_lines; }
    //! Grows up to `lines` instead of six (other fields that grow with their text).
    void setMaximumLines(int lines);
    //! Keeps room for `lines` even while its text is shorter (a field that starts several lines high).
    void setMinimumLines(int lines);

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitHeight();
    int laidOutLines(int limit) const;

    int m_lines = 0;
    int m_maximumLines = maximumLines;
    int m_minimumLines = 1;
};
