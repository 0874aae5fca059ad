#pragma once

#include "widgets/action_list.h"
#include "widgets/toolkit.h"

#include <array>

class QStatusBar;

namespace vq::ui {

using widgets::ActionList;
using widgets::CloseUpComboBox;
using widgets::PageControl;
using widgets::StatusPanel;

// The shell's own controls and its action list, named as the window definition names them, in
// the order the builders make them. The window holds them privately (as a form class of a
// designer tool would be held); tests reach them through TfrmUHFReaderdemomainTestAccess.
struct MainWindowControls {
    // ==== shell: frame, pages, status bar (ui/window_shell.cpp) ==============================
    PageControl* PageControl1 = nullptr;
    QWidget* TabSheet_EPCC1G2 = nullptr; // "Read Tags" (inventory/read_tags_page.h)
    QWidget* TabSheet_CMD = nullptr;     // "Reader Parameter" (config/reader_parameter_page.h)
    QWidget* TabSheet_6B = nullptr;      // "18000-6B Test", tab hidden (iso6b/iso6b_page.h)
    QStatusBar* StatusBar1 = nullptr;
    std::array<StatusPanel*, 3> StatusBar1Panels{}; // 0 log line, 1 port, 2 maker

    // ==== shell: the action list; every page adds its own actions ===========================
    ActionList* ActionList1 = nullptr;
};

} // namespace vq::ui
