// The value that names one issue across the application: compared and hashed by all six fields,
// identified by its node id, coded as exactly six required keys.
#include "issues/IssueReference.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The title is the one part a caller can vary, so two samples with different titles are otherwise
// equal.
IssueReference sample(QString title = QStringLiteral("Crash on start"))
{
    return IssueReference{QStringLiteral("acme"),     QStringLiteral("I_kw1"),
                          42,                         std::move(title),
                          QStringLiteral("acme/web"), QUrl(QStringLiteral("https://github.com/acme/web/issues/42"))};
}

QByteArray storedWith(const QString &key, const QJsonValue &value = QJsonValue::Undefined)
{
    // Edits the encoded sample rather than a handwritten text: an undefined value removes the key,
    // and anything else replaces or adds it.
    QJsonObject object = QJsonDocument::fromJson(json::encode(sample())).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(IssueReferenceTest, RoundTripsWithSixKeysAndKeepsItsHash)
{
    const IssueReference reference = sample();
    const QByteArray stored = json::encode(reference);
    // The literal pins the names of the keys and their order as well as the values.
    EXPECT_EQ(stored, QByteArray(R"({"org":"acme","id":"I_kw1","number":42,"title":"Crash on start",)"
                                 R"("repo":"acme/web","url":"https://github.com/acme/web/issues/42"})"));
    const IssueReference read = json::decode<IssueReference>(stored);
    EXPECT_EQ(read, reference);
    EXPECT_EQ(qHash(read), qHash(reference));
}

TEST(IssueReferenceTest, ATitleChangeMakesAnotherValueOfTheSameIssue)
{
    const IssueReference before = sample();
    const IssueReference after = sample(QStringLiteral("Crash on start after update"));
    EXPECT_NE(before, after);
    EXPECT_NE(qHash(before), qHash(after));
    // identity() ignores the title, so it still matches after a rename. Equality does not, and
    // code that has to recognise the same issue later should compare identities.
    EXPECT_EQ(before.identity(), after.identity());
}

TEST(IssueReferenceTest, EveryKeyIsRequiredAndTyped)
{
    for (const char *key : {"org", "id", "number", "title", "repo", "url"}) {
        SCOPED_TRACE(key);
        // Called without a value, storedWith removes the key, so each round decodes a reference
        // with five of its six keys.
        EXPECT_THROW(json::decode<IssueReference>(storedWith(QString::fromLatin1(key))), json::DecodeError);
    }
    // A number written as a string is refused, not converted.
    EXPECT_THROW(json::decode<IssueReference>(storedWith(QStringLiteral("number"), QStringLiteral("42"))),
                 json::DecodeError);
    // The type is right but the text is not a valid URL, as the bracket of the IPv6 host is not
    // closed.
    EXPECT_THROW(json::decode<IssueReference>(storedWith(QStringLiteral("url"), QStringLiteral("http://[::1"))),
                 json::DecodeError);
    EXPECT_EQ(json::decode<IssueReference>(storedWith(QStringLiteral("extra"), true)), sample())
        << "other keys are ignored";
}

TEST(IssueReferenceTest, DisplayTextIsRepositoryHashNumber)
{
    IssueReference reference = sample();
    // The owner is part of the display text, unlike the link text in the issue sheet, which shows
    // only the repository's name.
    reference.repo = QStringLiteral("owner/web");
    // The second number shows that digits are written without group separators: 12345, not 12,345.
    for (const auto &[number, expected] : {std::pair{qint64(7), "owner/web#7"}, {qint64(12345), "owner/web#12345"}}) {
        reference.number = number;
        EXPECT_EQ(reference.displayText(), QString::fromLatin1(expected));
    }
}

} // namespace
