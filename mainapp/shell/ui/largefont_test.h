// A window test that must see a desktop at 144 dpi (QT_FONT_DPI=144). Fonts take their dpi when the program
// starts, so without it set the test runs again in a program of its own with it set.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace shell {

// True when the current test ran so, at 144 dpi in a program of its own, and its outcome is counted: the
// caller then returns. False when the font is already set, and the caller goes on with its checks.
inline bool ranAtALargeFont() {
    if (!qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        return false;
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_FONT_DPI", "144");
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    EXPECT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    return true;
}

} // namespace shell
