#include "Core/Io/FileOutputStream.h"

#include "Core/Io/EncodedStreamBuffer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.FileOutputStream", FileOutputStream, OutputStream)

FileOutputStream::FileOutputStream(IStream* stream, IEncoding* encoding)
:	OutputStream(new EncodedStreamBuffer(stream, encoding), LineEndAuto)
{
}

}
