#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace clipboard {

void copyText(const QString &text)
{
    QClipboard *board = QGuiApplication::clipboard();
    // Clear first so that no richer format from an earlier copy outlives the new text.
    board->clear(QClipboard::Clipboard);
    board->setText(text, QClipboard::Clipboard);
}

} // namespace clipboard
