// Draws Tarvel's logo: two overlapping pages, the second one turned, under a
// "T". One drawing, written as the window's logo (src/ui/resources/logo.png, 240
// pixels) and as the desktop's icons (src/ui/resources/icons: tarvel-SIZE.png for
// the icon theme's sizes and the scalable tarvel.svg). Build and run once when the
// logo changes (qt6-svg-dev for the SVG writer):
//   g++ -std=c++20 -fPIC $(pkg-config --cflags Qt6Gui Qt6Svg) tools/make_logo.cpp \
//       $(pkg-config --libs Qt6Gui Qt6Svg) -o /tmp/make_logo
//   QT_QPA_PLATFORM=offscreen /tmp/make_logo src/ui/resources

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

namespace {

// The side the drawing is made for; other sizes scale it.
constexpr int kSide = 240;

void drawLogo(QPainter& p)
{
    const int side = kSide;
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

    // The "T", as outlines: the SVG then shows it without the font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(64);
    QPainterPath letter;
    letter.addText(0, 0, font, QStringLiteral("T"));
    const QRectF box = letter.boundingRect();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(letter.translated(side / 2.0 - box.center().x(), 14 + 35 - box.center().y()));
}

bool writePng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(qreal(size) / kSide, qreal(size) / kSide);
    drawLogo(p);
    p.end();
    return image.save(path);
}

bool writeSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kSide, kSide));
    svg.setViewBox(QRect(0, 0, kSide, kSide));
    svg.setTitle(QStringLiteral("Tarvel"));
    QPainter p(&svg);
    drawLogo(p);
    return p.end();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argc > 1 ? argv[1] : "."));
    if (!out.mkpath(QStringLiteral("icons")))
        return 1;
    bool ok = writePng(out.filePath(QStringLiteral("logo.png")), kSide);
    // The sizes of the hicolor icon theme that menus and software centres ask for.
    for (const int size : {16, 32, 48, 64, 128, 256})
        ok = writePng(out.filePath(QStringLiteral("icons/tarvel-%1.png").arg(size)), size) && ok;
    ok = writeSvg(out.filePath(QStringLiteral("icons/tarvel.svg"))) && ok;
    return ok ? 0 : 1;
}
