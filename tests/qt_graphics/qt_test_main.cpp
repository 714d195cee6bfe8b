// SPDX-License-Identifier: MIT
// Runs the graphics tests inside a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/qt_graphics/offscreen_environment.h"

int main(int argc, char** argv) {
    UseOffscreenQt(CORVANE_TEST_RUNTIME_DIR);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
