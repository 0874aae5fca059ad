#include "ui/page_registry.h"

#include "config/reader_parameter_page.h"
#include "inventory/read_tags_page.h"
#include "iso6b/iso6b_page.h"
#include "ports/ports_page.h"
#include "tag_access/tag_access_page.h"
#include "widgets/page.h"

namespace vq::ui {

namespace {

template <class P> widgets::Page* make(const ShellServices& services, QWidget* parent) {
    return new P(services.page, parent);
}

widgets::Page* makePortsPage(const ShellServices& services, QWidget* parent) {
    return new ports::PortsPage(services.page, services.ports, parent);
}

const PageEntry kPages[] = {
    {"TabSheet_EPCC1G2", "Read Tags", true, make<inventory::ReadTagsPage>},
    {"TabSheet_CMD", "Reader Parameter", true, make<config::ReaderParameterPage>},
    {"TabSheet_6B", "18000-6B Test", false, make<iso6b::Iso6bPage>},
    {"TabSheet1", "TabSheet1", false, makePortsPage},
    {"TabSheet2", "TabSheet2", false, make<tag_access::TagAccessPage>},
};

} // namespace

std::span<const PageEntry> windowPages() {
    return kPages;
}

QString pictureFileName(const PageEntry& page) {
    return QString::fromLatin1(page.caption).toLower().replace(QLatin1Char(' '), QLatin1Char('-')) +
           QStringLiteral(".png");
}

} // namespace vq::ui
