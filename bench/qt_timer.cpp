// The least a Qt program with the monitor's one-second window timer costs: a shown window of
// the monitor's size and a precise timer whose tick does nothing. The side-by-side run measures
// it beside the monitor, so the cost of Qt's own event loop can be told from the monitor's.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(350, 200);
    window.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &window, [] {});
    tick.start(1000);
    return application.exec();
}
