#pragma once

#include "ui/TextLines.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QUrl>

//! A label laid out again at each width it is given, as tall as its lines at that width: it asks
//! for no width of its own (the layout gives it one) and says its height for each. What it shows
//! at the width in force comes from rewrap(), which it calls when its width or font changes.
class RewrappingLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RewrappingLabel)

public:
    explicit RewrappingLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    //! Shows the text as it fits the width in force.
    virtual void rewrap() = 0;
    //! The width to lay the text out at: the contents' once a layout has given the label one.
    int wrapWidth() const;
    //! The label's height at `width` for the text of `lines` (laid out by textlines::wrapped at
    //! that width less the margins).
    int heightOfLines(const QStringList &lines, int width) const;
};

//! Plain text wrapped at the width it is given over at most `maxLines` lines, the last cut at its
//! end with "…" when more follows, so a long text never stops through the middle of a line. The
//! whole text is the tooltip while it is cut.
class ClampedText final : public RewrappingLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClampedText)

public:
    ClampedText(QString text, int maxLines, QWidget *parent = nullptr);

    //! The whole text, as given.
    const QString &fullText() const { return m_text; }
    void setFullText(const QString &text);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int maxLines);
    //! Whether lines keep the blanks they begin with (a command's indentation); trimmed by default.
    void setIndentation(textlines::Indentation indentation);
    //! Whether the text shown now is cut.
    bool isCut() const { return m_cut; }

    int heightForWidth(int width) const override;

protected:
    void rewrap() override;

private:
    QString m_text;
    int m_maxLines;
    textlines::Indentation m_indentation = textlines::Indentation::Trimmed;
    bool m_cut = false;
};

//! A link over at most `maxLines` lines of its text, the last cut at its end with "…" when more
//! follows, in the colour given. Its tooltip is its help text, and while the text is cut the whole
//! text with it, so that hovering shows both. The link is reported through linkActivated().
class ClampedLink final : public RewrappingLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClampedLink)

public:
    ClampedLink(QString text, QUrl url, QString help, QColor color, int maxLines, QWidget *parent = nullptr);

    const QString &fullText() const { return m_text; }
    //! Whether the text shown now is cut.
    bool isCut() const { return m_cut; }
    //! The lines shown now, as plain text.
    const QStringList &shownLines() const { return m_lines; }

    int heightForWidth(int width) const override;

protected:
    void rewrap() override;

private:
    QString m_text;
    QUrl m_url;
    QString m_help;
    QColor m_color;
    int m_maxLines;
    QStringList m_lines;
    bool m_cut = false;
};
