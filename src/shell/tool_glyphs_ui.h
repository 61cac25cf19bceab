#pragma once
// The pictures of the tool buttons, drawn by the program itself, each with a
// normal and a greyed disabled image.

#include <QIcon>

namespace vorbelle {

enum class ToolGlyph { Open, Save, ZoomIn, ZoomOut, Grid, Mirror, Flip, Rotate, Undo };

QIcon ToolIcon(ToolGlyph glyph);

// The program's own icon: four coloured tiles.
QIcon AppIcon();

}  // namespace vorbelle
