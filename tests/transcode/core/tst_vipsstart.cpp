// The program's start of libvips: nothing of it is loaded at start, and its
// first use, from any thread, finds it started with the program's name.
#include "platform/lazyload/lazyload.h"
#include "tests/support/loadedlibraries.h"
#include "transcode/core/vipsinit.h"

#include <vips/vips.h>

#include <QtTest>

#include <thread>

extern "C" LumaretLazyLibrary lumaret_lazy_vips_library;

class TstVipsStart : public QObject
{
    Q_OBJECT
private slots:
    void startedWithTheProgramNameWhenFirstUsed()
    {
        lumaretInitVipsWhenLoaded("lumaret-vips-start");
        QVERIFY(!isLibraryLoaded("libvips"));
        QVERIFY(!lumaret_lazy_is_loaded(&lumaret_lazy_vips_library));

        // The first use comes from another thread, as a transcode worker's would.
        QString name;
        std::thread user([&name] { name = QString::fromUtf8(vips_get_argv0()); });
        user.join();
        QCOMPARE(name, QStringLiteral("lumaret-vips-start"));
        QVERIFY(isLibraryLoaded("libvips"));
        // Later explicit starts change nothing.
        QVERIFY(lumaretInitVips("other"));
        QCOMPARE(QString::fromUtf8(vips_get_argv0()), QStringLiteral("lumaret-vips-start"));
    }
};

QTEST_GUILESS_MAIN(TstVipsStart)
#include "tst_vipsstart.moc"
