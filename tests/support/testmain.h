#pragma once

// Test main for the transcode tests: a core application (no windows) with
// libvips started once, as the program's main does.

#include "transcode/core/vipsinit.h"

#include <QCoreApplication>

extern "C" {
#include <libavutil/log.h>
}
#include <QtTest>

#define LUMARET_TRANSCODE_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        QCoreApplication app(argc, argv);                                                         \
        lumaretInitVips(argv[0]);                                                                 \
        av_log_set_level(AV_LOG_FATAL);                                                           \
        TestClass test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&test, argc, argv);                                                   \
    }
