#pragma once

#include <QList>
#include <QString>

//! A stretch of inline text with one style. Line feeds and runs of spaces are kept as written.
struct InlineRun
{
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool strikethrough = false;
    bool code = false;
    QString link; //!< the address when the run is a link's text; empty otherwise

    bool operator==(const InlineRun &) const = default;
};

namespace markdown {

//! Inline Markdown only: emphasis and strong emphasis ("*", "_"), strikethrough ("~~" or "~"),
//! code spans, backslash escapes, links "[text](address)" and autolinks "<scheme:...>". Block
//! syntax is not interpreted. Adjacent runs of equal style are merged.
QList<InlineRun> parseInline(const QString &text);

//! The runs' texts, concatenated: what a reader sees.
QString plainText(const QList<InlineRun> &runs);

} // namespace markdown
