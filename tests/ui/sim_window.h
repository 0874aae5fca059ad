// The real window on the real driver, for tests that talk to the simulator: message boxes
// recorded instead of shown, the status-line clock at 09:15:02, and every port the window
// listed closed again at the end (the window itself leaves ports open when it goes).
#pragma once

#include "driver/UHFReader_DLL_Head.h"
#include "ports/ports_page.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"
#include "widgets/clock.h"
#include "widgets/message_boxes.h"

#include <QComboBox>
#include <QTime>

#include <functional>
#include <memory>

struct SimWindow {
    SimWindow() {
        previousClock = vq::widgets::setClock([] { return QTime(9, 15, 2); });
        window = std::make_unique<TfrmUHFReaderdemomain>();
    }
    ~SimWindow() {
        QComboBox* list = portControls(*window).ComboBox_AlreadyOpenCOM;
        for (int i = 0; i < list->count(); ++i)
            CloseSpecComPort(vq::ports::PortsPage::PortNumber(list->itemText(i)));
        window.reset();
        vq::widgets::setClock(std::move(previousClock));
    }
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    TfrmUHFReaderdemomain& w() { return *window; }

    vq::widgets::MessageBoxRecorder boxes;
    std::function<QTime()> previousClock;
    std::unique_ptr<TfrmUHFReaderdemomain> window;
};
