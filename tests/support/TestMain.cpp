// Shared entry point of every test executable: a real QApplication (offscreen unless the
// environment says otherwise) so widget, network and timer code runs as it does in the app.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KestrevaleTests"));
    QApplication::setApplicationName(QStringLiteral("KestrevaleTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
