#include "particles/char_embed_pos.h"

namespace ParticleEngine {

CharEmbedPos::CharEmbedPos()
{
    m_objType = "CHAR_EMBED_POS";
}

CharEmbedPos::~CharEmbedPos() = default;

} // namespace ParticleEngine
