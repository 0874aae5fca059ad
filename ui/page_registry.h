#pragma once

#include <QString>

#include <span>

class QWidget;

namespace vq::widgets {
class Page;
class PageServices;
} // namespace vq::widgets

namespace vq::ports {
class PortServices;
}

// The window's pages, in the order of their tabs: the one list the page control, the hidden-page
// rule and the pictures of --screenshot are made from. A new page is a class of its own folder
// and one line here.
namespace vq::ui {

// What the shell hands a page's maker: the services of every page, and those of the one page that
// changes the connection, which only its maker passes on.
struct ShellServices {
    widgets::PageServices& page;
    ports::PortServices& ports;
};

struct PageEntry {
    const char* name;    // the page's object name, as the window definition names it
    const char* caption; // its tab's caption; its picture's file name is made from it
    bool shownByDefault; // else its tab shows only with --all-pages
    widgets::Page* (*make)(const ShellServices& services, QWidget* parent);
};

std::span<const PageEntry> windowPages();

// The file of a page's picture: its caption in lower case with blanks as dashes, ".png"
// ("Reader Parameter" gives "reader-parameter.png").
QString pictureFileName(const PageEntry& page);

} // namespace vq::ui
