// Following a transcript file: only appended bytes are read, a partial line is held rather than
// read again, and a replaced or shortened file starts the reading afresh.
#include "sessions/TranscriptReader.h"

#include "TranscriptLines.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each test works on one transcript path in a temporary folder and plays the writing program
// itself, adding to, shortening or replacing the file between calls to follow().
class TranscriptFileTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(u"4f1c2d3e-0000-4000-8000-000000000001.jsonl"_qs); }

    // Appends unless told otherwise, as a growing transcript does. With Truncate the same file is
    // emptied and written anew.
    void write(const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Append) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | mode));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList texts(const TranscriptFile &file) const
    {
        QStringList out;
        for (const auto &event : file.summary().events)
            out.push_back(event.text);
        return out;
    }

    QTemporaryDir m_dir;
};

// follow() returns whether anything was taken in, so a file that isn't there gives false and
// leaves the position at 0.
TEST_F(TranscriptFileTest, AMissingFileChangesNothing)
{
    TranscriptFile file(path());
    EXPECT_FALSE(file.follow());
    EXPECT_EQ(file.readTo(), 0);
    EXPECT_EQ(file.summary(), SessionTranscript());
}

TEST_F(TranscriptFileTest, ReadsOnlyWhatWasAppended)
{
    const QByteArray first = lines::prompt("10:00:00", u"Fix it"_qs);
    const QByteArray second = lines::reply("10:00:05", u"Fixed."_qs);
    // The second line is cut after 20 bytes, which is exactly {"type":"assistant", and leaves no
    // line break for the reader to go by.
    write(first + second.first(20));

    TranscriptFile file(path());
    EXPECT_TRUE(file.follow());
    EXPECT_EQ(texts(file), QStringList{u"Fix it"_qs});
    // Two positions differ here: readTo() counts the bytes taken from the file, partial line
    // included, while the reader's offset stops at the end of the last complete line.
    EXPECT_EQ(file.readTo(), first.size() + 20);
    EXPECT_EQ(file.reader().offset(), first.size());
    EXPECT_FALSE(file.follow()); // nothing new

    // The start of the partial line was read once and is held: overwriting it in the file now
    // shows that it is not read again.
    QByteArray changedStart = second.first(20);
    // Nine letters replace nine, so the rest of the line still fits on at the same position.
    changedStart.replace("assistant", "xxxxxxxxx");
    {
        QFile inPlace(path());
        // ReadWrite keeps the content and the file's identity; WriteOnly alone would empty it and
        // set off a fresh read.
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        ASSERT_TRUE(inPlace.seek(first.size()));
        inPlace.write(changedStart);
    }
    write(second.sliced(20));
    EXPECT_TRUE(file.follow());
    // "Fixed." can appear only if the held bytes were used, because the file now has xxxxxxxxx as
    // the line's type.
    EXPECT_EQ(texts(file), (QStringList{u"Fix it"_qs, u"Fixed."_qs}));
    EXPECT_EQ(file.readTo(), first.size() + second.size());
    EXPECT_DOUBLE_EQ(file.summary().workingSeconds, 5);
}

TEST_F(TranscriptFileTest, ReadsABacklogInPortions)
{
    QByteArray all;
    for (int i = 0; i < 20; ++i)
        all += lines::reply("10:00:00", QString::number(i), QByteArray("a" + QByteArray::number(i)).constData());
    write(all);

    TranscriptFile file(path());
    int follows = 0;
    // A line is longer than 100 bytes, so it takes several portions to complete. The limit of 100
    // rounds ends the loop if the position stops moving.
    while (file.readTo() < all.size() && follows < 100) {
        file.follow(100);
        ++follows;
    }
    EXPECT_GE(follows, all.size() / 100);
    EXPECT_EQ(file.summary().events.size(), 20);
    EXPECT_EQ(file.summary().lastReply, u"19"_qs);
}

TEST_F(TranscriptFileTest, AShortenedFileIsReadAfresh)
{
    write(lines::prompt("10:00:00", u"Old prompt"_qs) + lines::reply("10:00:09", u"Old reply."_qs));
    TranscriptFile file(path());
    file.follow();
    ASSERT_EQ(file.summary().events.size(), 2);

    // One prompt is shorter than the prompt and reply read before, so the file now ends ahead of
    // the position reached.
    write(lines::prompt("11:00:00", u"New"_qs), QIODevice::Truncate);
    EXPECT_TRUE(file.follow());
    EXPECT_EQ(texts(file), QStringList{u"New"_qs});
    // The 9 seconds between the old prompt and reply must be gone along with their events.
    EXPECT_EQ(file.summary().workingSeconds, 0);
    EXPECT_FALSE(file.summary().lastReply);
}

TEST_F(TranscriptFileTest, AReplacedFileIsReadAfresh)
{
    write(lines::prompt("10:00:00", u"Old prompt"_qs) + lines::cost("A", 2.0));
    TranscriptFile file(path());
    file.follow();
    ASSERT_DOUBLE_EQ(file.summary().costUSD, 2.0);

    // Another file, longer than what was read, moved in over the old one.
    const QString other = m_dir.filePath(u"next.jsonl"_qs);
    {
        QFile next(other);
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(lines::prompt("12:00:00", u"Another session altogether"_qs) + lines::cost("B", 0.5));
    }
    ASSERT_GT(QFileInfo(other).size(), file.readTo()); // so only the file's identity tells
    // rename() puts the new file in place of the existing one in a single step, whereas
    // QFile::rename refuses when the target exists.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
    EXPECT_TRUE(file.follow());
    EXPECT_EQ(texts(file), QStringList{u"Another session altogether"_qs});
    // Had the old run's figure been kept, the total would be 2.5, since A and B are different
    // runs.
    EXPECT_DOUBLE_EQ(file.summary().costUSD, 0.5);
}

} // namespace
