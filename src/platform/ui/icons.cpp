#include "platform/ui/icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Every icon is drawn on a 32 x 32 grid with the same few colours.
const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kPaperEdge(0x5A, 0x6B, 0x7D);
const QColor kBlue(0x2F, 0x6F, 0xB3);
const QColor kGreen(0x3C, 0x9D, 0x5D);
const QColor kRed(0xC9, 0x45, 0x3A);
const QColor kYellow(0xE8, 0xB6, 0x4C);
const QColor kGrey(0x8A, 0x96, 0xA3);
const QColor kSheet(0x2E, 0x8B, 0x57);

QPen Pen(const QColor& c, qreal w = 1.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Page(QPainter& p, QRectF r) {
    QPainterPath path;
    const qreal fold = 6;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kPaperEdge, 1.4));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void TextLines(QPainter& p, QRectF r, int count) {
    p.setPen(Pen(kGrey, 1.4));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + 4 + i * 4;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - (i % 2 ? 6 : 3), y));
    }
}

void Sheet(QPainter& p, QRectF r) {
    p.setPen(Pen(kSheet.darker(130), 1.4));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.fillRect(QRectF(r.left() + 0.7, r.top() + 0.7, r.width() - 1.4, 4.5), kSheet);
    p.setPen(Pen(kSheet.lighter(140), 1.0));
    for (qreal y = r.top() + 9.5; y < r.bottom() - 1; y += 4.5)
        p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
    for (qreal x = r.left() + r.width() / 3; x < r.right() - 2; x += r.width() / 3)
        p.drawLine(QPointF(x, r.top() + 5), QPointF(x, r.bottom() - 1));
}

void Folder(QPainter& p, bool open) {
    p.setPen(Pen(kYellow.darker(150), 1.4));
    p.setBrush(kYellow.darker(112));
    QPainterPath back;
    back.moveTo(3, 9);
    back.lineTo(11, 9);
    back.lineTo(13.5, 11.5);
    back.lineTo(27, 11.5);
    back.lineTo(27, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kYellow);
    QPainterPath front;
    if (open) {
        front.moveTo(3, 26);
        front.lineTo(7.5, 15);
        front.lineTo(30, 15);
        front.lineTo(26.5, 26);
    } else {
        front.moveTo(3, 14);
        front.lineTo(27, 14);
        front.lineTo(27, 26);
        front.lineTo(3, 26);
    }
    front.closeSubpath();
    p.drawPath(front);
}

void Cylinder(QPainter& p, QRectF r, const QColor& c) {
    const qreal cap = r.height() * 0.22;
    p.setPen(Pen(c.darker(150), 1.4));
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    p.drawPath(body);
    p.setBrush(c.lighter(125));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(r.left(), r.top() + r.height() * 0.38 - cap / 2, r.width(), cap), 180 * 16, 180 * 16);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width = 3.0) {
    p.setPen(Pen(c, width));
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    const qreal head = 5.5;
    p.drawLine(from, to - u * (head * 0.6));
    p.setPen(Pen(c, 1.0));
    p.setBrush(c);
    const QPointF tri[3] = {to, to - u * head + n * head * 0.75, to - u * head - n * head * 0.75};
    p.drawPolygon(tri, 3);
}

void Badge(QPainter& p, QPointF centre, const QColor& c, QChar mark, qreal radius = 6.5) {
    p.setPen(Pen(kPaper, 1.2));
    p.setBrush(c);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Pen(kPaper, radius * 0.32));
    const qreal a = radius * 0.46;
    if (mark == '+') {
        p.drawLine(centre + QPointF(-a, 0), centre + QPointF(a, 0));
        p.drawLine(centre + QPointF(0, -a), centre + QPointF(0, a));
    } else if (mark == 'x') {
        const qreal b = a * 0.85;
        p.drawLine(centre + QPointF(-b, -b), centre + QPointF(b, b));
        p.drawLine(centre + QPointF(-b, b), centre + QPointF(b, -b));
    } else if (mark == 'v') {
        p.drawLine(centre + QPointF(-a, 0), centre + QPointF(-a * 0.3, a * 0.8));
        p.drawLine(centre + QPointF(-a * 0.3, a * 0.8), centre + QPointF(a * 1.05, -a * 0.8));
    } else if (mark == '-') {
        p.drawLine(centre + QPointF(-a, 0), centre + QPointF(a, 0));
    }
}

