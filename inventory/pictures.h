#pragma once

#include <QPixmap>

// The two decorative pictures of the "Read Tags" page, painted at start-up.
namespace vq::inventory::pictures {

QPixmap reader(const QSize& size); // a desk reader sending to a tag
QPixmap tag(const QSize& size);    // an inlay tag: antenna and chip

} // namespace vq::inventory::pictures
