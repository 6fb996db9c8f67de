// The consumer's own image/image_gris.h: the installed library's headers must never pick this one up.
#pragma once

namespace consumer {
inline constexpr const char kOwnHeader[] = "own image/ folder intact";
}

class ImageGris;  // a second declaration of the library's class is harmless; a definition here would not be
