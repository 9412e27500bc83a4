// Class names of the toolkit's own windows, registered at start-up. The system's classes
// (WC_FRAME "#1" ...) are named in the platform's pm.h, the colour wheel in controls.h.
#pragma once

inline constexpr const char WC_TL_CLIENT[] = "trellis";       // clients of top-level windows
inline constexpr const char WC_TL_SPLITBAR[] = "tlsplitbar";
inline constexpr const char WC_TL_SCROLL[] = "tlscroll";      // scroll boxes