void Magnifier(QPainter& p, QPointF centre, qreal radius, const QColor& rim) {
    p.setPen(Pen(rim, 3.2));
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handle, handle + QPointF(radius * 0.85, radius * 0.85));
    p.setPen(Pen(rim, 2.0));
    p.setBrush(QColor(0xD8, 0xEC, 0xFA, 220));
    p.drawEllipse(centre, radius, radius);
}

void Printer(QPainter& p) {
    p.setPen(Pen(kPaperEdge, 1.4));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(0x6B, 0x7B, 0x8C));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2.5, 2.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 9));
    TextLines(p, QRectF(9, 18.5, 14, 9), 2);
    p.setPen(Pen(kGreen.lighter(120), 2.0));
    p.drawPoint(QPointF(25, 15.5));
}

void Funnel(QPainter& p, const QColor& c) {
    QPainterPath f;
    f.moveTo(4, 5);
    f.lineTo(26, 5);
    f.lineTo(17.5, 15);
    f.lineTo(17.5, 25);
    f.lineTo(12.5, 28);
    f.lineTo(12.5, 15);
    f.closeSubpath();
    p.setPen(Pen(c.darker(150), 1.4));
    p.setBrush(c);
    p.drawPath(f);
}

void Tri(QPainter& p, qreal tipX, bool pointsLeft, const QColor& c) {
    p.setPen(Pen(c.darker(130), 1.0));
    p.setBrush(c);
    const qreal baseX = pointsLeft ? tipX + 10 : tipX - 10;
    const QPointF tri[3] = {QPointF(tipX, 16), QPointF(baseX, 8), QPointF(baseX, 24)};
    p.drawPolygon(tri, 3);
}

void Bar(QPainter& p, qreal x, const QColor& c) {
    p.fillRect(QRectF(x, 8, 3, 16), c);
}

