// SPDX-License-Identifier: MIT
// A client widget standing in for the window layer's: an invalidated client is painted first,
// then what the paint event asks for is blitted from the backing store, and recorded.
#pragma once

#include <QRect>
#include <QWidget>

class RecordingClient : public QWidget {
  public:
    // Union of the rectangles blitted since the test last cleared it, and the paint count.
    QRect blitted;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
