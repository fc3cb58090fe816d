#pragma once

// Makes the window font available: Tahoma where installed, else a face with
// close metrics, so that no caption is clipped at its designed size.
void installFonts();

class QFont;
// The font of every window of the program: Tahoma at 11 pixels.
QFont windowFont();
