#include "sessions/views/NotSentNote.h"

#include "sessions/SessionStore.h"
#include "ui/Kit.h"

NotSentNote::NotSentNote(QWidget *parent)
    : QLabel(SessionStore::claudeNotRunningSentence, parent)
{
    setObjectName(QStringLiteral("notSent"));
    setWordWrap(true);
    kit::setTextColor(this, ThemeColor::Red);
    hide();
}

bool NotSentNote::record(bool sent)
{
    setVisible(!sent);
    return sent;
}
