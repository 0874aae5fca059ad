#pragma once

#include "tests/fake_driver/fake_driver.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"
#include "widgets/clock.h"
#include "widgets/message_boxes.h"

#include <QTime>

#include <memory>

// A fresh main window for one test: the fake driver reset, message boxes recorded instead of
// shown (answered OK unless queued otherwise), the status-line clock at 09:15:02.
struct WindowHarness {
    WindowHarness() {
        vq::fake::reset();
        previousClock = vq::widgets::setClock([] { return QTime(9, 15, 2); });
        window = std::make_unique<TfrmUHFReaderdemomain>();
    }
    ~WindowHarness() {
        window.reset();
        vq::widgets::setClock(std::move(previousClock));
    }
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    TfrmUHFReaderdemomain& w() { return *window; }

    vq::widgets::MessageBoxRecorder boxes;
    std::function<QTime()> previousClock;
    std::unique_ptr<TfrmUHFReaderdemomain> window;
};
