// The small shared views, offscreen: what each shows, in which colour, and what it does.
#include "DigitsOfOneWidth.h"
#include "PictureServer.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/Banner.h"
#include "ui/CountBadge.h"
#include "ui/LabelChip.h"
#include "ui/LabelColor.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 20000);
}

QColor centre(QWidget &widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

struct Person
{
    QString login;
    std::optional<QString> name;
    std::optional<QUrl> avatarUrl;
};

struct Label
{
    QString name;
    QString color;
};

} // namespace

TEST(Avatar, ShowsThePlaceholderUntilThePictureArrives)
{
    PictureServer server(QColor(30, 160, 90));
    server.hold();
    AvatarCache cache;
    Avatar avatar(server.url(QStringLiteral("/u/7")), 32, cache);
    EXPECT_EQ(avatar.sizeHint(), QSize(32, 32));
    avatar.show();
    ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
    QTest::qWait(100); // time for a picture that was not held back to arrive
    EXPECT_FALSE(avatar.isShowingImage());
    EXPECT_NE(centre(avatar).rgb(), server.color().rgb());

    server.release();
    ASSERT_TRUE(waitFor([&] { return avatar.isShowingImage(); }));
    EXPECT_EQ(centre(avatar).rgb(), server.color().rgb());
    // Clipped to a circle: a corner stays clear of the picture.
    const QImage drawn = avatar.grab().toImage();
    EXPECT_NE(drawn.pixelColor(0, 0).rgb(), server.color().rgb());
}

TEST(Avatar, APaintedPictureIsScaledIntoItsCircleOnceAndKept)
{
    QImage big(512, 512, QImage::Format_ARGB32_Premultiplied);
    big.fill(QColor(200, 40, 60));
    const QPixmap first = Avatar::roundPicture(big, QSizeF(18, 18), 2.0);
    EXPECT_EQ(first.size(), QSize(36, 36)) << "drawn at the screen's pixels";
    EXPECT_DOUBLE_EQ(first.devicePixelRatio(), 2.0);
    const QImage drawn = first.toImage();
    EXPECT_EQ(drawn.pixelColor(18, 18).rgb(), big.pixelColor(0, 0).rgb());
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0) << "outside the circle stays clear";
    // Painted again, the same picture at the same size is the one made before.
    EXPECT_EQ(Avatar::roundPicture(big, QSizeF(18, 18), 2.0).cacheKey(), first.cacheKey());
    EXPECT_NE(Avatar::roundPicture(big, QSizeF(24, 24), 2.0).cacheKey(), first.cacheKey());
    QImage other = big.copy();
    other.fill(QColor(20, 40, 200));
    EXPECT_EQ(Avatar::roundPicture(other, QSizeF(18, 18), 2.0).toImage().pixelColor(18, 18).rgb(), other.pixelColor(0, 0).rgb())
        << "another picture is not taken for the first";

    // What a list's delegate paints is that picture, in its place.
    QImage row(40, 30, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        Avatar::paintPicture(painter, QRectF(10, 6, 18, 18), big, 1.0);
    }
    EXPECT_EQ(row.pixelColor(19, 15).rgb(), big.pixelColor(0, 0).rgb());
    EXPECT_EQ(row.pixelColor(10, 6).rgb(), QColor(Qt::white).rgb()) << "the square's corner is outside the circle";
    EXPECT_EQ(row.pixelColor(35, 15).rgb(), QColor(Qt::white).rgb());
}

//! The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
        }
    return most;
}

