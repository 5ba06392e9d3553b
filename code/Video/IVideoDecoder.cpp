/*
 * Implements the runtime type information of IVideoDecoder, with Object as its base.
 */
#include "Video/IVideoDecoder.h"

namespace korvane::video
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.video.IVideoDecoder", IVideoDecoder, Object)

}
