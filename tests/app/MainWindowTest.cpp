#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QSettings>

namespace {

TEST(MainWindow, IsTitledDovrinWithTheApplicationIconAndItsSize)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrin"));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_FALSE(drawn.isNull());
    // The logo's tile fills the middle; the corners stay clear.
    EXPECT_EQ(drawn.pixelColor(32, 20).alpha(), 255);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
}

TEST(MainWindow, LogoIsAnImageResource)
{
    QImageReader reader(QStringLiteral(":/images/logo.svg"));
    reader.setScaledSize(QSize(128, 128));
    const QImage logo = reader.read();
    ASSERT_FALSE(logo.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(logo.size(), QSize(128, 128));
}

TEST(MainWindow, DesktopEntryNamesTheInstalledIconAndProgram)
{
    const QString path = qEnvironmentVariable("DOVRIN_SOURCE_DIR") + QStringLiteral("/resources/dev.orvik.dovrin.desktop");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Dovrin"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("dovrin"));
    // The icon is installed under the desktop file's name (see src/app/CMakeLists.txt).
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("dev.orvik.dovrin"));
}

} // namespace
