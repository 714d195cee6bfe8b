// Runs the graphics tests inside a QApplication on the offscreen platform, so that fonts and
// pixels are the same on every machine without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a private runtime folder and warns on every start without one.
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        mkdir(CORVANE_TEST_RUNTIME_DIR, 0700);
        setenv("XDG_RUNTIME_DIR", CORVANE_TEST_RUNTIME_DIR, 1);
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
