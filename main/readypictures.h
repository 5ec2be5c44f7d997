#pragma once

#include <QPixmap>
#include <QStringView>

// A built-in picture as the window paints it, decoded when the program was
// built and painted from where it lies in the program's own file: opening
// the window costs no decoding and no fresh memory for it. Null for a
// picture that is not built in so (those are read from ":/pictures/").
QPixmap readyPicture(QStringView fileName);
