#include "macro/ui/lumacroshareloader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtDebug>

// Qt's process-wide GL context that every other context shares with
// (exported by QtGui, declared only in its private headers).
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// The web engine draws through GL contexts shared with the widgets' own.
// Programs usually have Qt make the shared context when the application
// object is built; here it is made only before the engine is first loaded,
// which is before any widget asks for a GL context.
void ensureGlobalShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qWarning() << "no shared GL context for the web engine";
    qt_gl_set_global_share_context(context);
    qAddPostRoutine([] {
        QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        qt_gl_set_global_share_context(nullptr);
        delete shared;
    });
}

LuMacroShareViewFactory loadFactory()
{
    static LuMacroShareViewFactory factory = [] {
        const QString name = QStringLiteral(LUMARET_MACRO_WEBSHARE_MODULE_NAME);
        // Beside the program, else where the build put it.
        const QStringList candidates = {QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
                                        QStringLiteral(LUMARET_MACRO_WEBSHARE_MODULE_PATH)};
        for (const QString &path : candidates) {
            if (!QFileInfo::exists(path))
                continue;
            ensureGlobalShareContext();
            QLibrary module(path);
            if (auto f = reinterpret_cast<LuMacroShareViewFactory>(module.resolve(LUMARET_MACRO_SHARE_VIEW_FACTORY)))
                return f;
            qWarning().noquote() << "cannot load the sharing view:" << module.errorString();
        }
        return LuMacroShareViewFactory(nullptr);
    }();
    return factory;
}

} // namespace

QWidget *createMacroShareView(QWidget *parent, const LuMacroShareHooks &hooks)
{
    const LuMacroShareViewFactory factory = loadFactory();
    return factory ? factory(parent, &hooks) : nullptr;
}
