// A shared library linked through its lazily opened stand-in: not loaded
// until its first call, the open hook run once before any function, every
// kind of argument passed through unchanged, and first calls from several
// threads at once.
#include "lazyfixture.h"
#include "platform/lazyload/lazyload.h"
#include "tests/support/loadedlibraries.h"

#include <QtTest>

#include <dlfcn.h>

#include <atomic>
#include <thread>
#include <vector>

extern "C" LumaretLazyLibrary lumaret_lazy_lazyfixture_library;

namespace {
std::atomic<int> g_hookRuns{0};
std::atomic<int> g_hookSawStart{-1};
} // namespace

class TstLazyload : public QObject
{
    Q_OBJECT
private slots:
    void firstCallOpensTheLibraryOnce()
    {
        lumaret_lazy_lazyfixture_library.opened = [](void *handle) {
            using Start = int (*)(int);
            auto start = reinterpret_cast<Start>(dlsym(handle, "lazyfix_start"));
            g_hookSawStart = start ? start(7) : -1;
            ++g_hookRuns;
        };
        QVERIFY(!isLibraryLoaded("liblumaret_lazyfixture"));
        QVERIFY(!lumaret_lazy_is_loaded(&lumaret_lazy_lazyfixture_library));

        // Many threads make their first calls together.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        std::vector<long> results(8, 0);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                results[size_t(t)] = lazyfix_ints(t, 1, 2, 3, 4, 5, 6, 7);
            });
        go = true;
        for (std::thread &thread : threads)
            thread.join();
        for (int t = 0; t < 8; ++t)
            QCOMPARE(results[size_t(t)], long(t + 76543210));

        QVERIFY(isLibraryLoaded("liblumaret_lazyfixture"));
        QVERIFY(lumaret_lazy_is_loaded(&lumaret_lazy_lazyfixture_library));
        QCOMPARE(g_hookRuns.load(), 1);
        QCOMPARE(g_hookSawStart.load(), 7);
        // The hook's start call went straight to the library, before any
        // other function was handed out.
        QCOMPARE(lazyfix_started(), 1);
    }

    void argumentsPassUnchanged()
    {
        // Each function's first call goes through the resolver, the second
        // straight to the library: both must give the same.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(lazyfix_ints(1, 2, 3, 4, 5, 6, 7, 8), 87654321L);
            QCOMPARE(lazyfix_mixed(0.5, 1, 1.5, 2, 2.5f, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5),
                     0.5 + 2 + 4.5 + 8 + 12.5 + 21 + 31.5 + 44 + 58.5 + 75 + 93.5);
            char text[64];
            QCOMPARE(lazyfix_format(text, sizeof text, "%d %.2f %s %.1f", 42, 3.25, "x", -1.5), 14);
            QCOMPARE(QByteArray(text), QByteArray("42 3.25 x -1.5"));
            const LazyFixtureRecord record = lazyfix_record(11);
            QCOMPARE(record.first, 11L);
            QCOMPARE(record.second, 22L);
            QCOMPARE(record.third, 33L);
        }
        QCOMPARE(g_hookRuns.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TstLazyload)
#include "tst_lazyload.moc"
