#pragma once

// Test main for the transcode page tests: a widget application with libvips
// started once, as the program's main does, and FFmpeg's log kept quiet.

#include "transcode/core/vipsinit.h"

#include <QApplication>

extern "C" {
#include <libavutil/log.h>
}
#include <QtTest>

#define LUMARET_TRANSCODE_UI_TEST_MAIN(TestClass)                                                  \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        QApplication app(argc, argv);                                                             \
        lumaretInitVips(argv[0]);                                                                 \
        av_log_set_level(AV_LOG_FATAL);                                                           \
        TestClass test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&test, argc, argv);                                                   \
    }
