// The field notes of every organisation as the preferences keep them, read as the field notes store
// reads them at start-up: what reads is kept, and written again it reads back whole and the same.
#include "FuzzCheck.h"

#include "fieldnotes/FieldNotes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    bool complete = false;
    const QMap<QString, QList<FieldNote>> notes = fieldnotes::readNotes(input, &complete);
    if (!complete)
        return 0;
    const QByteArray written = fieldnotes::encodeNotes(notes);
    bool again = false;
    const QMap<QString, QList<FieldNote>> read = fieldnotes::readNotes(written, &again);
    fuzz::check(again, "the notes written do not read back whole", written);
    fuzz::check(read == notes, "the notes written read back as others", written);
    fuzz::check(fieldnotes::encodeNotes(read) == written, "the notes read back are written differently", written);
    for (const QList<FieldNote> &list : notes)
        for (const FieldNote &note : list)
            if (note.issue)
                fieldnotes::repoShortName(note.issue->repo);
    return 0;
}