void LetterT(QPainter& p, QRectF r, const QString& text, const QColor& c, int pixelSize, bool bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

void Draw(QPainter& p, IconKind kind) {
    switch (kind) {
        case IconKind::Open:
            Folder(p, true);
            break;
        case IconKind::CloseDatabase:
            Folder(p, false);
            Badge(p, QPointF(24, 23), kRed, 'x');
            break;
        case IconKind::NewDatabase:
            Page(p, QRectF(6, 3, 19, 25));
            TextLines(p, QRectF(6, 8, 19, 14), 3);
            Badge(p, QPointF(24, 23), kGreen, '+');
            break;
        case IconKind::DeleteDatabase: {
            p.setPen(Pen(kInk, 1.4));
            p.setBrush(QColor(0xB8, 0xC2, 0xCC));
            p.drawRect(QRectF(6, 8, 20, 3));
            p.drawRect(QRectF(13, 5, 6, 3));
            QPainterPath can;
            can.moveTo(8, 11);
            can.lineTo(24, 11);
            can.lineTo(22.5, 28);
            can.lineTo(9.5, 28);
            can.closeSubpath();
            p.setBrush(QColor(0xD5, 0xDB, 0xE1));
            p.drawPath(can);
            p.setPen(Pen(kGrey, 1.4));
            for (qreal x : {12.5, 16.0, 19.5}) p.drawLine(QPointF(x, 14), QPointF(x, 25));
            break;
        }
        case IconKind::ImportSheet:
            Sheet(p, QRectF(10, 8, 19, 20));
            Arrow(p, QPointF(2, 6), QPointF(13, 17), kBlue);
            break;
        case IconKind::ImportText:
            Page(p, QRectF(11, 4, 17, 24));
            TextLines(p, QRectF(11, 9, 17, 16), 4);
            Arrow(p, QPointF(2, 6), QPointF(13, 17), kBlue);
            break;
        case IconKind::ImportDbf:
            Cylinder(p, QRectF(11, 6, 17, 22), QColor(0x8E, 0x6C, 0xB8));
            Arrow(p, QPointF(2, 6), QPointF(13, 17), kBlue);
            break;
        case IconKind::Quit: {
            p.setPen(Pen(kInk, 1.4));
            p.setBrush(QColor(0xA0, 0x6A, 0x3C));
            p.drawRect(QRectF(5, 4, 14, 24));
            p.setBrush(kYellow);
            p.drawEllipse(QPointF(16, 16.5), 1.3, 1.3);
            Arrow(p, QPointF(14, 16), QPointF(30, 16), kRed);
            break;
        }
        case IconKind::Restructure:
            Cylinder(p, QRectF(4, 5, 18, 22), kBlue);
            p.setPen(Pen(kInk, 1.2));
            p.setBrush(kYellow);
            {
                QPainterPath pencil;
                pencil.moveTo(18, 27);
                pencil.lineTo(19, 22);
                pencil.lineTo(28, 13);
                pencil.lineTo(32, 17);
                pencil.lineTo(23, 26);
                pencil.closeSubpath();
                p.drawPath(pencil);
            }
            break;
        case IconKind::Retype:
            LetterT(p, QRectF(0, 2, 16, 16), QStringLiteral("T"), kBlue, 15);
            LetterT(p, QRectF(16, 14, 16, 16), QStringLiteral("9"), kGreen, 15);
            Arrow(p, QPointF(8, 20), QPointF(8, 29), kInk, 2.0);
            Arrow(p, QPointF(24, 12), QPointF(24, 3), kInk, 2.0);
            break;
        case IconKind::Save:
            p.setPen(Pen(kInk, 1.4));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(9, 4, 14, 9));
            p.fillRect(QRectF(18, 6, 3, 5), kInk);
            p.setBrush(QColor(0xE4, 0xE9, 0xEE));
            p.drawRect(QRectF(8, 17, 16, 11));
            break;
        case IconKind::Preview:
            Page(p, QRectF(4, 3, 18, 24));
            TextLines(p, QRectF(4, 8, 18, 16), 3);
            Magnifier(p, QPointF(19, 18), 6.5, kInk);
            break;
        case IconKind::Print:
            Printer(p);
            break;
        case IconKind::ExportSheet:
            Sheet(p, QRectF(3, 8, 19, 20));
            Arrow(p, QPointF(16, 17), QPointF(29, 4), kGreen);
            break;
        case IconKind::ExportText:
            Page(p, QRectF(3, 4, 17, 24));
            TextLines(p, QRectF(3, 9, 17, 16), 4);
            Arrow(p, QPointF(16, 17), QPointF(29, 4), kGreen);
            break;
        case IconKind::ColumnWidths:
            p.setPen(Pen(kPaperEdge, 1.4));
            p.setBrush(kPaper);
            p.drawRect(QRectF(3, 5, 26, 22));
            p.fillRect(QRectF(3.7, 5.7, 24.6, 4.5), QColor(0xC3, 0xF4, 0xFD).darker(115));
            p.setPen(Pen(kPaperEdge, 1.2));
            p.drawLine(QPointF(12, 5), QPointF(12, 27));
            p.drawLine(QPointF(21, 5), QPointF(21, 27));
            Arrow(p, QPointF(12, 18), QPointF(4.5, 18), kBlue, 2.0);
            Arrow(p, QPointF(12, 18), QPointF(19.5, 18), kBlue, 2.0);
            break;
        case IconKind::Help:
            p.setPen(Pen(kBlue.darker(130), 1.4));
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
            LetterT(p, QRectF(0, 1, 32, 32), QStringLiteral("?"), kPaper, 19);
            break;
        case IconKind::AppendSheet:
            Sheet(p, QRectF(4, 4, 20, 22));
            Badge(p, QPointF(24, 24), kGreen, '+');
            break;
        case IconKind::PrintChoice:
            Printer(p);
            p.setPen(Pen(kPaper, 1.2));
            p.setBrush(kYellow.darker(110));
            p.drawEllipse(QPointF(25, 25), 6.5, 6.5);
            p.setPen(Pen(kInk, 1.6));
            for (qreal y : {22.5, 25.0, 27.5}) p.drawLine(QPointF(22, y), QPointF(28, y));
            break;
        case IconKind::NavFirst:
            Bar(p, 7, kInk);
            Tri(p, 11, true, kBlue);
            break;
        case IconKind::NavPrior:
            Tri(p, 10, true, kBlue);
            break;
        case IconKind::NavNext:
            Tri(p, 22, false, kBlue);
            break;
        case IconKind::NavLast:
            Tri(p, 21, false, kBlue);
            Bar(p, 22, kInk);
            break;
        case IconKind::NavInsert:
            Badge(p, QPointF(16, 16), kGreen, '+', 12);
            break;
        case IconKind::NavDelete:
            Badge(p, QPointF(16, 16), kRed, '-', 12);
            break;
        case IconKind::NavEdit:
            p.setPen(Pen(kInk, 1.2));
            p.setBrush(kYellow);
            {
                QPainterPath pencil;
                pencil.moveTo(7, 25);
                pencil.lineTo(8.5, 19.5);
                pencil.lineTo(21, 7);
                pencil.lineTo(25, 11);
                pencil.lineTo(12.5, 23.5);
                pencil.closeSubpath();
                p.drawPath(pencil);
            }
            break;
        case IconKind::NavPost:
            Badge(p, QPointF(16, 16), kGreen, 'v', 12);
            break;
        case IconKind::NavCancel:
            Badge(p, QPointF(16, 16), kRed, 'x', 12);
            break;
        case IconKind::NavRefresh: {
            p.setPen(Pen(kBlue, 2.6));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(8, 8, 16, 16), 60 * 16, 280 * 16);
            p.setPen(Pen(kBlue, 1.0));
            p.setBrush(kBlue);
            const QPointF tri[3] = {QPointF(19, 5), QPointF(25, 10), QPointF(17.5, 12)};
            p.drawPolygon(tri, 3);
            break;
        }
        case IconKind::Sort:
            LetterT(p, QRectF(1, 1, 16, 14), QStringLiteral("A"), kInk, 12);
            LetterT(p, QRectF(1, 16, 16, 14), QStringLiteral("Z"), kInk, 12);
            Arrow(p, QPointF(23, 4), QPointF(23, 28), kBlue, 2.6);
            break;
        case IconKind::Seek:
            Magnifier(p, QPointF(13, 13), 8, kInk);
            break;
        case IconKind::SeekNext:
            Magnifier(p, QPointF(12, 12), 7.5, kInk);
            Tri(p, 30, false, kGreen);
            break;
        case IconKind::SeekCancel:
            Magnifier(p, QPointF(12, 12), 7.5, kInk);
            Badge(p, QPointF(24, 24), kRed, 'x');
            break;
        case IconKind::FilterApply:
            Funnel(p, kBlue);
            Badge(p, QPointF(25, 24), kGreen, 'v');
            break;
        case IconKind::FilterRemove:
            Funnel(p, kBlue);
            Badge(p, QPointF(25, 24), kRed, 'x');
            break;
        case IconKind::FilterClear: {
            p.setPen(Pen(kInk, 1.3));
            p.setBrush(QColor(0xF2, 0x9B, 0xAE));
            QPainterPath eraser;
            eraser.moveTo(4, 20);
            eraser.lineTo(16, 8);
            eraser.lineTo(27, 19);
            eraser.lineTo(19, 27);
            eraser.lineTo(11, 27);
            eraser.closeSubpath();
            p.drawPath(eraser);
            p.setBrush(kPaper);
            QPainterPath tip;
            tip.moveTo(4, 20);
            tip.lineTo(10, 14);
            tip.lineTo(21, 25);
            tip.lineTo(19, 27);
            tip.lineTo(11, 27);
            tip.closeSubpath();
            p.drawPath(tip);
            break;
        }
        case IconKind::PicturesOnly:
        case IconKind::OtherPictures: {
            p.setPen(Pen(kInk, 1.4));
            p.setBrush(kPaper);
            if (kind == IconKind::OtherPictures) {
                p.drawRect(QRectF(9, 3, 20, 16));
                p.drawRect(QRectF(6, 6, 20, 16));
            }
            const QRectF frame =
                kind == IconKind::OtherPictures ? QRectF(3, 9, 20, 17) : QRectF(3, 5, 26, 22);
            p.setBrush(QColor(0xCF, 0xE8, 0xF8));
            p.drawRect(frame);
            QPainterPath hills;
            hills.moveTo(frame.left() + 1, frame.bottom() - 1);
            hills.lineTo(frame.left() + frame.width() * 0.38, frame.top() + frame.height() * 0.45);
            hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.7);
            hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.55);
            hills.lineTo(frame.right() - 1, frame.bottom() - 1);
            hills.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawPath(hills);
            p.setBrush(kYellow);
            p.drawEllipse(QPointF(frame.right() - frame.width() * 0.22, frame.top() + frame.height() * 0.28),
                          2.5, 2.5);
            break;
        }
        case IconKind::AllRecords:
            for (int i = 0; i < 3; ++i) {
                p.setPen(Pen(kPaperEdge, 1.3));
                p.setBrush(i == 2 ? kPaper : QColor(0xE6, 0xEB, 0xF0));
                p.drawRect(QRectF(4 + i * 3.5, 4 + i * 4.5, 18, 14));
            }
            TextLines(p, QRectF(11, 13, 18, 12), 2);
            break;
        case IconKind::About:
            p.setPen(Pen(kBlue.darker(130), 1.4));
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
            LetterT(p, QRectF(0, 1, 32, 32), QStringLiteral("i"), kPaper, 19);
            break;
        case IconKind::Abandon: {
            p.setPen(Pen(kRed.darker(140), 1.4));
            p.setBrush(kRed);
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
                octagon << QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a));
            }
            p.drawPolygon(octagon);
            p.setPen(Pen(kPaper, 3.0));
            p.drawLine(QPointF(10, 16), QPointF(22, 16));
            break;
        }
        case IconKind::FlagEnglish: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1F, 0x3B, 0x7A));
            p.drawRoundedRect(QRectF(1, 5, 30, 22), 3, 3);
            p.setPen(QPen(kPaper, 5));
            p.drawLine(QPointF(3, 7), QPointF(29, 25));
            p.drawLine(QPointF(29, 7), QPointF(3, 25));
            p.setPen(QPen(kRed, 2));
            p.drawLine(QPointF(3, 7), QPointF(29, 25));
            p.drawLine(QPointF(29, 7), QPointF(3, 25));
            p.fillRect(QRectF(13, 5, 6, 22), kPaper);
            p.fillRect(QRectF(1, 13, 30, 6), kPaper);
            p.fillRect(QRectF(14.5, 5, 3, 22), kRed);
            p.fillRect(QRectF(1, 14.5, 30, 3), kRed);
            break;
        }
        case IconKind::FlagFrench:
            p.setPen(Qt::NoPen);
            p.setBrush(kPaper);
            p.drawRoundedRect(QRectF(1, 5, 30, 22), 3, 3);
            p.fillRect(QRectF(1, 5, 10, 22), QColor(0x00, 0x35, 0x9C));
            p.fillRect(QRectF(21, 5, 10, 22), QColor(0xE0, 0x32, 0x2E));
            p.setPen(Pen(kInk.lighter(160), 0.8));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1, 5, 30, 22), 3, 3);
            break;
    }
}

