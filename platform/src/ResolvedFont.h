// A font request matched to a face of a font file and a size.
#pragma once

#include "platform/Gdi.h"

struct FT_FaceRec_;

struct ResolvedFont {
    FT_FaceRec_* face = nullptr;  // null: box glyphs
    bool symbolEncoding = false;  // bytes index the face's own encoding
    bool boldSynth = false;
    bool italicSynth = false;
    bool underline = false;
    bool strikeOut = false;
    int pixelSize = 0;  // em size for scalable faces
    int strike = -1;    // bitmap strike index, or -1
    int ascent = 0;
    int descent = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    int cellHeight() const { return ascent + descent; }
};
