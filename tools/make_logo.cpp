// Draws Tarvel's logo (src/ui/resources/logo.png): two overlapping pages, the
// second one turned, under a "T". Build and run once when the logo changes:
//   g++ -std=c++20 -fPIC $(pkg-config --cflags Qt6Gui) tools/make_logo.cpp \
//       $(pkg-config --libs Qt6Gui) -o /tmp/make_logo
//   QT_QPA_PLATFORM=offscreen /tmp/make_logo src/ui/resources/logo.png

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int side = 240;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The background: a rounded square in a blue to teal gradient.
    QLinearGradient back(0, 0, side, side);
    back.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    back.setColorAt(1, QColor(0x1b, 0x9a, 0x9a));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, side - 16, side - 16), 36, 36);

    // Two pages: the compiled help behind, the Qt help in front, turned a little.
    const auto page = [&](QPointF centre, qreal angle, QColor fill) {
        p.save();
        p.translate(centre);
        p.rotate(angle);
        QPainterPath path;
        path.moveTo(-42, -56);
        path.lineTo(22, -56);
        path.lineTo(42, -36);
        path.lineTo(42, 56);
        path.lineTo(-42, 56);
        path.closeSubpath();
        p.setBrush(fill);
        p.setPen(QPen(QColor(0, 0, 0, 60), 2));
        p.drawPath(path);
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c, 120), 5, Qt::SolidLine, Qt::RoundCap));
        for (int y = -20; y <= 40; y += 15)
            p.drawLine(QPointF(-28, y), QPointF(28, y));
        p.restore();
    };
    page(QPointF(96, 128), -10, QColor(0xe8, 0xee, 0xf4));
    page(QPointF(146, 136), 8, QColor(0xff, 0xff, 0xff));

    // The arrow from one to the other.
    p.setPen(QPen(QColor(0xf5, 0xa6, 0x23), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(70, 200);
    arc.quadTo(120, 228, 176, 202);
    p.drawPath(arc);
    p.drawLine(QPointF(176, 202), QPointF(158, 196));
    p.drawLine(QPointF(176, 202), QPointF(168, 185));

    // The "T".
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 14, side, 70), Qt::AlignCenter, QStringLiteral("T"));
    p.end();
    return image.save(QString::fromLocal8Bit(argc > 1 ? argv[1] : "logo.png")) ? 0 : 1;
}