QPixmap Render(IconKind kind, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 32.0, size / 32.0);
    Draw(p, kind);
    return pixmap;
}

}  // namespace

QIcon MakeIcon(IconKind kind) {
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48}) icon.addPixmap(Render(kind, size));
    return icon;
}

QPixmap MakeWelcomePicture(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(1, 1, width - 2, height - 2);
    QLinearGradient sky(card.topLeft(), card.bottomLeft());
    sky.setColorAt(0, QColor(0x2F, 0x6F, 0xB3));
    sky.setColorAt(1, QColor(0x1B, 0x3F, 0x6B));
    p.setPen(QPen(QColor(0x14, 0x2E, 0x4E), 1.5));
    p.setBrush(sky);
    p.drawRoundedRect(card, 12, 12);

    // A stack of three discs: the records.
    const qreal w = width * 0.36, h = height * 0.46;
    const QRectF stack(width / 2.0 - w / 2, height * 0.12, w, h);
    for (int i = 2; i >= 0; --i) {
        const QRectF disc(stack.left(), stack.top() + i * h / 3.2, w, h / 2.6);
        Cylinder(p, disc,
                 i == 0 ? QColor(0xC3, 0xF4, 0xFD)
                        : (i == 1 ? QColor(0x9F, 0xD8, 0xEC) : QColor(0xE6, 0x91, 0x52)));
    }
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(std::max(12, height / 8));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(QRectF(0, height * 0.64, width, height * 0.16), Qt::AlignCenter, QStringLiteral("Morvane"));
    QFont version(QStringLiteral("DejaVu Sans"));
    version.setPixelSize(std::max(9, height / 16));
    p.setFont(version);
    p.setPen(QColor(0xE8, 0xB6, 0x4C));
    p.drawText(QRectF(0, height * 0.80, width, height * 0.1), Qt::AlignCenter, QStringLiteral("V3.4 H"));
    return pixmap;
}

}  // namespace morvane
