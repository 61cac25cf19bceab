#pragma once
// The pictures of the tool buttons, drawn by the program itself, each with a
// normal and a greyed disabled image.

#include <QIcon>
#include <QImage>

namespace vorbelle {

enum class ToolGlyph { Open, Save, ZoomIn, ZoomOut, Grid, Mirror, Flip, Rotate, Undo, Redo };

QIcon ToolIcon(ToolGlyph glyph);

// The program's own icon: four coloured tiles, at 16, 32 and 48 pixels.
QIcon AppIcon();
// The same picture at any size; the installed icons are drawn from it.
QImage AppIconImage(int size);

}  // namespace vorbelle
