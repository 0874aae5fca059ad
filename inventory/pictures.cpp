#include "inventory/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vq::inventory::pictures {

namespace {

QPixmap transparentPixmap(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Arcs spreading to the right from centre, as radio waves.
void drawWaves(QPainter& p, QPointF centre, int count, qreal firstRadius, qreal spacing) {
    for (int i = 0; i < count; ++i) {
        const qreal r = firstRadius + i * spacing;
        QColor c(0x1E, 0x6F, 0xC8);
        c.setAlpha(230 - i * 45);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
}

void drawChipCard(QPainter& p, const QRectF& card, qreal radius) {
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.setBrush(QColor(0xFA, 0xFA, 0xF4));
    p.drawRoundedRect(card, radius, radius);
    // A folded dipole around the chip.
    const QColor copper(0xC8, 0x7A, 0x2C);
    p.setPen(QPen(copper, qMax<qreal>(1.5, card.height() / 18), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal cx = card.center().x();
    const qreal cy = card.center().y();
    const qreal w = card.width() * 0.40;
    const qreal h = card.height() * 0.28;
    QPainterPath antenna;
    antenna.moveTo(cx - 6, cy);
    antenna.lineTo(cx - w, cy);
    antenna.lineTo(cx - w, cy - h);
    antenna.lineTo(cx - w * 0.35, cy - h);
    antenna.lineTo(cx - w * 0.35, cy - h * 0.45);
    antenna.moveTo(cx + 6, cy);
    antenna.lineTo(cx + w, cy);
    antenna.lineTo(cx + w, cy + h);
    antenna.lineTo(cx + w * 0.35, cy + h);
    antenna.lineTo(cx + w * 0.35, cy + h * 0.45);
    p.drawPath(antenna);
    const qreal chip = qMax<qreal>(5, card.height() / 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x38));
    p.drawRect(QRectF(cx - chip / 2, cy - chip / 2, chip, chip));
}

} // namespace

QPixmap reader(const QSize& size) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    // The reader: a dark case with a lighter antenna face.
    const QRectF body(w * 0.04, h * 0.22, w * 0.36, h * 0.70);
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(0x4A, 0x55, 0x68));
    shade.setColorAt(1, QColor(0x23, 0x2A, 0x36));
    p.setPen(QPen(QColor(0x1A, 0x1F, 0x28), 1));
    p.setBrush(shade);
    p.drawRoundedRect(body, 7, 7);
    const QRectF face = body.adjusted(7, 7, -7, -h * 0.22);
    p.setBrush(QColor(0xD9, 0xDE, 0xE6));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(face, 4, 4);
    p.setPen(QPen(QColor(0x8A, 0x95, 0xA5), 1.2));
    for (int i = 1; i <= 3; ++i) {
        const qreal inset = i * face.height() / 9;
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(face.adjusted(inset, inset, -inset, -inset), 3, 3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xD0, 0x5A));
    p.drawEllipse(QPointF(body.left() + 11, body.bottom() - 9), 3, 3);
    p.setPen(QColor(0xE8, 0xEC, 0xF2));
    QFont label(QStringLiteral("Liberation Sans"));
    label.setPixelSize(qMax(8, int(h / 11)));
    label.setBold(true);
    p.setFont(label);
    p.drawText(QRectF(body.left() + 18, body.bottom() - 17, body.width() - 22, 16),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("UHF"));

    drawWaves(p, QPointF(body.right() + 2, body.center().y() - 4), 4, h * 0.12, h * 0.10);
    drawChipCard(p, QRectF(w * 0.70, h * 0.30, w * 0.27, h * 0.40), 5);
    return pixmap;
}

QPixmap tag(const QSize& size) {
    QPixmap pixmap = transparentPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(3, size.height() * 0.18, size.width() - 8, size.height() * 0.62);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(card.translated(3, 3), 8, 8);
    drawChipCard(p, card, 8);
    return pixmap;
}

} // namespace vq::inventory::pictures
