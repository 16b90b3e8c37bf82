// Loaded into the real program (LD_PRELOAD) by the Wayland smoke test: once the main window is
// shown, it asks for a maximise and a restore in each of the ways code asks for them, checks each
// answer, and closes the window. Every step is reported on standard error; a failed one ends the
// process with exit code 2. A compositor may refuse a maximise (sway keeps a window of fixed size
// floating at its size): the window must then stay as it is, and the step says "refused".
//
//   QWindow::setWindowStates   what Qt's own title bar does on Wayland (its maximise button)
//   QWindow::showMaximized     code holding the window handle
//   QWidget::setWindowState    code holding the widget, and the form's SetWindowState

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kTimeoutMs = 20000;
constexpr QSize kDesignedSize(517, 409);

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "window-state driver: FAILED: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::_Exit(2);
}

void report(const QString& what)
{
    std::fprintf(stderr, "window-state driver: %s\n", qPrintable(what));
}

QString sizeText(QSize size) { return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()); }

struct Step {
    QString what;
    std::function<void(QWidget*)> ask;
    bool maximised; // the state the window must reach
};

class Driver : public QObject {
public:
    Driver()
    {
        m_steps = {
            {"title bar's maximise (QWindow::setWindowStates)",
             [](QWidget* w) { w->windowHandle()->setWindowStates(w->windowHandle()->windowStates() ^ Qt::WindowMaximized); },
             true},
            {"title bar's restore (QWindow::setWindowStates)",
             [](QWidget* w) { w->windowHandle()->setWindowStates(w->windowHandle()->windowStates() ^ Qt::WindowMaximized); },
             false},
            {"QWindow::showMaximized", [](QWidget* w) { w->windowHandle()->showMaximized(); }, true},
            {"QWindow::showNormal", [](QWidget* w) { w->windowHandle()->showNormal(); }, false},
            {"QWidget::setWindowState(Qt::WindowMaximized)", [](QWidget* w) { w->setWindowState(Qt::WindowMaximized); },
             true},
            {"QWidget::setWindowState(Qt::WindowNoState)", [](QWidget* w) { w->setWindowState(Qt::WindowNoState); },
             false},
        };
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(50);
    }

private:
    QWidget* mainWindow() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QLatin1String("frmMain") && widget->isVisible() && widget->windowHandle()
                && widget->windowHandle()->isExposed())
                return widget;
        }
        return nullptr;
    }

    std::vector<QRect> childGeometries(QWidget* window) const
    {
        std::vector<QRect> geometries;
        for (QObject* child : window->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
                geometries.push_back(widget->geometry());
        }
        return geometries;
    }

    // Maximised and larger than designed; or, for a maximise the compositor refused (it answered
    // with the state normal: the request alone makes it maximised at once), as designed.
    const char* reached(QWidget* window, const Step& step) const
    {
        const bool maximised = window->windowHandle()->windowStates() & Qt::WindowMaximized;
        const bool designed = !maximised && window->size() == kDesignedSize && window->minimumSize() == kDesignedSize
            && window->maximumSize() == kDesignedSize;
        if (step.maximised) {
            if (maximised && window->width() > kDesignedSize.width() && window->height() > kDesignedSize.height())
                return "maximised";
            return designed ? "refused" : nullptr;
        }
        return designed ? "normal" : nullptr;
    }

    void poll()
    {
        QWidget* window = mainWindow();
        if (!window) {
            if (m_clock.elapsed() > kTimeoutMs)
                fail(m_mapped ? "the window went away" : "no window frmMain was shown");
            return;
        }
        if (!m_mapped) {
            m_mapped = true;
            report("mapped, client area " + sizeText(window->size()));
            if (window->size() != kDesignedSize)
                fail("the client area is not " + sizeText(kDesignedSize));
            m_designedChildren = childGeometries(window);
            next(window);
            return;
        }
        const Step& step = m_steps[m_step];
        const char* outcome = reached(window, step);
        if (!outcome) {
            if (m_clock.elapsed() > kTimeoutMs)
                fail(step.what + ": the window is " + sizeText(window->size()) + ", state "
                     + QString::number(window->windowHandle()->windowStates().toInt()));
            return;
        }
        // Settled: no configure still on its way changes it again.
        if (m_clock.elapsed() < m_settleUntilMs)
            return;
        report(step.what + ": " + QLatin1String(outcome) + ", " + sizeText(window->size()));
        if (childGeometries(window) != m_designedChildren)
            fail(step.what + ": the controls moved or changed size");
        ++m_step;
        next(window);
    }

    void next(QWidget* window)
    {
        if (m_step == m_steps.size()) {
            m_timer.stop();
            report("closing the window");
            window->close();
            return;
        }
        m_clock.restart();
        m_settleUntilMs = 300;
        m_steps[m_step].ask(window);
    }

    std::vector<Step> m_steps;
    size_t m_step = 0;
    bool m_mapped = false;
    std::vector<QRect> m_designedChildren;
    QElapsedTimer m_clock;
    qint64 m_settleUntilMs = 0;
    QTimer m_timer;
};

void startDriver()
{
    // A child of the application, so it goes when the application does.
    auto* driver = new Driver;
    driver->setParent(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