TEST(Avatar, ThePlaceholderAndTheRingAreKeptPicturesDrawnAsTheyWereDrawnInPlace)
{
    const QRectF square(10, 6, 22, 22);
    const auto row = [] {
        QImage image(44, 34, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    };
    // As a row drew them before: the symbol clipped to an antialiased circle, the ring stroked.
    QImage inPlace = row();
    {
        QPainter painter(&inPlace);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        QPainterPath circle;
        circle.addEllipse(square);
        painter.setClipPath(circle, Qt::IntersectClip);
        painter.drawPixmap(square.topLeft(), Symbols::pixmap(u"person.crop.circle.fill", theme::color(ThemeColor::TextTertiary),
                                                             square.size().toSize(), 1.0));
        painter.restore();
        painter.setPen(QPen(QColor(30, 160, 90), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square);
    }
    QImage kept = row();
    {
        QPainter painter(&kept);
        painter.setRenderHint(QPainter::Antialiasing);
        Avatar::paintPicture(painter, square, QImage(), 1.0);
        Avatar::paintRing(painter, square, QColor(30, 160, 90), 1.5, 1.0);
    }
    EXPECT_NE(inPlace, row()) << "the placeholder and its ring draw something";
    // Only the antialiased edge may round differently.
    EXPECT_LE(largestDifference(kept, inPlace), 3);
    EXPECT_EQ(kept.pixelColor(21, 17), inPlace.pixelColor(21, 17));
    EXPECT_EQ(kept.pixelColor(2, 2).rgb(), QColor(Qt::white).rgb());

    // Painted again, the placeholder is the picture made before.
    const QPixmap first = Avatar::placeholderPicture(QSize(22, 22), 1.0);
    EXPECT_EQ(Avatar::placeholderPicture(QSize(22, 22), 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(Avatar::placeholderPicture(QSize(18, 18), 1.0).cacheKey(), first.cacheKey());
    EXPECT_EQ(Avatar::placeholderPicture(QSize(18, 18), 2.0).size(), QSize(36, 36));

    // A ring of another colour or width right after the one kept is drawn as asked.
    const auto ringed = [&](const QColor &colour, qreal width) {
        QImage image = row();
        QPainter painter(&image);
        Avatar::paintRing(painter, square, colour, width, 1.0);
        return image;
    };
    const QImage green = ringed(QColor(30, 160, 90), 1.5);
    EXPECT_EQ(ringed(QColor(30, 160, 90), 1.5), green);
    EXPECT_NE(ringed(QColor(200, 30, 30), 1.5), green);
    EXPECT_NE(ringed(QColor(30, 160, 90), 3.0), green);
}

TEST(Avatar, ViewsOfOneAddressShareOneLoadAndALaterViewShowsItAtOnce)
{
    PictureServer server;
    AvatarCache cache;
    Avatar first(server.url(QStringLiteral("/u/1")), 20, cache);
    Avatar second(server.url(QStringLiteral("/u/1")), 40, cache);
    first.show();
    second.show();
    ASSERT_TRUE(waitFor([&] { return first.isShowingImage() && second.isShowingImage(); }));
    EXPECT_EQ(server.requests(), 1);

    Avatar later(server.url(QStringLiteral("/u/1")), 24, cache);
    EXPECT_TRUE(later.isShowingImage()); // from memory, before it is even shown
    later.show();
    QTest::qWait(20);
    EXPECT_EQ(server.requests(), 1);
}

TEST(Avatar, NoAddressOrAFailedLoadKeepsThePlaceholder)
{
    PictureServer server;
    AvatarCache cache;
    Avatar none(std::nullopt, 24, cache);
    Avatar missing(server.url(QStringLiteral("/missing")), 24, cache);
    none.show();
    missing.show();
    ASSERT_TRUE(waitFor([&] { return server.requests() == 1 && !cache.isLoading(server.url(QStringLiteral("/missing"))); }));
    QTest::qWait(20);
    EXPECT_FALSE(none.isShowingImage());
    EXPECT_FALSE(missing.isShowingImage());
    // Both draw the same placeholder, and it is not empty.
    const QImage placeholder = none.grab().toImage();
    EXPECT_EQ(placeholder, missing.grab().toImage());
    bool inked = false;
    for (int x = 0; x < placeholder.width() && !inked; ++x)
        inked = placeholder.pixelColor(x, placeholder.height() / 2) != placeholder.pixelColor(0, 0);
    EXPECT_TRUE(inked);
}

TEST(AvatarStack, PaintedFacesDoNotAskAgainForAPictureThatFailed)
{
    PictureServer server;
    AvatarCache cache;
    const QList<AvatarStack::Face> faces{{QStringLiteral("ada"), std::nullopt, server.url(QStringLiteral("/missing/ada"))},
                                         {QStringLiteral("bo"), std::nullopt, server.url(QStringLiteral("/broken/bo"))}};
    QImage canvas(120, 30, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        AvatarStack::paintFaces(&painter, QRectF(0, 0, 120, 30), faces, 24, &cache);
    };
    paint();
    const QImage placeholders = canvas;
    ASSERT_TRUE(waitFor([&] { return server.requests() == 2 && !cache.isLoading(faces[0].avatarUrl.value())
                                     && !cache.isLoading(faces[1].avatarUrl.value()); }));
    // Repaints, as a list scrolling over them makes, send nothing more and keep the placeholders.
    for (int i = 0; i < 5; ++i)
        paint();
    QTest::qWait(50);
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(canvas, placeholders);
}

TEST(AvatarStack, ShowsTheFirstFourPeopleOverlappingByAThird)
{
    QList<Person> people;
    for (int i = 1; i <= 6; ++i)
        people.append(Person{QStringLiteral("user%1").arg(i), std::nullopt, std::nullopt});
    people[0].name = QStringLiteral("Ada Lovelace");
    people[1].name = QString(); // empty name: the login is shown
    AvatarCache cache;
    AvatarStack stack(AvatarStack::facesOf(people), 24, cache);
    stack.resize(stack.sizeHint());
    stack.show();
    const QList<Avatar *> avatars = stack.avatars();
    ASSERT_EQ(avatars.size(), 4);
    EXPECT_EQ(avatars[0]->objectName(), QStringLiteral("user1"));
    EXPECT_EQ(avatars[3]->objectName(), QStringLiteral("user4"));
    EXPECT_EQ(avatars[0]->toolTip(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(avatars[1]->toolTip(), QStringLiteral("user2"));
    EXPECT_EQ(avatars[2]->toolTip(), QStringLiteral("user3"));
    // Four pictures of 24 overlapping by 8: 24 + 3 * 16.
    EXPECT_EQ(stack.sizeHint(), QSize(72, 24));
    EXPECT_EQ(avatars[1]->x() - avatars[0]->x(), 16);
    EXPECT_EQ(stack.findChildren<QLabel *>().size(), 0); // nothing counts the two left out

    AvatarStack empty({}, 24, cache);
    EXPECT_TRUE(empty.avatars().isEmpty());
    EXPECT_EQ(empty.sizeHint().width(), 0);
}

TEST(AvatarStack, PaintedFacesAreKeptPicturesOfThePersonsPictureOrInitialInACircle)
{
    AvatarCache cache;
    QImage red(64, 64, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(220, 30, 30));

    // Drawn once per picture, size and ratio: a repaint takes the kept one.
    const QPixmap picture = AvatarStack::facePicture(red, QStringLiteral("ada"), 18, 1.0);
    EXPECT_EQ(AvatarStack::facePicture(red, QStringLiteral("ada"), 18, 1.0).cacheKey(), picture.cacheKey());
    EXPECT_NE(AvatarStack::facePicture(red, QStringLiteral("ada"), 24, 1.0).cacheKey(), picture.cacheKey());
    EXPECT_NE(AvatarStack::facePicture(red, QStringLiteral("ada"), 18, 2.0).cacheKey(), picture.cacheKey());
    QImage blue = red;
    blue.fill(QColor(30, 30, 220));
    const QPixmap other = AvatarStack::facePicture(blue, QStringLiteral("ada"), 18, 1.0);
    EXPECT_NE(other.cacheKey(), picture.cacheKey()) << "another picture is drawn anew";
    const QPixmap initial = AvatarStack::facePicture(std::nullopt, QStringLiteral("ada"), 18, 1.0);
    EXPECT_NE(initial.cacheKey(), picture.cacheKey());
    EXPECT_NE(AvatarStack::facePicture(std::nullopt, QStringLiteral("bob"), 18, 1.0).cacheKey(), initial.cacheKey());

    // The picture inside a circle, its corners clear; the initial's face grey.
    const QImage face = picture.toImage();
    EXPECT_EQ(face.size(), QSize(20, 20)) << "a point around the face for its ring";
    EXPECT_EQ(face.pixelColor(10, 10), QColor(220, 30, 30));
    EXPECT_EQ(face.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(other.toImage().pixelColor(10, 10), QColor(30, 30, 220));
    const QColor grey = theme::color(ThemeColor::Gray);
    const QColor beside = initial.toImage().pixelColor(5, 10);
    EXPECT_NEAR(beside.red(), grey.red(), 2);
    EXPECT_NEAR(beside.green(), grey.green(), 2);

    // Painted where paintFaces puts it: the last face at the right of the area.
    QImage canvas(100, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    AvatarStack::paintFaces(&painter, QRectF(0, 0, 100, 30), {AvatarStack::Face{QStringLiteral("ada"), std::nullopt, std::nullopt}}, 18,
                            &cache);
    painter.end();
    const QColor painted = canvas.pixelColor(85, 15); // beside the initial
    EXPECT_NEAR(painted.red(), grey.red(), 2);
    EXPECT_EQ(canvas.pixelColor(50, 15), QColor(Qt::white));
}

TEST(CountBadge, ShowsTheCountInItsTintUnlessItIsZero)
{
    const QColor tint(220, 60, 40);
    CountBadge badge(12, QStringLiteral("exclamationmark.triangle"), QStringLiteral("Stale pull requests"), tint);
    badge.show();
    EXPECT_EQ(badge.text(), QStringLiteral("12"));
    EXPECT_EQ(badge.color(), tint);
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Stale pull requests"));
    EXPECT_TRUE(badge.isVisible()); // always shown, zero included

    badge.setCount(0);
    EXPECT_EQ(badge.text(), QStringLiteral("0"));
    QColor faded = theme::color(ThemeColor::TextSecondary);
    EXPECT_NEAR(badge.color().alphaF(), faded.alphaF() * 0.5, 0.01);
    EXPECT_EQ(badge.color().rgb(), faded.rgb());
    EXPECT_TRUE(badge.isVisible());

    badge.setCount(12345);
    EXPECT_EQ(badge.text(), QStringLiteral("12345")); // a whole number, no separators

    // Four badges stand side by side: their counts are figures of one width, at the caption's size.
    const auto *count = badge.findChild<QLabel *>(QStringLiteral("countBadgeCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(count->font()));
    EXPECT_EQ(count->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
}

TEST(LabelChip, TakesItsColourFromTheLabelOrFallsBackToSecondary)
{
    const struct
    {
        Label label;
        QColor expected;
    } cases[] = {
        {{QStringLiteral("bug"), QStringLiteral("d73a4a")}, QColor(215, 58, 74)},
        {{QStringLiteral("bug"), QStringLiteral("D73A4A")}, QColor(215, 58, 74)},
        {{QStringLiteral("odd"), QStringLiteral("#d73a4a")}, theme::color(ThemeColor::TextSecondary)},
        {{QStringLiteral("short"), QStringLiteral("fff")}, theme::color(ThemeColor::TextSecondary)},
    };
    for (const auto &c : cases) {
        LabelChip chip(c.label);
        EXPECT_EQ(chip.pill()->text(), c.label.name);
        EXPECT_EQ(chip.pill()->color(), c.expected) << c.label.color.toStdString();
    }
}

// GitHub's own colours for its default labels and a pale one: the text is black or white as the
// label's colour is light or dark, the same in both appearances, on a capsule of that colour.
TEST(LabelChip, WritesBlackOnLightColoursAndWhiteOnDarkInBothAppearances)
{
    const struct
    {
        const char *color;
        QColor text;
    } cases[] = {
        {"c2e0c6", Qt::black}, // "priority: low", pale green
        {"a2eeef", Qt::black}, {"e4e669", Qt::black}, {"d876e3", Qt::black}, {"ffffff", Qt::black},
        {"d73a4a", Qt::white}, {"0075ca", Qt::white}, {"7057ff", Qt::white}, {"008672", Qt::white},
        {"000000", Qt::white},
        // Just either side of where the text turns: lightness 115/255 and 116/255 (0.451, 0.455).
        {"737373", Qt::white}, {"747474", Qt::black},
    };
    for (const Appearance appearance : {Appearance::Light, Appearance::Dark}) {
        theme::setAppearanceOverride(appearance);
        for (const auto &c : cases) {
            const QColor label = *hexColor(QString::fromLatin1(c.color));
            EXPECT_EQ(labelTextColor(label), c.text) << c.color;
            LabelChip chip(Label{QStringLiteral("priority: low"), QString::fromLatin1(c.color)});
            EXPECT_EQ(chip.pill()->textColor(), c.text) << c.color;
            EXPECT_EQ(chip.pill()->fillColor(), label) << c.color << ": filled with the label's own colour";
            chip.pill()->resize(chip.pill()->sizeHint());
            const QImage drawn = chip.pill()->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 1).rgb(), label.rgb()) << c.color;

            // Rows that paint their chips draw them alike.
            QImage painted(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            {
                QPainter painter(&painted);
                paintLabelCapsule(painter, painted.rect(), QStringLiteral("priority: low"), label);
            }
            EXPECT_EQ(painted.pixelColor(painted.width() / 2, 1).rgb(), label.rgb()) << c.color;
            // Some of the text's pixels are nearer its colour than the fill's.
            const auto distance = [](const QColor &a, const QColor &b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            bool inked = false;
            for (int y = 0; y < painted.height() && !inked; ++y)
                for (int x = 0; x < painted.width() && !inked; ++x) {
                    const QColor pixel = painted.pixelColor(x, y);
                    inked = pixel.alpha() == 255 && distance(pixel, c.text) < distance(pixel, label);
                }
            EXPECT_TRUE(inked) << c.color << ": the text is drawn in its colour";
        }
    }
    theme::setAppearanceOverride(std::nullopt);
}

TEST(Pill, DrawsItsTextOnAFaintCapsuleOfItsColour)
{
    const QColor purple(130, 80, 223);
    Pill pill(QStringLiteral("<b>Merged</b>"), purple);
    EXPECT_EQ(pill.text(), QStringLiteral("<b>Merged</b>")); // shown as written
    EXPECT_EQ(pill.fillColor().rgb(), purple.rgb());
    EXPECT_NEAR(pill.fillColor().alphaF(), 0.15, 0.01);
    const QFontMetricsF metrics(pill.font());
    EXPECT_EQ(pill.sizeHint(), QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(pill.text()))) + 12,
                                     static_cast<int>(std::ceil(metrics.height())) + 4));
    EXPECT_EQ(pill.font().weight(), QFont::DemiBold);
    pill.resize(pill.sizeHint());
    const QImage drawn = pill.grab().toImage();
    // Left edge, middle height: inside the capsule, outside the text.
    const QColor fill = drawn.pixelColor(pill.sizeHint().height() / 2, 1);
    EXPECT_GT(fill.alpha(), 0);
}

TEST(Banner, ShowsItsMessageAndCallsRetry)
{
    int retries = 0;
    const QColor orange(240, 140, 20);
    Banner banner(QStringLiteral("Could not load the workload."), QStringLiteral("exclamationmark.triangle"),
                  orange, [&] { ++retries; });
    banner.resize(400, banner.sizeHint().height());
    banner.show();
    EXPECT_EQ(banner.message(), QStringLiteral("Could not load the workload."));
    EXPECT_EQ(banner.shownText(), banner.message());
    EXPECT_EQ(banner.toolTip(), banner.message());
    ASSERT_NE(banner.retryButton(), nullptr);
    EXPECT_EQ(banner.retryButton()->text(), QStringLiteral("Retry"));
    QTest::mouseClick(banner.retryButton(), Qt::LeftButton);
    QTest::mouseClick(banner.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 2);
}

TEST(Banner, WithoutRetryHasNoButtonAndALongMessageIsCut)
{
    const QString message = QStringLiteral("The organisation could not be refreshed because GitHub answered with an "
                                           "error several times in a row; the numbers shown may be out of date.");
    Banner banner(message, QStringLiteral("exclamationmark.triangle"), QColor(200, 0, 0));
    EXPECT_EQ(banner.retryButton(), nullptr);
    EXPECT_TRUE(banner.findChildren<QPushButton *>().isEmpty());
    banner.resize(200, banner.sizeHint().height());
    banner.show();
    QTest::qWait(1);
    EXPECT_NE(banner.shownText(), message);
    EXPECT_TRUE(banner.shownText().endsWith(QChar(0x2026))) << banner.shownText().toStdString();
    EXPECT_EQ(banner.toolTip(), message); // hovering shows all of it
}

TEST(Banner, ACutMessageComesBackWholeWhenWideEnoughAndIsMeasuredAgainInANewFont)
{
    const QString message = QStringLiteral("Showing 1,000 of 8,153 open issues.");
    Banner banner(message, QStringLiteral("exclamationmark.triangle"), QColor(200, 0, 0));
    const int height = banner.sizeHint().height();
    // The banner's row lays its text out on the next turn of the event loop.
    const auto resize = [&banner, height](int width) {
        banner.resize(width, height);
        QTest::qWait(1);
    };
    banner.show();
    resize(2000);
    EXPECT_EQ(banner.shownText(), message);
    // The narrowest banner whose text fits: the row around the text, and the text.
    QLabel *text = nullptr;
    for (QLabel *label : banner.findChildren<QLabel *>())
        if (label->text() == message)
            text = label;
    ASSERT_NE(text, nullptr);
    const int fitting = 2000 - text->width() + int(std::ceil(QFontMetricsF(text->font()).horizontalAdvance(message)));
    resize(fitting);
    EXPECT_EQ(banner.shownText(), message);
    resize(fitting / 2);
    EXPECT_TRUE(banner.shownText().endsWith(QChar(0x2026))) << banner.shownText().toStdString();
    resize(fitting);
    EXPECT_EQ(banner.shownText(), message);
    // Twice the size no longer fits the width the smaller text was measured to fit.
    QFont larger = banner.font();
    larger.setPixelSize(larger.pixelSize() * 2);
    banner.setFont(larger);
    resize(fitting + 1);
    EXPECT_TRUE(banner.shownText().endsWith(QChar(0x2026))) << banner.shownText().toStdString();
}

// In a narrow column a wrapping banner shows its whole message over as many lines as it needs, and
// the layout it stands in gives it their height.
TEST(Banner, AWrappingBannerShowsItsWholeMessageOverLines)
{
    const QString message = QStringLiteral("The organisation could not be refreshed because GitHub answered with an "
                                           "error several times in a row; the numbers shown may be out of date.");
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *banner = (new Banner(message, QStringLiteral("exclamationmark.triangle"), QColor(200, 0, 0), [] {}))->wrapping();
    layout->addWidget(banner);
    layout->addStretch(1);
    column.resize(260, 400);
    column.show();
    QTest::qWait(1);
    EXPECT_EQ(banner->shownText(), message) << "never cut";
    const int line = QFontMetrics(theme::font(TextStyle::Caption)).lineSpacing();
    EXPECT_GE(banner->height(), 3 * line) << "as tall as its lines";
    EXPECT_LE(banner->width(), 260);
    ASSERT_TRUE(banner->retryButton());
    EXPECT_LE(banner->retryButton()->geometry().right(), banner->width()) << "the retry stays inside";
}

TEST(Banner, MarkupInAMessageNeverBecomesALink)
{
    const QString message = QStringLiteral("<a href=\"file:///etc/passwd\">open</a>");
    Banner banner(message, QStringLiteral("exclamationmark.triangle"), QColor(200, 0, 0));
    banner.resize(600, banner.sizeHint().height());
    banner.show();
    for (QLabel *label : banner.findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat() == Qt::PlainText || !label->pixmap().isNull(), true);
        EXPECT_FALSE(label->openExternalLinks());
    }
    EXPECT_EQ(banner.shownText(), message);
}

TEST(RelativeDate, ShowsWordsAndTheFullDateAndKeepsThemCurrent)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    relative::ScopedNowOverride pinned(now);
    RelativeDate view(now.addSecs(-50));
    view.show();
    EXPECT_EQ(view.text(), QStringLiteral("50 seconds ago"));
    EXPECT_EQ(view.toolTip(), relative::helpText(now.addSecs(-50), QTimeZone::systemTimeZone(), QLocale()));
    EXPECT_TRUE(view.refreshTimer()->isActive());
    EXPECT_EQ(view.refreshTimer()->interval(), 1000);

    // Time passes: the view updates itself, and refreshes less often once minutes are shown.
    pinned.set(now.addSecs(30));
    ASSERT_TRUE(waitFor([&] { return view.text() == QStringLiteral("1 minute ago"); })) << view.text().toStdString();
    EXPECT_EQ(view.refreshTimer()->interval(), 10000);

    view.hide();
    EXPECT_FALSE(view.refreshTimer()->isActive());

    view.setDate(now.addDays(-3));
    EXPECT_EQ(view.text(), QStringLiteral("3 days ago"));
}
