#pragma once

#include "foundation/Async.h"
#include "sessions/SessionLaunch.h"
#include "sessions/SessionTranscript.h"
#include "sessions/TranscriptReader.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>

//! What the session store keeps of running sessions: their terminals, the polling loop and what
//! it has read. Working state of the store's own operations (SessionStoreTerminals.cpp,
//! SessionStoreStates.cpp, SessionStorePolling.cpp, SessionStoreRecording.cpp); views read it only
//! through the store.
struct SessionRunning
{
    sessions::TerminalFactory terminalFactory;
    QHash<QUuid, std::shared_ptr<sessions::SessionTerminalHandle>> terminals;
    //! Each launched session's secret of its current launch: only a terminal message that carries
    //! it comes from the session's own hooks or start script. Never stored or logged.
    QHash<QUuid, QString> messageSecrets;
    //! Why the last launch of a session could not start its terminal, until the next launch.
    QHash<QUuid, QString> launchProblems;
    //! The briefs the disk refused, as they were to be written, until a launch writes them.
    QHash<QUuid, QString> unwrittenBriefs;

    bool polling = false;
    // Cancelled when the store goes, so the polling loop's sleep ends then rather than a tick later.
    CancellationToken stopping;
    qint64 pollTick = 0;
    QSet<QUuid> readingRemote;
    QSet<QUuid> readingTranscript;
    //! Local sessions: their transcript file, followed from where the last read stopped.
    QHash<QUuid, TranscriptFile> transcriptFiles;
    //! Server sessions: the reader their polls feed.
    QHash<QUuid, TranscriptReader> readers;
    QHash<QUuid, QString> lastChanged;

    // Observed by the views, each change signalled by the store.
    QHash<QUuid, SessionTranscript> transcripts;
    QHash<QUuid, int> changeCounts;
    QHash<QUuid, QString> recordErrors;
};
