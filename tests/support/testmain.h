#pragma once

// Test main for the tests on the media stack: the given application class
// (QCoreApplication for the services, QApplication for pages), libvips started
// once as the program's main does, and FFmpeg's log kept quiet.

#include "transcode/core/vipsinit.h"

#include <QApplication>
#include <QCoreApplication>

extern "C" {
#include <libavutil/log.h>
}
#include <QtTest>

#define LUMARET_MEDIA_TEST_MAIN(ApplicationClass, TestClass)                                       \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        ApplicationClass app(argc, argv);                                                         \
        lumaretInitVips(argv[0]);                                                                 \
        av_log_set_level(AV_LOG_FATAL);                                                           \
        TestClass test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&test, argc, argv);                                                   \
    }
