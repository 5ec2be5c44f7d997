#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtMath>

// Where each control of the window sits: left, top, width and height in
// pixels of a 96 dpi screen, in its parent's client area (the window's, or
// the information panel's for « Ok » and the rules).
namespace place {

inline constexpr QSize kClient(810, 512);

inline constexpr QRect ImgLev1(720, 0, 90, 539);
inline constexpr QRect ImgFond(0, -3, 720, 515);
inline constexpr QRect BtnRejouer(271, 344, 192, 50);
inline constexpr QRect BtnQuit(268, 416, 195, 50);
// « CREDIT » takes the size of its text.
inline constexpr QPoint LbCredit(496, 38);
inline constexpr QRect ImgLev0(720, 0, 90, 512);
inline constexpr QRect Img1(120, 104, 42, 72);
inline constexpr QRect Img2(264, 104, 42, 72);
inline constexpr QRect Img3(416, 104, 42, 72);
inline constexpr QRect Img4(568, 104, 42, 72);
inline constexpr QRect LblCred(616, 32, 80, 53);
inline constexpr QRect Pan1(208, 38, 320, 402);
inline constexpr QRect BtnOk(120, 368, 75, 25);   // in Pan1
inline constexpr QRect LbInfo(8, 8, 304, 352);   // in Pan1

// The mute mark: on the felt, clear of the frame, the credit box and the
// information panel.
inline constexpr QRect ImgSonCoupe(26, 22, 34, 28);

// The card layer: the four reels' cards and nothing else.
inline constexpr QRect Reels(85, 175, 550, 150);

// A place at `scale` times its size here. Every edge is rounded on its own,
// so that places that meet at 100 % meet at every size.
constexpr int scaled(int v, qreal scale)
{
    return qRound(v * scale);
}
constexpr QRect scaled(const QRect& r, qreal scale)
{
    const int left = scaled(r.left(), scale), top = scaled(r.top(), scale);
    return {left, top, scaled(r.left() + r.width(), scale) - left,
            scaled(r.top() + r.height(), scale) - top};
}
constexpr QPoint scaled(const QPoint& p, qreal scale)
{
    return {scaled(p.x(), scale), scaled(p.y(), scale)};
}
constexpr QSize scaled(const QSize& s, qreal scale)
{
    return {scaled(s.width(), scale), scaled(s.height(), scale)};
}

} // namespace place
